#!/usr/bin/env bash
# Builds the fuzzers in build-fuzz and runs each one for a time, 60 seconds unless told:
#   scripts/fuzz.sh [SECONDS]
# Each fuzzer starts from a scratch copy of its kept inputs, fuzz/corpus/NAME, and writes
# what it finds there; it reads the kept inputs too but never writes them. The scratch
# folder is left in place and named at the end, for a person to choose what to keep. The
# run fails when a fuzzer finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/ensure_packages.sh

if [ $# -gt 1 ] || ! [[ "${1:-60}" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS]  (the time for each fuzzer, 60 unless told)" >&2
  exit 2
fi
seconds=${1:-60}

ensure_packages "${KEYTOY_BUILD_PACKAGES[@]}" "${KEYTOY_FUZZ_PACKAGES[@]}"

# Every fuzz/NAME_fuzz.cpp is a fuzzer with its kept inputs in fuzz/corpus/NAME.
names=()
for source in fuzz/*_fuzz.cpp; do
  name=${source#fuzz/}
  names+=("${name%_fuzz.cpp}")
done

build_dir=build-fuzz
# The compiler is chosen when the folder is first configured; libFuzzer is clang's.
CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DKEYTOY_FUZZ=ON -DKEYTOY_TESTS=OFF \
  -DKEYTOY_BENCH=OFF >/dev/null
if ! output=$(ninja -C "$build_dir" "${names[@]/%/_fuzz}" 2>&1); then
  printf '%s\n' "$output" >&2
  exit 1
fi

# Undefined behaviour is a finding like a crash, not a message to scroll past.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/keytoy-fuzz.XXXXXX")
failed=0
for name in "${names[@]}"; do
  corpus=$scratch/$name
  artifacts=$scratch/$name-crashes
  log=$scratch/$name.log
  mkdir -p "$corpus" "$artifacts"
  cp -R "fuzz/corpus/$name/." "$corpus/"
  echo "fuzzing $name for $seconds s"
  status=0
  (cd "$scratch" && "$root/$build_dir/${name}_fuzz" -max_total_time="$seconds" \
    -artifact_prefix="$artifacts/" "$corpus" "$root/fuzz/corpus/$name") >"$log" 2>&1 ||
    status=$?
  new=0
  for input in "$corpus"/*; do
    [ -e "fuzz/corpus/$name/${input##*/}" ] || new=$((new + 1))
  done
  echo "$name: $new new inputs in $corpus (log: $log)"
  if [ "$status" -ne 0 ]; then
    failed=1
    tail -n 30 "$log" >&2
    echo "$name: the fuzzer found a fault (status $status); what it wrote in $artifacts:" >&2
    ls -A "$artifacts" >&2
  fi
done
echo "to keep an input: cp $scratch/NAME/FILE fuzz/corpus/NAME/what-it-shows"
exit "$failed"
