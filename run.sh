#!/usr/bin/env bash
# Builds keytoy if needed and starts it full screen. Options go to the toy:
#   ./run.sh --window
# The toy is built in the checkout's build/ and runs in the folder run.sh was started
# from, so that a relative path given to it (--keys, --out) means what it says there.
# What `cmake --install build` installs is built, icons and manual page too; the tests
# and benchmarks that ./test.sh adds to the same build are not.
set -euo pipefail
checkout=$(cd "$(dirname "$0")" && pwd)
source "$checkout/scripts/ensure_packages.sh"
ensure_packages "${KEYTOY_BUILD_PACKAGES[@]}"
if [ ! -f "$checkout/build/build.ninja" ]; then
  cmake -S "$checkout" -B "$checkout/build" -G Ninja -DKEYTOY_TESTS=OFF -DKEYTOY_BENCH=OFF \
    >/dev/null
fi
# The build's progress would bury the toy's own messages; its errors are shown.
if ! output=$(ninja -C "$checkout/build" keytoy keytoy_icons keytoy_man keytoy_docs 2>&1); then
  printf '%s\n' "$output" >&2
  exit 1
fi
exec "$checkout/build/keytoy" "$@"
