#!/usr/bin/env bash
# Measures keytoy beside the floor, a minimal SDL2 program of the same shape
# (bench/floor), as a user starts them: full screen on a virtual X server of their own
# with a window manager. Prints one table of every figure with the median of the runs,
# their spread, the ratio to the floor and the target. It reports; it asserts nothing.
#   ./bench.sh [RUNS]        RUNS (default 5, or KEYTOY_BENCH_RUNS) of each program
# KEYTOY_BENCH_SCREEN (default 1920x1200) and KEYTOY_BENCH_LARGE_SCREEN (7680x4320) set
# the screens; the results stay in build-bench/bench-results/.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure_packages.sh

usage() {
  echo "usage: ./bench.sh [RUNS]   (RUNS a whole number of at least 1)"
}
case "${1:-}" in
  -h | --help)
    usage
    exit 0
    ;;
esac
runs=${1:-${KEYTOY_BENCH_RUNS:-5}}
if [ "$#" -gt 1 ] || ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
  usage >&2
  exit 2
fi
screen=${KEYTOY_BENCH_SCREEN:-1920x1200}
large_screen=${KEYTOY_BENCH_LARGE_SCREEN:-7680x4320}
# The star scene comes first at this clock: its picture stands still while its tune
# plays, and the scenes after it come in a known order.
clock=12:00:41.00
# A child's fresh starts begin with any scene: at these clocks the boxes, triangle, red
# face, four balls, zig-zag, blinking face, sliding box, growing discs and star scenes
# come first, and the mash runs take them in turn.
mash_clocks=(12:00:00.07 12:00:00.28 12:00:00.00 12:00:00.49 12:00:00.70 12:00:00.91
  12:00:00.63 12:00:01.26 12:00:00.35)

say() { echo "bench: $*" >&2; }

ensure_packages "${KEYTOY_BUILD_PACKAGES[@]}" "${KEYTOY_BENCH_PACKAGES[@]}"
build=build-bench
work=$(mktemp -d "${TMPDIR:-/tmp}/keytoy-bench.XXXXXX")

