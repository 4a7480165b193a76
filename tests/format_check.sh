#!/usr/bin/env bash
# Checks that the project's C++ sources are laid out as .clang-format says, with the one
# clang-format major version the layout is kept in: each major version lays some code out
# differently, so a check with another would fail on code that is right.
#   tests/format_check.sh [--strict]
# Where that version is absent it says so and exits 77 (a skip to ctest). A layout that
# differs fails only with --strict, as CI runs it; otherwise it is named and skipped, since
# layout is never a reason for a parent's test run to fail. It fails when there is nothing
# to check (a check of nothing must not pass).
set -euo pipefail
cd "$(dirname "$0")/.."
major=22
strict=0
[ "${1:-}" = --strict ] && strict=1

skip() {
  echo "format check skipped: $*"
  exit 77
}

formatter=""
for candidate in "clang-format-$major" clang-format; do
  command -v "$candidate" >/dev/null 2>&1 || continue
  version=$("$candidate" --version 2>/dev/null || true)
  if [[ "$version" =~ version\ ([0-9]+)\. ]] && [ "${BASH_REMATCH[1]}" = "$major" ]; then
    formatter=$candidate
    break
  fi
done
[ -n "$formatter" ] ||
  skip "the layout is kept with clang-format $major, which is not installed" \
    "(Debian's package clang-format-$major)"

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
if ! "$formatter" --dry-run -Werror "${files[@]}"; then
  [ "$strict" = 1 ] && exit 1
  skip "some sources are laid out otherwise (above); $formatter -i mends them"
fi
echo "format check: ${#files[@]} sources laid out as clang-format $major does"
