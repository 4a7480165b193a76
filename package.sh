#!/usr/bin/env bash
# Installs what is missing, builds keytoy for release and wraps it into a Debian package
# in dist/, ready for: sudo apt install ./dist/keytoy_*.deb
#   KEYTOY_PACKAGE_BUILD_DIR  the build folder (build-package/)
#   KEYTOY_PACKAGE_DIST_DIR   where the package is left (dist/)
#   SOURCE_DATE_EPOCH         the date of every file in the package (the last commit's)
# Two builds of one commit give the same bytes, in any folders.
set -euo pipefail
cd "$(dirname "$0")"
case "$#:${1:-}" in
  0:) ;;
  1:-h | 1:--help)
    echo "usage: ./package.sh   (no arguments; the environment above sets the folders)"
    exit 0
    ;;
  *)
    echo "usage: ./package.sh   (no arguments; the environment above sets the folders)" >&2
    exit 2
    ;;
esac
source scripts/ensure_packages.sh
ensure_packages "${KEYTOY_BUILD_PACKAGES[@]}" "${KEYTOY_PACKAGE_PACKAGES[@]}"
build_dir=$(realpath -m "${KEYTOY_PACKAGE_BUILD_DIR:-build-package}")
dist_dir=$(realpath -m "${KEYTOY_PACKAGE_DIST_DIR:-dist}")

# The package's one date: that of the last commit, or outside a git checkout that of the
# changelog's last entry, as Debian's own builds take it.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if command -v git >/dev/null && [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  else
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
    echo "keytoy: not a git checkout: the package is dated at the changelog's last entry," \
      "$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC') (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH)" >&2
  fi
fi
export SOURCE_DATE_EPOCH

# A build of its own, so that the package never carries test or sanitizer settings. It
# keeps the usual optimised build with debug information; CPack strips the binary. The
# compiler and linker flags are Debian's, hardening included, as a package build has them,
# with the stack clash protection that Debian 12's defaults leave out. The build folder's
# name is mapped out of the debug information as the source folder's is, since the build
# ID of the stripped binary is taken over all of it.
# A folder whose path has a space cannot be named in a flag of a list split at spaces,
# and the compiler refuses half of one: such a folder stays in the debug information,
# which only makes builds from other folders differ.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
[[ "$PWD" =~ [[:space:]] ]] && DEB_BUILD_MAINT_OPTIONS+=" reproducible=-fixfilepath"
prefix_map=" -ffile-prefix-map=$build_dir=."
[[ "$build_dir" =~ [[:space:]] ]] && prefix_map=""
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DKEYTOY_PACKAGE=ON -DKEYTOY_TESTS=OFF -DKEYTOY_BENCH=OFF -DKEYTOY_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) -fstack-clash-protection$prefix_map" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
ninja -C "$build_dir"
rm -f "$build_dir"/keytoy_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)

# CPack dates its archives at the time it runs and each file at its own time. dpkg-deb
# wraps the same files and control data anew: every file dated SOURCE_DATE_EPOCH, owned
# by root, in sorted order, compressed with no time stamp.
deb=$(ls "$build_dir"/keytoy_*.deb)
tree=$build_dir/package-tree
rm -rf "$tree"
dpkg-deb --raw-extract "$deb" "$tree"
find "$tree" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +
mkdir -p "$dist_dir"
rm -f "$dist_dir"/keytoy_*.deb
dpkg-deb --root-owner-group -Zxz --build "$tree" "$dist_dir/$(basename "$deb")" >/dev/null
rm -rf "$tree" "$deb"
ls "$dist_dir"/keytoy_*.deb
