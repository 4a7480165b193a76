#!/usr/bin/env bash
# The toy in a browser tab.
#   ./web.sh               installs what is missing, builds the page into web/dist/
#   ./web.sh serve [PORT]  serves web/dist/ on 127.0.0.1, on PORT or a free port, and
#                          prints the address to open
# The build uses Debian's emscripten with its own system libraries only, so it needs no
# network once the packages are in. KEYTOY_NATIVE_BUILD names the native build folder
# whose icons the page takes (build/ unless told).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure_packages.sh

usage() {
  echo "usage: ./web.sh [serve [PORT]]"
}
case "${1:-}" in
  "")
    if [ "$#" -gt 1 ]; then
      usage >&2
      exit 2
    fi
    ;;
  -h | --help)
    usage
    exit 0
    ;;
  serve)
    if [ "$#" -gt 2 ]; then
      usage >&2
      exit 2
    fi
    if [ ! -f web/dist/index.html ]; then
      echo "keytoy: web/dist/ has no page yet: run ./web.sh first" >&2
      exit 1
    fi
    ensure_packages python3
    exec python3 web/serve.py web/dist "${2:-0}"
    ;;
  *)
    usage >&2
    exit 2
    ;;
esac

ensure_packages "${KEYTOY_BUILD_PACKAGES[@]}" "${KEYTOY_WEB_PACKAGES[@]}"

# The page's icons are the desktop's, drawn from the toy's own first scene.
native=${KEYTOY_NATIVE_BUILD:-build}
if [ ! -f "$native/build.ninja" ]; then
  cmake -S . -B "$native" -G Ninja -DKEYTOY_TESTS=OFF -DKEYTOY_BENCH=OFF >/dev/null
fi
ninja -C "$native" keytoy_icons >/dev/null

# emscripten's optimiser runs on node and needs Debian's acorn, which a node that did
# not come from Debian does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S web -B build-web -G Ninja -DKEYTOY_WERROR="${KEYTOY_WERROR:-OFF}" >/dev/null
ninja -C build-web

staging=web/dist.new
rm -rf "$staging"
mkdir -p "$staging"
cp web/index.html web/page.js web/speaker-worklet.js web/manifest.webmanifest \
  build-web/keytoy.js build-web/keytoy.wasm build-web/speaker.wasm "$staging/"
cp "$native/icons/128x128/keytoy.png" "$staging/icon-128.png"
cp "$native/icons/256x256/keytoy.png" "$staging/icon-256.png"
# The service worker keeps every file; its version changes with any of them.
files=$(cd "$staging" && ls | sort)
version=$(cd "$staging" && cat $files | sha256sum | cut -c1-16)
list="'./'"
for f in $files; do list="$list, '$f'"; done
sed -e "s/@VERSION@/$version/" -e "s|@FILES@|$list|" web/sw.js > "$staging/sw.js"
rm -rf web/dist
mv "$staging" web/dist

count=0
bytes=0
for f in web/dist/*; do
  count=$((count + 1))
  bytes=$((bytes + $(gzip -9 -n -c "$f" | wc -c)))
done
echo "web/dist: the page is $count files, $bytes bytes ($(( (bytes + 1023) / 1024 )) KB) gzipped"
