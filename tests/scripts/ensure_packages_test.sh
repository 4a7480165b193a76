#!/usr/bin/env bash
# Runs scripts/ensure_packages.sh on made-up machines and checks what it says and does.
# A machine is a PATH of links to this machine's commands without dpkg, dpkg-query,
# apt-get and sudo, less the commands a case hides, after a folder of the stand-ins it
# names (a folder of their own, so that writing one never writes through a link):
#   dpkg-none  dpkg-query that reports every package it is asked about not installed
#   dpkg-all   dpkg-query that reports every package it is asked about installed
#   apt-ok     apt-get that prints a dpkg-sized log and succeeds
#   apt-fail   apt-get that prints the same log, then an error, and fails
#   root       id that reports root
#   user       id that reports an ordinary user, and root under sudo
#   sudo       sudo that resets the environment, as the real one does
# Every stand-in apt-get call is recorded with the user and the DEBIAN_FRONTEND it saw.
#   tests/scripts/ensure_packages_test.sh
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
script=$source_dir/scripts/ensure_packages.sh
# shellcheck source=SCRIPTDIR/../../scripts/ensure_packages.sh
source "$script"
needed=("${KEYTOY_BUILD_PACKAGES[@]}" "${KEYTOY_TEST_PACKAGES[@]}" "${KEYTOY_DISPLAY_TEST_PACKAGES[@]}")

# The machine itself must have everything, or "everything there" cannot pass; only dpkg
# can say so without the script under test.
skip() {
  echo "ensure_packages_test: skipped: $*"
  exit 77
}
command -v dpkg-query >/dev/null || skip "dpkg-query is needed to see what this machine has"
absent=()
for package in "${needed[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = "install ok installed" ] ||
    absent+=("$package")
done
[ ${#absent[@]} -eq 0 ] || skip "not installed here: ${absent[*]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty"
failures=0
fail() {
  echo "FAIL $*" >&2
  failures=$((failures + 1))
}

# Links every command on PATH into $1, the earlier PATH folders winning, as a shell looks.
link_commands() {
  local dirs i
  mkdir -p "$1"
  IFS=: read -ra dirs <<<"$PATH"
  for ((i = ${#dirs[@]} - 1; i >= 0; i--)); do
    [ -d "${dirs[i]}" ] || continue
    find "${dirs[i]}" -maxdepth 1 -executable ! -type d -exec ln -sf -t "$1" {} +
  done
  rm -f "$1"/dpkg "$1"/dpkg-query "$1"/apt-get "$1"/sudo
}
link_commands "$work/machine"

stand_in() {
  local bin=$1 name=$2
  [ -d "$bin" ] || mkdir "$bin"
  case "$name" in
    dpkg-none | dpkg-all)
      local status="unknown ok not-installed"
      [ "$name" = dpkg-all ] && status="install ok installed"
      cat >"$bin/dpkg-query" <<STUB
#!/bin/bash
for package in "\$@"; do
  case "\$package" in -*) ;; *) echo "\$package $status" ;; esac
done
STUB
      ;;
    apt-ok | apt-fail)
      cat >"$bin/apt-get" <<STUB
#!/bin/bash
echo "uid=\$(id -u) DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-} \$*" >>"$work/apt-calls"
[ "\$1" = install ] || exit 0
for i in \$(seq 950); do echo "Selecting previously unselected package number \$i."; done
[ "$name" = apt-ok ] && exit 0
echo "E: Unable to locate package \${*: -1}"
exit 100
STUB
      ;;
    root | user)
      cat >"$bin/id" <<STUB
#!/bin/bash
if [ "\$1" = -u ]; then
  [ "$name" = root ] || [ -n "\${SUDO_USER:-}" ] && echo 0 || echo 1000
  exit 0
fi
exec $(command -v id) "\$@"
STUB
      ;;
    sudo)
      cat >"$bin/sudo" <<'STUB'
