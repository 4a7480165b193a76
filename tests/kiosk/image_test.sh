#!/usr/bin/env bash
# Builds the kiosk image twice with ./image.sh and boots it in qemu, looking at it as a
# parent would, by the screen, the keyboard and the sound card:
#   tests/kiosk/image_test.sh KEYTOY BUILD_DIR
# KEYTOY is a built toy, for the headless run the image is held against; the test's
# files go to BUILD_DIR/kiosk-image/, and the image's packages are kept in
# BUILD_DIR/kiosk-packages/ for the next run. The two builds must be the same bytes, the
# compressed image under 200 MiB. Then, on one copy of the disk, with KVM where it works
# (KEYTOY_KIOSK_ACCEL=tcg forces software emulation):
#   1. UEFI (OVMF): the toy's picture fills the screen within 120 s of power-on, a key
#      changes it; then the plug is pulled (qemu killed);
#   2. UEFI again: the toy's picture comes back; Ctrl+Alt+Q powers the machine off;
#   3. BIOS (SeaBIOS): the picture, a key, Ctrl+Alt+Q powers it off;
#   and on the last two the toy's sound reaches the emulated sound card: its first tune as
#   the headless run plays it, or a scene's tune on the player's clock;
# and after all three the disk holds the same bytes as before: nothing wrote it.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
keytoy=$1
build_dir=$(realpath -m "$2")
skip() {
  echo "kiosk_image_test: skipped: $*"
  exit 77
}
fail() {
  echo "kiosk_image_test: $*" >&2
  exit 1
}
if [ "${KEYTOY_KIOSK_IMAGE_TEST:-1}" = 0 ]; then
  skip "KEYTOY_KIOSK_IMAGE_TEST=0 leaves it out (CI runs it on the host, not in the fresh roots)"
fi
for command in mmdebstrap tar2sqfs mkfs.vfat mcopy syslinux sfdisk zstd qemu-system-x86_64 \
  python3; do
  command -v "$command" >/dev/null || skip "$command cannot be installed here"
done
ovmf_code=/usr/share/OVMF/OVMF_CODE_4M.fd
ovmf_vars=/usr/share/OVMF/OVMF_VARS_4M.fd
[ -f "$ovmf_code" ] && [ -f "$ovmf_vars" ] || skip "OVMF cannot be installed here"
if [ "$(id -u)" -ne 0 ] && ! unshare --user --map-root-user true 2>/dev/null; then
  skip "mmdebstrap needs root or user namespaces"
fi

work=$build_dir/kiosk-image
rm -rf "$work"
mkdir -p "$work"
started=$SECONDS

# The first scene's picture, headless, at a clock that picks one scene; and the sound of
# every scene that can come first, for the kiosk plays whichever its time of day picks:
# at these clocks the boxes, triangle, red face, four balls, zig-zag, blinking face,
# sliding box, growing discs and star scenes come first.
printf '2 snap start\n4 press ctrl+alt+q\n' >"$work/keys"
"$keytoy" --headless --clock 12:00:00.00 --keys "$work/keys" --out "$work/headless" >/dev/null ||
  fail "the headless run failed"
first_scenes=()
for clock in 12:00:00.07 12:00:00.28 12:00:00.00 12:00:00.49 12:00:00.70 12:00:00.91 \
  12:00:00.63 12:00:01.26 12:00:00.35; do
  "$keytoy" --headless --clock "$clock" --until 30 --out "$work/first-$clock" >/dev/null ||
    fail "the headless run at $clock failed"
  first_scenes+=("$work/first-$clock/sound.wav")
done

# Both builds are of one commit, dated once, even if another commit lands meanwhile.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] &&
  [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" = "$source_dir" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct)
  export SOURCE_DATE_EPOCH
fi
build() {
  KEYTOY_IMAGE_BUILD_DIR=$work/$1 KEYTOY_IMAGE_DIST_DIR=$work/$1/dist \
    KEYTOY_IMAGE_PACKAGE_DIR=$build_dir/kiosk-packages \
    KEYTOY_PACKAGE_BUILD_DIR=$build_dir/kiosk-package KEYTOY_NO_PACKAGES=1 \
    "$source_dir/image.sh" >"$work/$1.log" 2>&1 ||
    fail "image.sh failed ($1 build):"$'\n'"$(tail -n 20 "$work/$1.log")"
}
from=$SECONDS
build first
first_build=$((SECONDS - from))
from=$SECONDS
build second
second_build=$((SECONDS - from))
image=$work/first/dist/keytoy-kiosk.img
cmp "$image" "$work/second/dist/keytoy-kiosk.img" || fail "two builds of one commit differ"
cmp "$image.zst" "$work/second/dist/keytoy-kiosk.img.zst" || fail "the compressed copies differ"
compressed_mib=$(($(stat -c %s "$image.zst") / 1048576))
[ "$compressed_mib" -lt 200 ] || fail "the compressed image takes $compressed_mib MiB, not under 200"
echo "kiosk_image_test: built in $first_build s, again in $second_build s: the same bytes," \
  "$(($(stat -c %s "$image") / 1048576)) MiB, $compressed_mib MiB compressed"
rm -rf "$work/second"

# KVM where it works: kiosk_machine.py falls back to software emulation by itself.
accel=${KEYTOY_KIOSK_ACCEL:-auto}

disk=$work/disk.img
cp "$image" "$disk"
before=$(sha256sum <"$disk")
machine() {
  local name=$1
  shift
  local from=$SECONDS
  python3 "$source_dir/tests/kiosk/kiosk_machine.py" boot --disk "$disk" \
    --start "$work/headless/start.png" --work "$work/$name" \
    --ovmf-code "$ovmf_code" --ovmf-vars "$ovmf_vars" "$@" ||
    fail "$name boot failed; the machine's serial port said:"$'\n'"$(tail -n 15 "$work/$name/serial.log" 2>/dev/null)"
  echo "kiosk_image_test: $name boot took $((SECONDS - from)) s"
}
machine uefi --firmware uefi --accel "$accel" --key-test --end hard-stop
machine uefi-after-plug --firmware uefi --accel "$accel" --end quit --record "$work/uefi.wav"
machine bios --firmware bios --accel "$accel" --key-test --end quit --record "$work/bios.wav"
# What the sound card got on both: the first scene's sound as the headless run of that
# scene plays it, period for period; on the boot with a key, up to the end of the first
# scene's sound, since the key may start the next scene once the first has ended.
python3 "$source_dir/tests/kiosk/first_tune.py" "$work/uefi.wav" "${first_scenes[@]}" ||
  fail "the uefi boot's sound card did not get the toy's first scene as the toy plays it"
python3 "$source_dir/tests/kiosk/first_tune.py" --keys "$work/bios.wav" "${first_scenes[@]}" ||
  fail "the bios boot's sound card did not get the toy's first scene as the toy plays it"
[ "$(sha256sum <"$disk")" = "$before" ] || fail "the disk was written while the toy ran"
echo "kiosk_image_test: passed in $((SECONDS - started)) s"
rm -rf "$work"
