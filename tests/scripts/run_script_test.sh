#!/usr/bin/env bash
# Runs run.sh from another folder, as a parent does with REPO/run.sh, and checks that the
# toy resolves the paths it is given where it was started, not in the checkout. The
# checkout is a stand-in: run.sh and the package check, and a build/ whose targets are
# already made, keytoy among them the binary under test.
#   tests/scripts/run_script_test.sh BUILT_KEYTOY
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
keytoy=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

# A space in the checkout's path, as a parent's "My projects" folder has.
checkout="$work/a checkout"
mkdir -p "$checkout/scripts" "$checkout/build" "$work/elsewhere"
cp "$source_dir/run.sh" "$checkout/"
cp "$source_dir/scripts/ensure_packages.sh" "$checkout/scripts/"
ln -s "$keytoy" "$checkout/build/keytoy"
printf 'build keytoy keytoy_icons keytoy_man keytoy_docs: phony\n' >"$checkout/build/build.ninja"

cd "$work/elsewhere"
printf '0.5 snap first\n1 press ctrl+alt+q\n' >keys
if ! KEYTOY_NO_PACKAGES=1 "$checkout/run.sh" --headless --clock 12:00:00.00 --keys keys \
  --out out 2>"$work/stderr"; then
  fail "run.sh --keys keys --out out from another folder: $(cat "$work/stderr")"
fi
[ -f out/trace.log ] || fail "trace.log is not in out/ of the folder run.sh was started from"
[ -f out/first.png ] || fail "the snap is not in out/ of the folder run.sh was started from"
[ ! -e "$checkout/out" ] || fail "run.sh wrote out/ into the checkout"
tail -n 1 out/trace.log 2>/dev/null | grep -q ' end 0 quit$' ||
  fail "the run did not end by the script's quit key"

[ "$failures" -eq 0 ] || exit 1
echo "run_script_test: run.sh resolves the toy's paths where it was started"
