#!/usr/bin/env bash
# mmdebstrap's customize hook for the kiosk's root, run with the root's folder as $1:
# installs the toy's package, lays out the kiosk's own files, turns every way to a shell
# or a reboot off, makes the initramfs, and leaves the kernel, the initramfs and the EFI
# boot loader in the root's /tmp/keytoy-boot (they go to the EFI system partition, not
# the root), which image.sh copies out through mmdebstrap and then removes: run by a
# user other than root, this hook is root only in mmdebstrap's user namespace, and may
# not write to that user's folders. KIOSK_FILES is the kiosk/ folder, KIOSK_DEB the
# toy's package.
set -euo pipefail
root=$1
: "${KIOSK_FILES:?}" "${KIOSK_DEB:?}" "${SOURCE_DATE_EPOCH:?}"
out=$root/tmp/keytoy-boot

cp "$KIOSK_DEB" "$root/tmp/keytoy.deb"
chroot "$root" dpkg -i /tmp/keytoy.deb >/dev/null
rm "$root/tmp/keytoy.deb"

# The kiosk's files, owned by root, with the modes git gives them and dated at the
# commit, whatever the checkout's umask and times.
(cd "$KIOSK_FILES/root" && find . -mindepth 1 -type d) | while read -r dir; do
  install -d -m 755 "$root/$dir"
done
(cd "$KIOSK_FILES/root" && find . -type f) | while read -r file; do
  mode=644
  [ -x "$KIOSK_FILES/root/$file" ] && mode=755
  install -m "$mode" "$KIOSK_FILES/root/$file" "$root/$file"
  touch -h -d "@$SOURCE_DATE_EPOCH" "$root/$file"
done

chroot "$root" systemd-sysusers >/dev/null
# The root's own systemctl: a minimal build machine has none of its own.
chroot "$root" systemctl --quiet enable keytoy-kiosk.service
chroot "$root" systemctl --quiet set-default graphical.target
# No login anywhere, no rescue or debug shell, no reboot from the keyboard, no questions
# at a first boot (every boot is a first one, on a fresh RAM layer), and nothing that
# writes the EFI system partition.
chroot "$root" systemctl --quiet mask getty@.service serial-getty@.service autovt@.service \
  console-getty.service container-getty@.service getty.target \
  rescue.service rescue.target emergency.service emergency.target debug-shell.service \
  ctrl-alt-del.target systemd-firstboot.service systemd-boot-random-seed.service \
  systemd-boot-system-token.service

chroot "$root" update-initramfs -u -k all >/dev/null 2>&1
kernels=("$root"/boot/vmlinuz-*)
version=${kernels[0]##*/vmlinuz-}
mkdir -p "$out"
cp "$root/boot/vmlinuz-$version" "$out/vmlinuz"
cp "$root/boot/initrd.img-$version" "$out/initrd.img"
cp "$root/usr/lib/systemd/boot/efi/systemd-bootx64.efi" "$out/BOOTX64.EFI"
# What was installed, for the record next to the image.
# shellcheck disable=SC2016 # dpkg-query's own fields
chroot "$root" dpkg-query -W -f '${Package} ${Version}\n' | LC_ALL=C sort >"$out/packages"

# The kernel and initramfs are booted from the EFI system partition; what would differ
# between two builds, or name the build machine, goes.
rm -rf "${root:?}"/boot/* "$root"/var/log/* "$root"/var/cache/* "$root"/etc/apt/sources.list* \
  "$root"/etc/resolv.conf "$root"/var/lib/systemd/catalog/database
: >"$root/etc/machine-id"
