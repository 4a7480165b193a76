#!/usr/bin/env bash
# Runs a command of this checkout inside a fresh root of another Debian release, as a new
# user's machine of that release would have it: nothing installed beyond debootstrap's
# minimal base, so the command must install what it needs itself.
#   scripts/fresh_debian.sh trixie ./test.sh
#   scripts/fresh_debian.sh testing ./test.sh
# Needs root (debootstrap, chroot and mounts). The release's packages come from the mirror
# this machine's own apt sources name; the machine's CA certificates and its apt and npm
# client settings are copied in, and nothing else. The minimal base is kept in
# KEYTOY_ROOT_CACHE (default /var/cache/keytoy-roots) and made again once it is a week
# old, since testing moves; every run unpacks a fresh copy of it and removes it at the end.
# The checkout's files (tracked and untracked, less what git ignores) are copied to
# /work/keytoy in the root, and the command runs there as root with a clean environment,
# CI and KEYTOY_WERROR passed on. The exit status is the command's.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/fresh_debian.sh SUITE COMMAND [ARG...]   (SUITE: trixie, testing, ...)" >&2
  exit 2
}
[ "$#" -ge 2 ] || usage
suite=$1
shift
case "$suite" in
  *[!a-z0-9-]* | "") usage ;;
esac
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh_debian: needs root, for debootstrap, chroot and mounts" >&2
  exit 1
fi
source scripts/ensure_packages.sh
ensure_packages debootstrap

cache=${KEYTOY_ROOT_CACHE:-/var/cache/keytoy-roots}
base=$cache/$suite.tar
max_age_days=7

# The packages come from the mirror this machine's own apt sources name.
source scripts/host_mirror.sh
mirror=$(host_mirror '/debian/?$')
security=$(host_mirror '/debian-security/?$')
mirror=${mirror:-http://deb.debian.org/debian}
security=${security:-http://deb.debian.org/debian-security}

make_base() {
  local dir
  mkdir -p "$cache"
  dir=$(mktemp -d "$cache/.base-$suite.XXXXXX")
  echo "fresh_debian: making a minimal $suite base from $mirror" >&2
  if ! debootstrap --variant=minbase "$suite" "$dir" "$mirror" >"$dir.log" 2>&1; then
    tail -n 20 "$dir.log" >&2
    rm -rf --one-file-system "$dir" "$dir.log"
    echo "fresh_debian: debootstrap of $suite failed" >&2
    exit 1
  fi
  tar --numeric-owner -C "$dir" -cf "$base.new" .
  mv "$base.new" "$base"
  rm -rf --one-file-system "$dir" "$dir.log"
}
if [ ! -f "$base" ] || [ -n "$(find "$base" -mtime +"$max_age_days" -print)" ]; then
  make_base
fi

root=$(mktemp -d "${TMPDIR:-/var/tmp}/keytoy-$suite.XXXXXX")
cleanup() {
  local status=$?
  # A server a test left running inside would hold the mounts: whatever still runs with
  # the root as its / goes first.
  local process
  for process in /proc/[0-9]*; do
    if [ "$(readlink "$process/root" 2>/dev/null)" = "$root" ]; then
      kill -KILL "${process#/proc/}" 2>/dev/null || true
    fi
  done
  sleep 0.2
  # Everything mounted into the root comes off before a single file goes, so that the
  # removal can never reach the machine's own /dev, /proc or /sys.
  umount -R "$root/proc" "$root/sys" "$root/dev" "$root/run" 2>/dev/null || true
  if findmnt -rn -o TARGET | grep -q -F "$root/"; then
    echo "fresh_debian: $root still has mounts; left in place" >&2
  else
    rm -rf --one-file-system "$root"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
tar --numeric-owner -C "$root" -xf "$base"
# mktemp's folder is private, and the tar's top entry may carry that mode too; as the
# root's / it would keep every unprivileged user of the tests out of the whole system.
chmod 755 "$root"

# The release's packages and its security updates (testing's updates come through its
# own suite, and its security suite is all but empty, but it is there).
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $security $suite-security main
EOF
if [ "$suite" != testing ] && [ "$suite" != unstable ] && [ "$suite" != sid ]; then
  echo "deb $mirror $suite-updates main" >>"$root/etc/apt/sources.list"
fi

# The package clients' settings: apt's that no package installed (those are the
# machine's own, such as a proxy's), npm's, and the CA certificates, copied one a file
# where ca-certificates will find them again when the root installs it.
for file in /etc/apt/apt.conf.d/*; do
  [ -f "$file" ] || continue
  if ! dpkg-query -S "$file" >/dev/null 2>&1; then cp "$file" "$root/etc/apt/apt.conf.d/"; fi
done
for file in /etc/npmrc /root/.npmrc; do
  if [ -f "$file" ]; then cp "$file" "$root$file"; fi
done
mkdir -p "$root/etc/ssl/certs" "$root/usr/local/share/ca-certificates/machine"
cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/" 2>/dev/null || true
for file in /etc/ssl/certs/*.pem /usr/local/share/ca-certificates/*.crt; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  name=$(basename "$file")
  cp "$file" "$root/usr/local/share/ca-certificates/machine/${name%.*}.crt"
done
cp /etc/resolv.conf /etc/hosts "$root/etc/"

mkdir -p "$root/work/keytoy"
git ls-files -z --cached --others --exclude-standard |
  tar --null -T - -cf - | tar -C "$root/work/keytoy" -xf -

mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=755 tmpfs "$root/run"
chmod 1777 "$root/tmp"

echo "fresh_debian: running $* in a fresh $suite root" >&2
status=0
chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  CI="${CI:-}" KEYTOY_WERROR="${KEYTOY_WERROR:-OFF}" \
  /bin/bash -c 'cd /work/keytoy && exec "$@"' fresh_debian "$@" || status=$?
exit "$status"