#!/bin/sh
exec env -i PATH="$PATH" SUDO_USER=tester "$@"
STUB
      ;;
    *)
      echo "ensure_packages_test: no stand-in $name" >&2
      exit 1
      ;;
  esac
  chmod +x "$bin"/*
}

# NAME | COMMANDS HIDDEN | STAND-INS | SETTINGS (@empty: an empty folder) | PACKAGES
# (@build, @test: the lists) | STATUS | MOST LINES | WORDS SAID, WORDS NOT SAID (each a
# list of words or phrases, with ", " between) | APT-GET: "install" (installs the packages
# as root) or "none" (never runs)
cases=(
  "everything there||||@build @test|0|0|||none"
  "no pkg-config modules|||PKG_CONFIG_LIBDIR=@empty PKG_CONFIG_PATH=@empty|@build @test|1|1|\
sdl2, libpng, x11, gtest, benchmark, libsdl2-dev, libgtest-dev, SDL2-devel, \
google-benchmark-devel|cmake, xdotool, Xvfb|none"
  "commands missing|Xvfb xdotool|||@build @test|1|1|Xvfb, xdotool, xvfb, \
xorg-x11-server-Xvfb|sdl2, cmake, openbox|none"
  "no compiler at all|c++ g++ clang++|||@build|1|1|C++ compiler, g++, gcc-c++|cmake|none"
  "installing nothing asked||dpkg-none apt-ok|KEYTOY_NO_PACKAGES=1 PKG_CONFIG_LIBDIR=@empty|\
libsdl2-dev|0|1|sdl2, libsdl2-dev||none"
  "dpkg has it|xdotool|dpkg-all apt-ok|PKG_CONFIG_LIBDIR=@empty|libsdl2-dev xdotool|0|0|||none"
  "dpkg lacks it, found otherwise||dpkg-none apt-ok||@build @test|0|0|||none"
  "user without sudo||dpkg-none apt-ok user|PKG_CONFIG_LIBDIR=@empty|libsdl2-dev libpng-dev\
|1|1|su -c 'apt-get install --no-install-recommends libsdl2-dev libpng-dev'||none"
  "user with sudo||dpkg-none apt-ok user sudo|PKG_CONFIG_LIBDIR=@empty|libsdl2-dev libpng-dev\
|0|2|installing libsdl2-dev libpng-dev|Selecting|install"
  "install fails||dpkg-none apt-fail root|PKG_CONFIG_LIBDIR=@empty|libsdl2-dev|1|25|\
number 950., Unable to locate package libsdl2-dev|number 900.|install"
)

for case in "${cases[@]}"; do
  IFS='|' read -r name hidden stand_ins settings packages status lines said not_said apt \
    <<<"$case"
  bin=$work/case/bin
  rm -rf "$work/case" "$work/apt-calls"
  mkdir -p "$work/case/tmp"
  cp -a "$work/machine" "$bin"
  for command in $hidden; do rm -f "$bin/$command"; done
  for stand_in_name in $stand_ins; do stand_in "$work/case/stand-ins" "$stand_in_name"; done
  read -ra settings <<<"${settings//@empty/$work/empty}"
  packages=${packages//@build/${KEYTOY_BUILD_PACKAGES[*]}}
  read -ra packages <<<"${packages//@test/${KEYTOY_TEST_PACKAGES[*]}}"

  actual_status=0
  # The inner shell expands its own arguments.
  # shellcheck disable=SC2016
  output=$(env -i PATH="$work/case/stand-ins:$bin" HOME="$work/case" TMPDIR="$work/case/tmp" \
    "${settings[@]}" "$BASH" -c 'source "$0"; ensure_packages "$@"' "$script" "${packages[@]}" \
    2>&1) || actual_status=$?
  actual_lines=$(grep -c . <<<"$output" || true)
  [ "$actual_status" = "$status" ] || fail "$name: status $actual_status, not $status"
  [ "$actual_lines" -le "$lines" ] || fail "$name: $actual_lines lines, more than $lines"
  [ "$lines" -eq 0 ] || [ "$actual_lines" -gt 0 ] || fail "$name: says nothing"
  while read -r phrase; do
    [ -z "$phrase" ] || grep -qwF -- "$phrase" <<<"$output" || fail "$name: does not say $phrase"
  done <<<"${said//, /$'\n'}"
  while read -r phrase; do
    [ -z "$phrase" ] || ! grep -qwF -- "$phrase" <<<"$output" || fail "$name: says $phrase"
  done <<<"${not_said//, /$'\n'}"
  [ "$actual_status" != 0 ] || [ -z "$(ls -A "$work/case/tmp")" ] ||
    fail "$name: leaves files in TMPDIR"
  calls=$(cat "$work/apt-calls" 2>/dev/null || true)
  if [ "$apt" = none ]; then
    [ -z "$calls" ] || fail "$name: runs apt-get:"$'\n'"$calls"
  else
    grep -qx "uid=0 DEBIAN_FRONTEND=noninteractive install .* ${packages[*]}" <<<"$calls" ||
      fail "$name: does not install ${packages[*]} as root noninteractively:"$'\n'"$calls"
    ! grep -qv '^uid=0 DEBIAN_FRONTEND=noninteractive ' <<<"$calls" ||
      fail "$name: runs apt-get other than as root and noninteractively:"$'\n'"$calls"
  fi
  if [ -n "$output" ]; then printf '%s: %s\n' "$name" "$(head -n 1 <<<"$output")"; fi
done

# Every package a script asks for is one the script knows how to look for: one it does
# not know fails the script that asks, even where the package is installed.
for list in $(compgen -A variable | grep -E '^KEYTOY_[A-Z_]*PACKAGES$'); do
  declare -n packages_of="$list"
  for package in "${packages_of[@]}"; do
    _keytoy_package_info "$package" >/dev/null || fail "$list names $package, which it does not know"
  done
  unset -n packages_of
done

[ "$failures" -eq 0 ] || exit 1
echo "ensure_packages_test: ${#cases[@]} cases pass"