# Every server, window manager and program started here ends with the script, however
# it ends.
pids=()
cleanup() {
  local pid pid_file
  for pid_file in "$work"/*/program.pid; do
    [ -f "$pid_file" ] && pids+=("$(cat "$pid_file")")
  done
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say "building keytoy, the floor and the probe in $build/ (RelWithDebInfo, as ./run.sh builds)"
# The build type ./run.sh and a parent's build use, so that what is measured is what
# they run. Warnings stay warnings here: this build is measured, not vetted.
if ! cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEYTOY_BENCH=ON \
  -DKEYTOY_TESTS=OFF -DKEYTOY_WERROR=OFF >"$work/build.log" 2>&1 ||
  ! ninja -C "$build" keytoy keytoy_bench keytoy_floor keytoy_bench_probe >>"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  exit 1
fi
keytoy=$PWD/$build/keytoy
floor=$PWD/$build/keytoy_floor
probe=$PWD/$build/keytoy_bench_probe
results=$PWD/$build/bench-results
rm -rf "$results"
mkdir -p "$results"

# Starts Xvfb of the given size on a display number it picks itself, and openbox on it,
# and waits (within time limits) until openbox frames windows.
start_session() {
  session=$(mktemp -d "$work/session.XXXXXX")
  mkdir -m 700 "$session/runtime"
  # Made before Xvfb starts, so that the wait below never looks for a file the background
  # start has not opened yet.
  : >"$session/display"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$session/display" \
    2>"$session/xvfb.log" &
  xvfb_pid=$!
  pids+=("$xvfb_pid")
  local waited=0
  # The number is there once its line is whole.
  until [ "$(wc -l <"$session/display")" -ge 1 ]; do
    if [ "$waited" -ge 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
      say "Xvfb did not start: $(cat "$session/xvfb.log")"
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  export DISPLAY=":$(head -n 1 "$session/display")"
  DISPLAY=$DISPLAY XDG_CONFIG_HOME="$session/config" openbox >"$session/openbox.log" 2>&1 &
  openbox_pid=$!
  pids+=("$openbox_pid")
  if ! timeout 70 "$probe" wm-ready 60000; then
    say "openbox did not start: $(cat "$session/openbox.log")"
    return 1
  fi
}

stop_session() {
  kill "$openbox_pid" "$xvfb_pid" 2>/dev/null || true
  wait "$openbox_pid" "$xvfb_pid" 2>/dev/null || true
}

# One run of a program in a session of its own. With sound, SDL's dummy audio driver
# stands in for a sound card: it takes buffers at the pace a card does. Without, the
# ALSA driver is pointed at a device that does not exist.
measure() {
  local name=$1 condition=$2 run=$3
  shift 3
  local size=$screen mode=full
  local sound=(SDL_AUDIODRIVER=dummy)
  case "$condition" in
    nosound)
      mode=startup
      sound=(SDL_AUDIODRIVER=alsa AUDIODEV=keytoy-bench-no-device)
      ;;
    large)
      mode=memory
      size=$large_screen
      ;;
    mash)
      mode=mash
      ;;
  esac
  say "$name, $condition, run $run of $runs"
  start_session "$size" || return 0
  env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$session/runtime" "${sound[@]}" \
    timeout 240 "$probe" session --mode "$mode" --out "$results/$name-$condition-$run.txt" \
    --stderr "$session/program.err" --pid-file "$session/program.pid" \
    --server-pid "$xvfb_pid" --seed "$run" "$@" ||
    say "$name, $condition, run $run failed: $(tail -n 3 "$session/program.err")"
  stop_session
}

# When the toy reaches each key wait, from a headless run at the same clock with a key
# every 50 ms: the desktop runs press keys only then.
say "finding the toy's key waits in a headless run"
awk 'BEGIN { for (i = 1; i <= 2400; i++) printf "%.2f press space\n", i * 0.05 }' \
  >"$work/every-50ms.keys"
timeout 60 "$keytoy" --headless --clock "$clock" --keys "$work/every-50ms.keys" --until 120 \
  --out "$work/schedule" >/dev/null

for run in $(seq "$runs"); do
  measure keytoy sound "$run" --trace "$work/schedule/trace.log" -- "$keytoy" --clock "$clock"
  measure floor sound "$run" -- "$floor"
done
for run in $(seq "$runs"); do
  measure keytoy nosound "$run" -- "$keytoy" --clock "$clock"
  measure floor nosound "$run" -- "$floor"
  measure keytoy large "$run" -- "$keytoy" --clock "$clock"
  measure floor large "$run" -- "$floor"
  # A child at the keys from the first scene on, in a fresh start of each.
  measure keytoy mash "$run" -- "$keytoy" --clock "${mash_clocks[$(((run - 1) % 9))]}"
  measure floor mash "$run" -- "$floor"
done

# Headless speed: a key every 7 s, so that every scene plays to its end, as in a long
# session of a child at the keyboard.
say "headless runs of 100, 400 and 1600 virtual seconds"
awk 'BEGIN { for (i = 1; i <= 240; i++) printf "%d press space\n", i * 7 }' >"$work/every-7s.keys"
for run in $(seq "$runs"); do
  for seconds in 100 400 1600; do
    rm -rf "$work/headless"
    timeout 120 "$probe" cpu "$results/headless.txt" "out_$seconds" -- "$keytoy" --headless \
      --clock "$clock" --keys "$work/every-7s.keys" --until "$seconds" --out "$work/headless" ||
      say "headless run of $seconds s with --out failed"
    timeout 120 "$probe" cpu "$results/headless.txt" "noout_$seconds" -- "$keytoy" --headless \
      --clock "$clock" --keys "$work/every-7s.keys" --until "$seconds" ||
      say "headless run of $seconds s failed"
  done
done
rm -rf "$work/headless"

say "the speaker renderer's quality and cost"
timeout 300 "$build/keytoy_bench" --benchmark_filter='Quality|Render' --benchmark_format=json \
  >"$results/sound.json" 2>/dev/null || say "the renderer benchmark failed"

echo
echo "keytoy beside the floor: $runs runs each, full screen $screen under Xvfb and openbox"
echo "(large screen $large_screen), $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo |
  head -n 1), SDL $(pkg-config --modversion sdl2), RelWithDebInfo build in $build/"
echo "median (spread of the runs); latency pooled over every timed press"
echo
"$probe" report "$results"
