#!/usr/bin/env bash
# Makes sure this machine has what keytoy's build, tests, packaging or fuzzers need.
# Sourced by run.sh, test.sh, package.sh, web.sh, bench.sh and scripts/fuzz.sh, which
# name the Debian packages they need from the lists at the end of this file:
#   ensure_packages "${KEYTOY_BUILD_PACKAGES[@]}" "${KEYTOY_TEST_PACKAGES[@]}"
# On Debian it installs the missing ones with apt-get (through sudo when not root) and says
# so in one line; a second run finds everything and prints nothing. A package counts as
# there when dpkg has it or when what it provides (a command, a pkg-config module) is
# found by other means, so that a machine without dpkg, or one set up by hand, is checked
# the same way. What is still missing and cannot be installed is named in one line, with
# the package names for apt, dnf and pacman, and the call fails.
# KEYTOY_NO_PACKAGES=1 installs nothing: it only warns, in that one line, about what
# seems to be missing, and leaves the build to find it.
set -euo pipefail

# What each Debian package provides, as the check that finds it without dpkg, and its
# names for dnf and pacman ("-" where none is known). A check is "command:NAME",
# "pkg-config:MODULE", "file:PATH", "c++" (any C++ compiler) or "libfuzzer" (clang links
# a fuzzer).
_keytoy_package_info() {
  case "$1" in
    g++) echo "c++ gcc-c++ gcc" ;;
    cmake) echo "command:cmake cmake cmake" ;;
    ninja-build) echo "command:ninja ninja-build ninja" ;;
    pkg-config) echo "command:pkg-config pkgconf-pkg-config pkgconf" ;;
    libsdl2-dev) echo "pkg-config:sdl2 SDL2-devel sdl2" ;;
    libpng-dev) echo "pkg-config:libpng libpng-devel libpng" ;;
    libx11-dev) echo "pkg-config:x11 libX11-devel libx11" ;;
    libwayland-dev) echo "pkg-config:wayland-client wayland-devel wayland" ;;
    libgtest-dev) echo "pkg-config:gtest gtest-devel gtest" ;;
    libbenchmark-dev) echo "pkg-config:benchmark google-benchmark-devel benchmark" ;;
    xvfb) echo "command:Xvfb xorg-x11-server-Xvfb xorg-server-xvfb" ;;
    xdotool) echo "command:xdotool xdotool xdotool" ;;
    openbox) echo "command:openbox openbox openbox" ;;
    x11-utils) echo "command:xdpyinfo xdpyinfo xorg-xdpyinfo" ;;
    desktop-file-utils)
      echo "command:desktop-file-validate desktop-file-utils desktop-file-utils"
      ;;
    appstream) echo "command:appstreamcli appstream appstream" ;;
    man-db) echo "command:man man-db man-db" ;;
    clang-format-22) echo "command:clang-format-22 clang-tools-extra clang" ;;
    git) echo "command:git git git" ;;
    sway) echo "command:sway sway sway" ;;
    xwayland) echo "command:Xwayland xorg-x11-server-Xwayland xorg-xwayland" ;;
    grim) echo "command:grim grim grim" ;;
    jq) echo "command:jq jq jq" ;;
    cage) echo "command:cage cage cage" ;;
    weston) echo "command:weston weston weston" ;;
    libxkbcommon-dev) echo "pkg-config:xkbcommon libxkbcommon-devel libxkbcommon" ;;
    xserver-xorg-core) echo "command:Xorg xorg-x11-server-Xorg xorg-server" ;;
    xserver-xorg-video-dummy)
      echo "file:/usr/lib/xorg/modules/drivers/dummy_drv.so xorg-x11-drv-dummy xf86-video-dummy"
      ;;
    x11-xserver-utils) echo "command:xrandr xrandr xorg-xrandr" ;;
    dpkg-dev) echo "command:dpkg-shlibdeps dpkg-dev dpkg" ;;
    file) echo "command:file file file" ;;
    libxext-dev) echo "pkg-config:xext libXext-devel libxext" ;;
    libxtst-dev) echo "pkg-config:xtst libXtst-devel libxtst" ;;
    libxdamage-dev) echo "pkg-config:xdamage libXdamage-devel libxdamage" ;;
    clang) echo "command:clang++ clang clang" ;;
    libclang-rt-14-dev) echo "libfuzzer compiler-rt compiler-rt" ;;
    emscripten) echo "command:em++ emscripten emscripten" ;;
    python3) echo "command:python3 python3 python" ;;
    chromium) echo "command:chromium chromium chromium" ;;
    firefox-esr) echo "command:firefox-esr firefox firefox" ;;
    pulseaudio) echo "command:pulseaudio pulseaudio pulseaudio" ;;
    pulseaudio-utils) echo "command:pactl pulseaudio-utils libpulse" ;;
    # A node that did not come from Debian brings its own npm, which conflicts with
    # Debian's package: the command counts, wherever it came from.
    npm) echo "command:npm nodejs-npm npm" ;;
    debootstrap) echo "command:debootstrap debootstrap debootstrap" ;;
    mmdebstrap) echo "command:mmdebstrap mmdebstrap mmdebstrap" ;;
    squashfs-tools-ng) echo "command:tar2sqfs squashfs-tools-ng squashfs-tools-ng" ;;
    dosfstools) echo "command:mkfs.vfat dosfstools dosfstools" ;;
    mtools) echo "command:mcopy mtools mtools" ;;
    syslinux) echo "command:syslinux syslinux syslinux" ;;
    syslinux-common) echo "file:/usr/lib/syslinux/modules/bios/ldlinux.c32 syslinux syslinux" ;;
    fdisk) echo "command:sfdisk util-linux util-linux" ;;
    zstd) echo "command:zstd zstd zstd" ;;
    uidmap) echo "command:newuidmap shadow-utils shadow" ;;
    qemu-system-x86) echo "command:qemu-system-x86_64 qemu-system-x86 qemu-system-x86" ;;
    ovmf) echo "file:/usr/share/OVMF/OVMF_CODE_4M.fd edk2-ovmf edk2-ovmf" ;;
    *) return 1 ;;
  esac
}

