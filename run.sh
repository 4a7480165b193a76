#!/usr/bin/env bash
# Builds keytoy if needed and starts it full screen. Options go to the toy:
#   ./run.sh --window
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure_packages.sh
ensure_packages "${KEYTOY_BUILD_PACKAGES[@]}"
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DKEYTOY_TESTS=OFF -DKEYTOY_BENCH=OFF >/dev/null
fi
ninja -C build keytoy >/dev/null
exec ./build/keytoy "$@"
