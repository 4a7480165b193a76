#!/usr/bin/env bash
# Builds keytoy if needed and starts it full screen. Options go to the toy:
#   ./run.sh --window
# What `cmake --install build` installs is built, icons and manual page too; the tests
# and benchmarks that ./test.sh adds to the same build are not.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure_packages.sh
ensure_packages "${KEYTOY_BUILD_PACKAGES[@]}"
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DKEYTOY_TESTS=OFF -DKEYTOY_BENCH=OFF >/dev/null
fi
# The build's progress would bury the toy's own messages; its errors are shown.
if ! output=$(ninja -C build keytoy keytoy_icons keytoy_man keytoy_docs 2>&1); then
  printf '%s\n' "$output" >&2
  exit 1
fi
exec ./build/keytoy "$@"
