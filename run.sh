#!/usr/bin/env bash
# Builds keytoy if needed and starts it full screen. Options go to the toy:
#   ./run.sh --window
# The build is the full one, icons and manual page too, so that `cmake --install build`
# works after it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure_packages.sh
ensure_packages "${KEYTOY_BUILD_PACKAGES[@]}"
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DKEYTOY_TESTS=OFF -DKEYTOY_BENCH=OFF >/dev/null
fi
# The build's progress would bury the toy's own messages; its errors are shown.
if ! output=$(ninja -C build 2>&1); then
  printf '%s\n' "$output" >&2
  exit 1
fi
exec ./build/keytoy "$@"
