#!/usr/bin/env bash
# Fails when a C++ source of the project is not laid out as .clang-format says, or when
# there is nothing to check (a check of nothing must not pass).
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
    'bench/*.cpp' 'bench/*.h' 'tools/*.cpp' 'tools/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
else
  # An unpacked source archive: its sources are all there is.
  mapfile -t files < <(find src tests bench tools fuzz -path tests/web/node_modules -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)
fi
if [ "${#files[@]}" -eq 0 ]; then
  echo "format check: no sources found to check" >&2
  exit 1
fi
clang-format --dry-run -Werror "${files[@]}"
echo "format check: ${#files[@]} sources laid out"
