#!/usr/bin/env bash
# Installs what is missing, builds the toy's Debian package and makes a disk image of a PC
# that boots straight into the toy, on UEFI and on BIOS:
#   ./image.sh             dist/keytoy-kiosk.img, dist/keytoy-kiosk.img.zst, and the list
#                          of the packages in it, dist/keytoy-kiosk.packages
#   ./image.sh --refresh   the same, with the mirror's packages of today
# The packages come from the mirror this machine's apt sources name, for this machine's
# Debian release (the toy's package is built against its libraries). The first build
# keeps them in build-image/packages/; every later build takes exactly those files, with
# no network, until --refresh (or a change of kiosk/packages) fetches them anew. With the
# same packages, two builds of one commit give the same bytes: every file is dated at
# the last commit (or SOURCE_DATE_EPOCH), and every file system and partition has a
# fixed id. KEYTOY_IMAGE_BUILD_DIR and KEYTOY_IMAGE_DIST_DIR name other folders than
# build-image/ and dist/; KEYTOY_IMAGE_PACKAGE_DIR another for the kept packages, and
# KEYTOY_PACKAGE_BUILD_DIR another for the package's build (build-image/package/).
# Needs root, or user namespaces for mmdebstrap's unshare mode. Mounts nothing and uses
# no loop device.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure_packages.sh
source scripts/host_mirror.sh

usage() {
  echo "usage: ./image.sh [--refresh]"
}
if [ "$#" -gt 1 ]; then
  usage >&2
  exit 2
fi
refresh=0
case "${1:-}" in
  "") ;;
  --refresh) refresh=1 ;;
  -h | --help)
    usage
    exit 0
    ;;
  *)
    usage >&2
    exit 2
    ;;
esac

ensure_packages "${KEYTOY_BUILD_PACKAGES[@]}" "${KEYTOY_PACKAGE_PACKAGES[@]}" \
  "${KEYTOY_IMAGE_PACKAGES[@]}"
build_dir=$(realpath -m "${KEYTOY_IMAGE_BUILD_DIR:-build-image}")
dist_dir=$(realpath -m "${KEYTOY_IMAGE_DIST_DIR:-dist}")
package_dir=$(realpath -m "${KEYTOY_IMAGE_PACKAGE_DIR:-$build_dir/packages}")

if [ -z "${SOURCE_DATE_EPOCH:-}" ] && command -v git >/dev/null &&
  [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$PWD" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH

# The toy's package of this commit, dated as the image is.
KEYTOY_PACKAGE_DIST_DIR=$build_dir/deb \
  KEYTOY_PACKAGE_BUILD_DIR=${KEYTOY_PACKAGE_BUILD_DIR:-$build_dir/package} ./package.sh >/dev/null
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)}
deb=$(ls "$build_dir"/deb/keytoy_*.deb)

# The release the package was built on, and the toy's libraries by name.
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
if [ -z "$suite" ]; then
  echo "keytoy: this machine names no Debian release in /etc/os-release" >&2
  exit 1
fi
mapfile -t packages < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' kiosk/packages)
mapfile -t toy_depends < <(dpkg-deb -f "$deb" Depends | tr ',' '\n' |
  sed -E -e 's/\|.*//' -e 's/\(.*\)//' -e 's/[[:space:]]//g' | sed '/^$/d')
include=$(printf '%s,' "${packages[@]}" "${toy_depends[@]}")
include=${include%,}

# Fixed ids: the disk and its two partitions (mkfs.vfat's --invariant fixes the EFI
# system partition's volume id, as it fixes its dates).
disk_guid=50c0caeb-3eec-4d1d-9ae8-30f40927c360
esp_guid=76d5d993-e3a8-4e40-81ff-c89210675e27
root_guid=276a462c-a1b1-4675-ba6f-ea7f7ab1e2ea
# The kernel's command line, the same from both boot loaders. quiet, and the cursor
# and systemd's status lines off, keep the screen dark until the toy's picture; a
# failure in the initramfs reboots instead of giving a shell (panic); no magic SysRq
# from the first moment; nothing mounts the EFI system partition (gpt_auto). The
# kernel's messages also go to the first serial port, where a PC has one.
cmdline="root=PARTUUID=$root_guid rootfstype=squashfs ro quiet loglevel=3 panic=10"
cmdline+=" sysctl.kernel.sysrq=0 systemd.gpt_auto=0 systemd.show_status=false"
cmdline+=" rd.udev.log_level=3 vt.global_cursor_default=0 console=ttyS0,115200 console=tty1"

