#!/usr/bin/env bash
# The project's scripts on command lines they do not take: each refuses with its usage
# line on stderr and status 2, at once and before it installs or builds anything; each
# gives the same line on stdout, with status 0, when asked with --help.
#   tests/scripts/usage_test.sh
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

# Each row: the script, then its arguments.
refused=(
  "test.sh --bogus"
  "test.sh --sanitize --tsan"
  "web.sh bogus"
  "web.sh serve 8080 extra"
  "bench.sh 0"
  "bench.sh 3 extra"
  "package.sh extra"
  "image.sh --bogus"
  "image.sh --refresh extra"
)
for row in "${refused[@]}"; do
  read -r -a words <<<"$row"
  status=0
  # Should a script go on to work, nothing is installed and the wait is short.
  KEYTOY_NO_PACKAGES=1 timeout 20 "$source_dir/${words[0]}" "${words[@]:1}" \
    >"$work/out" 2>"$work/err" </dev/null || status=$?
  [ "$status" -eq 2 ] || fail "$row: status $status, not 2"
  grep -q '^usage: ' "$work/err" || fail "$row: no usage line on stderr: $(head -c 300 "$work/err")"
  [ ! -s "$work/out" ] || fail "$row: wrote to stdout: $(head -c 300 "$work/out")"
done

for script in test.sh web.sh bench.sh package.sh image.sh; do
  status=0
  KEYTOY_NO_PACKAGES=1 timeout 20 "$source_dir/$script" --help >"$work/out" 2>"$work/err" \
    </dev/null || status=$?
  [ "$status" -eq 0 ] || fail "$script --help: status $status"
  grep -q "^usage: ./$script" "$work/out" || fail "$script --help: no usage line on stdout"
  [ ! -s "$work/err" ] || fail "$script --help: wrote to stderr: $(head -c 300 "$work/err")"
done

[ "$failures" -eq 0 ] || exit 1
echo "usage_test: every script refuses a command line it does not take, with status 2"