# Succeeds when what CHECK names is on this machine.
_keytoy_check() {
  case "$1" in
    command:*) command -v "${1#command:}" >/dev/null 2>&1 ;;
    pkg-config:*) pkg-config --exists "${1#pkg-config:}" >/dev/null 2>&1 ;;
    file:*) [ -e "${1#file:}" ] ;;
    c++)
      local compiler
      for compiler in "${CXX:-}" c++ g++ clang++; do
        [ -n "$compiler" ] && command -v "${compiler%% *}" >/dev/null 2>&1 && return 0
      done
      return 1
      ;;
    libfuzzer)
      # The fuzzer library and the sanitizers' run times come apart from the compiler, so
      # only a link with all of them, as the fuzz build does it, shows they are there.
      command -v clang++ >/dev/null 2>&1 || return 1
      local dir status=0
      dir=$(mktemp -d)
      printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) {' \
        '  return 0;' '}' >"$dir/probe.cpp"
      clang++ -fsanitize=fuzzer,address,undefined "$dir/probe.cpp" -o "$dir/probe" \
        >/dev/null 2>&1 || status=1
      rm -rf "$dir"
      return "$status"
      ;;
    *) return 1 ;;
  esac
}

# What a check looks for, as the one-line report names it.
_keytoy_check_label() {
  case "$1" in
    command:*) echo "${1#command:}" ;;
    pkg-config:*) echo "pkg-config module ${1#pkg-config:}" ;;
    file:*) echo "${1#file:}" ;;
    c++) echo "a C++ compiler" ;;
    libfuzzer) echo "clang's libFuzzer and sanitizer libraries" ;;
  esac
}

