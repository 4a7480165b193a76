#!/usr/bin/env bash
# Fails when a source includes a header from a layer above its own, or a back end
# another back end's header. The layers, top first:
#   app -> loop -> scenes -> services -> platform seam (src/platform/*.h)
#   back ends (platform/sdl, platform/headless, platform/web) -> platform/audio -> platform seam
# The POSIX helpers (platform/posix: standard input and streams, file writes) sit on the
# seam for the back ends that run on a POSIX system, the WAV writer and main; the page
# has no descriptors, so neither its back end nor the core may include them.
# The browser's entry point, app/web, sits in the app layer beside main.cpp: it alone
# knows the program and the browser's back end, and it has a folder of its own because
# only emscripten builds it. It knows no other back end.
set -euo pipefail
cd "$(dirname "$0")/../src"

# The folders (of the form the includes name them) that a layer may include from;
# "seam" stands for the headers directly in platform/.
allowed() {
  case "$1" in
    app) echo "app loop scenes services seam platform/posix platform/audio platform/headless platform/sdl" ;;
    app/web) echo "loop services seam platform/web" ;;
    loop) echo "loop scenes services seam" ;;
    scenes) echo "scenes services seam" ;;
    services) echo "services seam" ;;
    platform) echo "seam" ;;
    platform/posix) echo "platform/posix seam" ;;
    platform/audio) echo "platform/audio platform/posix seam" ;;
    platform/headless) echo "platform/headless platform/audio platform/posix seam" ;;
    platform/sdl) echo "platform/sdl platform/audio platform/posix seam" ;;
    platform/web) echo "platform/web platform/audio seam" ;;
    *) return 1 ;;
  esac
}

checked=0
faults=0
while IFS= read -r file; do
  layer=$(dirname "$file")
  if ! rules=$(allowed "$layer"); then
    echo "$file: in no known layer" >&2
    faults=$((faults + 1))
    continue
  fi
  checked=$((checked + 1))
  while IFS= read -r header; do
    folder=$(dirname "$header")
    [ "$folder" = platform ] && folder=seam
    if [[ " $rules " != *" $folder "* ]]; then
      echo "$file includes $header, above or beside its layer ($layer)" >&2
      faults=$((faults + 1))
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)

if [ "$checked" -eq 0 ]; then
  echo "no sources found to check" >&2
  exit 1
fi
[ "$faults" -eq 0 ] || exit 1
echo "layering: $checked sources follow the layers"
