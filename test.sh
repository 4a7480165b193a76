#!/usr/bin/env bash
# Installs what is missing, builds keytoy and runs every test.
#   ./test.sh             the normal build, in build/
#   ./test.sh --sanitize  the same tests under AddressSanitizer and UBSan, in build-sanitize/
#   ./test.sh --tsan      the same tests under ThreadSanitizer, in build-tsan/
# KEYTOY_WERROR=ON makes every warning an error, as CI builds.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure_packages.sh

usage() {
  echo "usage: ./test.sh [--sanitize | --tsan]"
}
if [ "$#" -gt 1 ]; then
  usage >&2
  exit 2
fi
build_dir=build
cmake_args=(-DKEYTOY_TESTS=ON -DKEYTOY_BENCH=ON -DKEYTOY_SANITIZE=OFF)
case "${1:-}" in
  "") ;;
  -h | --help)
    usage
    exit 0
    ;;
  --sanitize)
    build_dir=build-sanitize
    cmake_args=(-DKEYTOY_TESTS=ON -DKEYTOY_BENCH=OFF -DKEYTOY_SANITIZE=ON)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ;;
  --tsan)
    build_dir=build-tsan
    cmake_args=(-DKEYTOY_TESTS=ON -DKEYTOY_BENCH=OFF -DKEYTOY_TSAN=ON)
    export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
    ;;
  *)
    usage >&2
    exit 2
    ;;
esac

# The package's own tools too: a test builds the package twice.
ensure_packages "${KEYTOY_BUILD_PACKAGES[@]}" "${KEYTOY_TEST_PACKAGES[@]}" \
  "${KEYTOY_PACKAGE_PACKAGES[@]}"
ensure_offered_packages "${KEYTOY_FORMAT_PACKAGES[@]}" || true
if ! ensure_packages "${KEYTOY_DISPLAY_TEST_PACKAGES[@]}"; then
  echo "keytoy: some display servers cannot be installed: their tests will be skipped" >&2
fi
if [ "$build_dir" = build ] && ! ensure_packages "${KEYTOY_WEB_TEST_PACKAGES[@]}"; then
  echo "keytoy: emscripten or chromium cannot be installed: the browser tests will be skipped" >&2
fi
# KEYTOY_KIOSK_IMAGE_TEST=0 leaves the kiosk image's test out, and what it needs.
if [ "$build_dir" = build ] && [ "${KEYTOY_KIOSK_IMAGE_TEST:-1}" != 0 ] &&
  ! ensure_packages "${KEYTOY_IMAGE_PACKAGES[@]}" "${KEYTOY_IMAGE_TEST_PACKAGES[@]}"; then
  echo "keytoy: mmdebstrap or qemu cannot be installed: the kiosk image test will be skipped" >&2
fi
cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}" -DKEYTOY_WERROR="${KEYTOY_WERROR:-OFF}" \
  >/dev/null
ninja -C "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" --timeout 300