# Prints the packages that dpkg reports installed, one a line.
_keytoy_dpkg_installed() {
  command -v dpkg-query >/dev/null 2>&1 || return 0
  local package status
  while IFS=' ' read -r package status; do
    if [ "$status" = "install ok installed" ]; then echo "$package"; fi
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null || true)
}

# Runs apt-get with ARGS as root (through the caller's sudo array), its output added to
# LOG. DEBIAN_FRONTEND goes through env because sudo resets the environment, and debconf
# would otherwise warn, or ask its questions on the terminal.
_keytoy_apt_get() {
  local log=$1
  shift
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@" >>"$log" 2>&1 </dev/null
}

# Installs PACKAGES with apt-get, its output added to LOG.
_keytoy_apt_install() {
  local log=$1
  shift
  local install=(install -y -q --no-install-recommends "$@")
  # A fresh machine has no package lists yet, and the install would find nothing.
  local lists
  lists=$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -print -quit 2>/dev/null || true)
  if [ -z "$lists" ]; then
    _keytoy_apt_get "$log" update -q || return 1
  fi
  _keytoy_apt_get "$log" "${install[@]}" && return 0
  # The lists may be stale, naming versions that are gone: refresh them once and try again.
  _keytoy_apt_get "$log" update -q && _keytoy_apt_get "$log" "${install[@]}"
}