mkdir -p "$build_dir" "$dist_dir"
work=$(mktemp -d "$build_dir/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The packages: fetched once from the mirror into a repository of their own, then taken
# from there alone. The key says what they were fetched for.
key=$( (echo "$suite" && echo "$include") | sha256sum | cut -c1-16)
if [ "$refresh" = 1 ] || [ "$(cat "$package_dir/key" 2>/dev/null)" != "$key" ]; then
  mirror=$(host_mirror '/debian/?$')
  security=$(host_mirror '/debian-security/?$')
  mirror=${mirror:-http://deb.debian.org/debian}
  security=${security:-http://deb.debian.org/debian-security}
  sources=("deb $mirror $suite main")
  case "$suite" in
    sid | unstable | testing | forky) ;;
    *) sources+=("deb $mirror $suite-updates main" "deb $security $suite-security main") ;;
  esac
  echo "keytoy: fetching the image's packages for $suite from $mirror" >&2
  rm -rf "$package_dir.new"
  mkdir -p "$package_dir.new"
  if ! mmdebstrap --quiet --variant=essential --include="$include" \
    --aptopt='Acquire::Languages "none"' --skip=download/empty,essential/unlink \
    --customize-hook="sync-out /var/cache/apt/archives $(printf %q "$package_dir.new")" \
    "$suite" /dev/null "${sources[@]}" >"$work/fetch.log" 2>&1; then
    cp "$work/fetch.log" "$build_dir/fetch.log"
    tail -n 20 "$work/fetch.log" >&2
    echo "keytoy: mmdebstrap could not fetch the image's packages; its log: $build_dir/fetch.log" >&2
    exit 1
  fi
  rm -rf "$package_dir.new/partial" "$package_dir.new/lock"
  # A Release that names the suite, by which mmdebstrap finds the essential set.
  (
    cd "$package_dir.new"
    dpkg-scanpackages --multiversion . 2>/dev/null >Packages
    printf 'Origin: keytoy\nLabel: keytoy\nSuite: %s\nCodename: %s\nArchitectures: amd64 all\n' \
      "$suite" "$suite"
    printf 'SHA256:\n %s %s Packages\n' "$(sha256sum Packages | cut -d' ' -f1)" \
      "$(stat -c %s Packages)"
  ) >"$work/Release"
  mv "$work/Release" "$package_dir.new/Release"
  echo "$key" >"$package_dir.new/key"
  rm -rf "$package_dir"
  mv "$package_dir.new" "$package_dir"
fi

# The root: the essential set, the packages above and the toy, trimmed of what the toy
# never uses (documents, translations, Mesa's GPU drivers and their compiler, since the
# compositor draws in software; the kernel's network, camera and exotic storage
# drivers), as a squashfs: read-only by its nature, compressed, and made from
# mmdebstrap's tar with every file dated SOURCE_DATE_EPOCH.
excludes=('/usr/share/doc/*' '/usr/share/man/*' '/usr/share/info/*' '/usr/share/locale/*'
  '/usr/lib/x86_64-linux-gnu/dri/*' '/usr/lib/x86_64-linux-gnu/libLLVM*'
  '/usr/lib/x86_64-linux-gnu/libgallium*')
for modules in /lib/modules /usr/lib/modules; do
  for part in drivers/net net drivers/media drivers/infiniband drivers/isdn drivers/staging \
    drivers/bluetooth drivers/iio drivers/nfc drivers/atm drivers/target drivers/scsi/qla2xxx \
    drivers/scsi/lpfc drivers/scsi/bfa drivers/scsi/be2iscsi drivers/scsi/qedf drivers/scsi/qedi \
    fs/btrfs fs/xfs fs/ocfs2 fs/gfs2 fs/nfs fs/nfsd fs/cifs fs/smb fs/ceph fs/f2fs fs/jfs \
    fs/reiserfs fs/nilfs2 fs/ubifs fs/afs fs/9p fs/orangefs fs/dlm fs/lockd; do
    excludes+=("$modules/*/kernel/$part/*")
  done
done
dpkg_options=('--dpkgopt=path-include=/usr/share/doc/*/copyright')
for pattern in "${excludes[@]}"; do dpkg_options+=("--dpkgopt=path-exclude=$pattern"); done
mkdir -p "$work/boot"
export KIOSK_FILES=$PWD/kiosk KIOSK_DEB=$deb
echo "keytoy: making the kiosk's root ($suite)" >&2
if ! mmdebstrap --verbose --variant=essential --include="$include" \
  --aptopt='Acquire::Languages "none"' "${dpkg_options[@]}" \
  --customize-hook="$(printf %q "$PWD/kiosk/customize.sh") \"\$1\"" \
  --customize-hook="sync-out /tmp/keytoy-boot $(printf %q "$work/boot")" \
  --customize-hook='rm -r "$1/tmp/keytoy-boot"' \
  "$suite" "$work/root.squashfs" "deb [trusted=yes] copy://${package_dir// /%20} ./" \
  >"$work/root.log" 2>&1; then
  cp "$work/root.log" "$build_dir/root.log"
  tail -n 30 "$work/root.log" >&2
  echo "keytoy: mmdebstrap could not make the kiosk's root; its log: $build_dir/root.log" >&2
  exit 1
fi

# The EFI system partition, FAT32, filled with mtools: systemd-boot where a UEFI looks
# for a removable disk's loader, syslinux for a BIOS, the kernel and the initramfs. Its
# size leaves room for a kernel half as large again.
boot_files=("$work/boot/vmlinuz" "$work/boot/initrd.img" "$work/boot/BOOTX64.EFI")
used_kib=$(du -k -c "${boot_files[@]}" | tail -n 1 | cut -f1)
esp_mib=$(((used_kib * 3 / 2 / 1024) + 16))
[ "$esp_mib" -ge 64 ] || esp_mib=64
esp=$work/esp.img
mkfs.vfat -F 32 -n KEYTOY --invariant -C "$esp" $((esp_mib * 1024)) >/dev/null
for file in "$work/boot"/* kiosk/boot/*; do touch -d "@$SOURCE_DATE_EPOCH" "$file"; done
sed "s|@CMDLINE@|$cmdline|" kiosk/boot/keytoy.conf >"$work/keytoy.conf"
sed "s|@CMDLINE@|$cmdline|" kiosk/boot/syslinux.cfg >"$work/syslinux.cfg"
touch -d "@$SOURCE_DATE_EPOCH" "$work/keytoy.conf" "$work/syslinux.cfg"
export MTOOLS_SKIP_CHECK=1
mmd -i "$esp" ::/EFI ::/EFI/BOOT ::/loader ::/loader/entries ::/keytoy ::/syslinux
mcopy -m -i "$esp" "$work/boot/BOOTX64.EFI" ::/EFI/BOOT/BOOTX64.EFI
mcopy -m -i "$esp" kiosk/boot/loader.conf ::/loader/loader.conf
mcopy -m -i "$esp" "$work/keytoy.conf" ::/loader/entries/keytoy.conf
mcopy -m -i "$esp" "$work/boot/vmlinuz" "$work/boot/initrd.img" ::/keytoy/
mcopy -m -i "$esp" "$work/syslinux.cfg" ::/syslinux/syslinux.cfg
syslinux --install --directory /syslinux "$esp"

# The disk: GPT, the EFI system partition (also the one a BIOS boots, through syslinux's
# GPT boot code) and the root, each copied in with dd.
root_mib=$((($(stat -c %s "$work/root.squashfs") + 1048575) / 1048576))
disk_mib=$((1 + esp_mib + root_mib + 1))
image=$work/keytoy-kiosk.img
truncate -s "${disk_mib}M" "$image"
sfdisk --quiet --no-reread --no-tell-kernel "$image" <<EOF
label: gpt
label-id: $disk_guid
first-lba: 2048
start=2048, size=$((esp_mib * 2048)), type=C12A7328-F81F-11D2-BA4B-00A0C93EC93B, uuid=$esp_guid, name="EFI system", attrs="LegacyBIOSBootable"
start=$(((1 + esp_mib) * 2048)), size=$((root_mib * 2048)), type=4F68BCE3-E8CD-4DB1-96E7-FBCAF984B709, uuid=$root_guid, name="keytoy root"
EOF
dd if="$esp" of="$image" bs=1M seek=1 conv=notrunc status=none
dd if="$work/root.squashfs" of="$image" bs=1M seek=$((1 + esp_mib)) conv=notrunc status=none
dd if=/usr/lib/SYSLINUX/gptmbr.bin of="$image" bs=440 count=1 conv=notrunc status=none

zstd --quiet -T0 -19 "$image" -o "$image.zst"
mv "$image" "$image.zst" "$dist_dir/"
cp "$work/boot/packages" "$dist_dir/keytoy-kiosk.packages"
echo "keytoy: $(du -m "$dist_dir/keytoy-kiosk.img" | cut -f1) MiB image, $(du -m "$dist_dir/keytoy-kiosk.img.zst" | cut -f1) MiB compressed:" >&2
ls "$dist_dir/keytoy-kiosk.img" "$dist_dir/keytoy-kiosk.img.zst"
