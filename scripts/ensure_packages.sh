# Installs the Debian packages that keytoy's build, tests and packaging need and this
# machine lacks. Sourced by run.sh, test.sh and package.sh; a second run finds everything
# and does nothing.
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "keytoy: these packages are missing and sudo is not available: ${missing[*]}" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  echo "keytoy: installing ${missing[*]}" >&2
  # Fresh machines have no package lists yet; an install would find nothing.
  if [ -z "$(ls -A /var/lib/apt/lists 2>/dev/null | grep -v -e lock -e partial)" ]; then
    "${sudo[@]}" apt-get update -qq || return 1
  fi
  if ! DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
      "${missing[@]}"; then
    # The lists may be stale: refresh once and try again.
    "${sudo[@]}" apt-get update -qq || return 1
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" || return 1
  fi
}

KEYTOY_BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libsdl2-dev libpng-dev libx11-dev)
KEYTOY_TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xdotool openbox x11-utils desktop-file-utils
  clang-format git)
# dpkg-shlibdeps (from dpkg-dev) works out the .deb's library dependencies, and CPack
# needs `file` to find the binaries to hand it.
KEYTOY_PACKAGE_PACKAGES=(dpkg-dev file)