ensure_packages() {
  local installed package info check dnf pacman
  installed=" $(_keytoy_dpkg_installed "$@" | tr '\n' ' ') "

  local missing=() labels=() dnf_names=() pacman_names=()
  for package in "$@"; do
    if ! info=$(_keytoy_package_info "$package"); then
      echo "keytoy: ensure_packages knows no package $package" >&2
      return 1
    fi
    [[ "$installed" == *" $package "* ]] && continue
    read -r check dnf pacman <<<"$info"
    _keytoy_check "$check" && continue
    missing+=("$package")
    labels+=("$(_keytoy_check_label "$check")")
    [ "$dnf" = - ] || dnf_names+=("$dnf")
    [ "$pacman" = - ] || pacman_names+=("$pacman")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local what
  what="missing: $(printf '%s, ' "${labels[@]}")"
  what=${what%, }
  local names="apt: ${missing[*]}"
  [ ${#dnf_names[@]} -eq 0 ] || names+="; dnf: ${dnf_names[*]}"
  [ ${#pacman_names[@]} -eq 0 ] || names+="; pacman: ${pacman_names[*]}"

  if [ "${KEYTOY_NO_PACKAGES:-0}" = 1 ]; then
    echo "keytoy: installing nothing (KEYTOY_NO_PACKAGES=1), but $what ($names)" >&2
    return 0
  fi
  if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
    echo "keytoy: $what; install them with your package manager ($names)" >&2
    return 1
  fi

  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "keytoy: $what and sudo is not available; as root run:" \
        "su -c 'apt-get install --no-install-recommends ${missing[*]}'" >&2
      return 1
    fi
    sudo=(sudo)
  fi

  # dpkg writes hundreds of lines of progress: they go to a log that is shown only when
  # the install fails.
  local log
  log=$(mktemp "${TMPDIR:-/tmp}/keytoy-apt.XXXXXX")
  echo "keytoy: installing ${missing[*]}" >&2
  if _keytoy_apt_install "$log" "${missing[@]}"; then
    rm -f "$log"
    return 0
  fi
  echo "keytoy: apt-get failed; the end of its log, $log:" >&2
  tail -n 20 "$log" >&2
  return 1
}

# ensure_packages for the packages among PACKAGES that this machine's apt offers: one that
# a release does not have (an older one, or another distribution) is left out in silence,
# and what needs it says so itself.
ensure_offered_packages() {
  command -v apt-cache >/dev/null 2>&1 || return 0
  local offered=() package
  for package in "$@"; do
    if apt-cache show --no-all-versions "$package" >/dev/null 2>&1; then offered+=("$package"); fi
  done
  [ ${#offered[@]} -eq 0 ] || ensure_packages "${offered[@]}"
}

# The lists, read by the scripts that source this file.
# shellcheck disable=SC2034
{
  # libwayland-dev for the look at a Wayland display before SDL starts on it.
  KEYTOY_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev libx11-dev
    libwayland-dev)
  # appstream and man-db: the install test validates the software centres' metainfo with
  # the one and renders the manual page with the other.
  # PulseAudio: the desktop's sound is heard through a server's sink, as a desktop plays
  # it, and so is Firefox's.
  KEYTOY_TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xdotool openbox x11-utils
    desktop-file-utils appstream man-db git pulseaudio pulseaudio-utils)
  # The one clang-format the layout is kept with, which Debian 12, 13 and testing all
  # carry; test.sh takes it where it is offered, and the layout check is skipped elsewhere.
  KEYTOY_FORMAT_PACKAGES=(clang-format-22)
  # The display servers of the desktop tests beyond Xvfb. test.sh asks for these but goes
  # on without them: those tests then say what is missing and are skipped. The Wayland
  # tests: sway with Xwayland, the cage kiosk and weston's seatless headless back end as
  # compositors, grim for their screens, jq to read sway's answers, and libxkbcommon-dev
  # for the tests' own virtual keyboard.
  KEYTOY_DISPLAY_TEST_PACKAGES=(sway xwayland grim jq cage weston libxkbcommon-dev)
  # Two monitors under X: Xorg with the dummy driver, and xrandr to lay them out.
  KEYTOY_DISPLAY_TEST_PACKAGES+=(xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils)
  # dpkg-shlibdeps (from dpkg-dev) works out the .deb's library dependencies, and CPack
  # needs `file` to find the binaries to hand it.
  KEYTOY_PACKAGE_PACKAGES=(dpkg-dev file)
  # ./bench.sh: a virtual X server and window manager to run the toy and the floor on,
  # the X extensions its probe reads the screen and presses keys with, and Google
  # Benchmark.
  KEYTOY_BENCH_PACKAGES=(xvfb openbox libbenchmark-dev libxext-dev libxtst-dev libxdamage-dev)
  # The fuzzers need clang, and its libFuzzer and sanitizer libraries, which Debian ships
  # apart from the compiler.
  KEYTOY_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
  # The page for a browser tab (web.sh): Debian's emscripten, and python3 to serve it.
  KEYTOY_WEB_PACKAGES=(emscripten python3)
  # The page's own tests drive Debian's Chromium and Firefox ESR from node with the npm
  # package puppeteer-core; Firefox plays sound only through a sound server, so they run
  # PulseAudio (among the test packages) with a null sink for it. test.sh asks for these
  # but goes on without them: those tests then say what is missing and are skipped.
  KEYTOY_WEB_TEST_PACKAGES=(emscripten python3 chromium firefox-esr npm)
  # ./image.sh: mmdebstrap makes the kiosk's root as a squashfs (through tar2sqfs), the
  # EFI system partition is made and filled with mtools, syslinux makes it boot on a BIOS
  # too, sfdisk lays out the disk and zstd gives the compressed copy; dpkg-scanpackages
  # (dpkg-dev) turns the kept packages into a repository of their own. Run by a user
  # other than root, mmdebstrap makes the root in a user namespace of its own, which
  # needs uidmap's newuidmap and newgidmap.
  KEYTOY_IMAGE_PACKAGES=(mmdebstrap squashfs-tools-ng dosfstools mtools syslinux
    syslinux-common fdisk zstd dpkg-dev uidmap)
  # The image's own test boots it in qemu, on OVMF's UEFI and on SeaBIOS (which qemu
  # brings), and talks to qemu's monitor from python3.
  KEYTOY_IMAGE_TEST_PACKAGES=(qemu-system-x86 ovmf python3)
}
