#!/usr/bin/env bash
# Fails when a C++ source of the project is not laid out as .clang-format says, or when
# there is nothing to check (outside a git checkout git lists no files, and a check of
# nothing must not pass).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
  'bench/*.cpp' 'tools/*.cpp' 'tools/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
if [ "${#files[@]}" -eq 0 ]; then
  echo "format check: no sources found to check (is this a git checkout?)" >&2
  exit 1
fi
clang-format --dry-run -Werror "${files[@]}"
echo "format check: ${#files[@]} sources laid out"
