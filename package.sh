#!/usr/bin/env bash
# Installs what is missing, builds keytoy for release and wraps it into a Debian package
# in dist/, ready for: sudo apt install ./dist/keytoy_*.deb
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure_packages.sh
ensure_packages "${KEYTOY_BUILD_PACKAGES[@]}" "${KEYTOY_PACKAGE_PACKAGES[@]}"

# A build of its own, so that the package never carries test or sanitizer settings. It
# keeps the usual optimised build with debug information; CPack strips the binary. The
# compiler and linker flags are Debian's, hardening included, as a package build has them,
# with the stack clash protection that Debian 12's defaults leave out.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
build_dir=build-package
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DKEYTOY_PACKAGE=ON -DKEYTOY_TESTS=OFF -DKEYTOY_BENCH=OFF -DKEYTOY_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) -fstack-clash-protection" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
ninja -C "$build_dir"
rm -f "$build_dir"/keytoy_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
mkdir -p dist
rm -f dist/keytoy_*.deb
mv "$build_dir"/keytoy_*.deb dist/
ls dist/keytoy_*.deb
