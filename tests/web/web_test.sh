#!/usr/bin/env bash
# Builds the page with web.sh and tests it (page_test.mjs) against the headless binary in
# Debian's Chromium and in Debian's Firefox ESR, one after the other. Firefox plays sound
# only through a sound server, so its run gets a PulseAudio of its own with a null sink;
# then one test runs again in Firefox with no server, where the page must say the sound
# is off.
# Where emscripten, node or the test's npm package cannot be had, it says which and exits
# 77, which ctest reports as skipped; where only a browser or the sound server is missing,
# the rest still runs, and then too it says what was left out and exits 77.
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

# Why npm failed, in a few words from its log: the system's reason where it gives one.
npm_reason() {
  local reason
  reason=$(grep -m1 -oE 'reason: .*' "$1" | sed 's/^reason: //')
  [ -n "$reason" ] || reason=$(grep -m1 -oE 'network .*' "$1")
  [ -n "$reason" ] || reason=$(grep -m1 -oE 'code [A-Za-z0-9_]+' "$1")
  echo "${reason:-npm gave no reason}"
}

npm_skip() {
  local reason
  reason=$(npm_reason "$npm_log")
  rm -f "$npm_log"
  skip "$1: $reason"
}

command -v em++ >/dev/null 2>&1 || skip "emscripten is not installed (./test.sh installs Debian's)"
command -v node >/dev/null 2>&1 || skip "node is not installed"
command -v npm >/dev/null 2>&1 || skip "npm is not installed (./test.sh installs Debian's)"
node_major=$(node -p 'process.versions.node.split(".")[0]')
[ "$node_major" -ge 18 ] || skip "node $node_major is older than the 18 that puppeteer-core needs"

cd "$here"
# puppeteer-core drives the browser it is given: no tool may download one of its own.
export PUPPETEER_SKIP_DOWNLOAD=1 PUPPETEER_SKIP_CHROME_DOWNLOAD=1
export PUPPETEER_SKIP_CHROME_HEADLESS_SHELL_DOWNLOAD=1 PUPPETEER_SKIP_FIREFOX_DOWNLOAD=1
if [ ! -f node_modules/puppeteer-core/package.json ] ||
   [ package-lock.json -nt node_modules/puppeteer-core/package.json ]; then
  npm_log=$(mktemp)
  # What npm's cache holds installs with no network at all.
  if ! npm ci --offline --no-audit --no-fund --loglevel=error >"$npm_log" 2>&1; then
    # Left to itself npm spends minutes on retries, and on answers that never come,
    # where it cannot reach its registry: one ask with a short wait tells first.
    npm ping --fetch-retries=0 --fetch-timeout=10000 --loglevel=error >"$npm_log" 2>&1 ||
      npm_skip "npm cannot reach its registry"
    npm ci --no-audit --no-fund --loglevel=error >"$npm_log" 2>&1 ||
      npm_skip "npm could not install puppeteer-core from package-lock.json"
  fi
  rm -f "$npm_log"
fi

# A page that does not build fails the test, it is not skipped.
KEYTOY_NATIVE_BUILD="$native" "$root/web.sh" || exit 1

left_out=()
failed=0
scratch=$(mktemp -d)
# The sound server's user must reach its runtime folder inside.
chmod 711 "$scratch"
sound_server=
cleanup() {
  if [ -n "$sound_server" ]; then
    kill "$sound_server" 2>/dev/null
    wait "$sound_server" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Starts PulseAudio with a null sink, as a desktop's runs: as its user, with a private
# runtime folder. As root that user is nobody, and the socket takes any client that can
# reach it, which only root and nobody can. Sets PULSE_SERVER, or says in sound_problem
# why it cannot.
start_sound_server() {
  local missing=() program
  for program in pulseaudio pactl; do
    command -v "$program" >/dev/null 2>&1 || missing+=("$program")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    sound_problem="${missing[*]} not installed (./test.sh installs pulseaudio and pulseaudio-utils)"
    return 1
  fi
  local as=() runtime=$scratch/pulse-runtime
  mkdir -m 700 "$runtime"
  if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null 2>&1 || { sound_problem="setpriv is not installed"; return 1; }
    chown 65534:65534 "$runtime"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  HOME=$runtime XDG_RUNTIME_DIR=$runtime "${as[@]}" pulseaudio --daemonize=no -n \
    --exit-idle-time=-1 --realtime=no --high-priority=no --log-target=stderr \
    -L "module-native-protocol-unix auth-anonymous=1" \
    -L "module-null-sink sink_name=toy rate=48000 channels=1 format=s16le" \
    >"$scratch/pulseaudio.log" 2>&1 &
  sound_server=$!
  export PULSE_SERVER=unix:$runtime/pulse/native
  local tries
  for ((tries = 0; tries < 100; tries++)); do
    if pactl info >/dev/null 2>&1; then return 0; fi
    if ! kill -0 "$sound_server" 2>/dev/null; then break; fi
    sleep 0.1
  done
  sound_problem="PulseAudio did not start: $(tail -n 1 "$scratch/pulseaudio.log")"
  unset PULSE_SERVER
  return 1
}

if [ -x /usr/bin/chromium ]; then
  echo "web tests in Chromium"
  node "$here/page_test.mjs" "$keytoy" chromium || failed=1
else
  left_out+=("Chromium: Debian's chromium is not installed (./test.sh installs it)")
fi

if [ -x /usr/bin/firefox-esr ]; then
  echo "web tests in Firefox"
  # Without a server of its own Firefox gets one that is not there, never the desktop's.
  no_server=unix:$scratch/no-sound-server
  sound_problem=
  if ! start_sound_server; then
    left_out+=("Firefox's sound: $sound_problem")
    export KEYTOY_NO_SOUND_SERVER="no sound server for Firefox: $sound_problem"
    export PULSE_SERVER=$no_server
  fi
  # Firefox keeps its profile where puppeteer puts it, but reads HOME for the rest.
  HOME=$scratch node "$here/page_test.mjs" "$keytoy" firefox || failed=1
  if [ -z "$sound_problem" ]; then
    # And once with no server at all, where the page must say that the sound is off.
    echo "web tests in Firefox with no sound server"
    HOME=$scratch PULSE_SERVER=$no_server KEYTOY_NO_SOUND_SERVER="no sound server, on purpose" \
      node --test-name-pattern='no sound server' "$here/page_test.mjs" "$keytoy" firefox ||
      failed=1
  fi
else
  left_out+=("Firefox: Debian's firefox-esr is not installed (./test.sh installs it)")
fi

[ "$failed" -eq 0 ] || exit 1
if [ ${#left_out[@]} -gt 0 ]; then
  printf 'web tests left out: %s\n' "${left_out[@]}"
  exit 77
fi
exit 0
