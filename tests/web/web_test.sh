#!/usr/bin/env bash
# Builds the page with web.sh and tests it in Debian's Chromium against the headless
# binary (page_test.mjs). Where emscripten, Chromium, node or the test's npm package
# cannot be had, it says which and exits 77, which ctest reports as skipped.
#   tests/web/web_test.sh KEYTOY_BINARY NATIVE_BUILD_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
keytoy=$1
native=$2

skip() {
  echo "web tests skipped: $*"
  exit 77
}

command -v em++ >/dev/null 2>&1 || skip "emscripten is not installed (./test.sh installs Debian's)"
[ -x /usr/bin/chromium ] || skip "Debian's chromium is not installed (./test.sh installs it)"
command -v node >/dev/null 2>&1 || skip "node is not installed"
command -v npm >/dev/null 2>&1 || skip "npm is not installed (./test.sh installs Debian's)"
node_major=$(node -p 'process.versions.node.split(".")[0]')
[ "$node_major" -ge 18 ] || skip "node $node_major is older than the 18 that playwright-core needs"

cd "$here"
# playwright-core drives the browser it is given and downloads none of its own.
if [ ! -f node_modules/playwright-core/package.json ] ||
   [ package-lock.json -nt node_modules/playwright-core/package.json ]; then
  npm ci --no-audit --no-fund --loglevel=error ||
    skip "npm could not install playwright-core from package-lock.json"
fi

# A page that does not build fails the test, it is not skipped.
KEYTOY_NATIVE_BUILD="$native" "$root/web.sh" || exit 1
exec node "$here/page_test.mjs" "$keytoy"
