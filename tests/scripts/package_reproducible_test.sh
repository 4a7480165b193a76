#!/usr/bin/env bash
# Builds the Debian package twice from this checkout, side by side in two folders of
# their own, and checks that the two packages are the same bytes, with every file dated
# at the last commit:
#   tests/scripts/package_reproducible_test.sh
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
skip() {
  echo "package_reproducible_test: skipped: $*"
  exit 77
}
fail() {
  echo "package_reproducible_test: $*" >&2
  exit 1
}
for command in cpack dpkg-deb dpkg-shlibdeps dpkg-buildflags dpkg-parsechangelog file; do
  command -v "$command" >/dev/null || skip "$command is needed (packages dpkg-dev and file)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The date package.sh takes itself, and nothing installed: the test builds with what the
# machine has.
build() {
  env -u SOURCE_DATE_EPOCH KEYTOY_NO_PACKAGES=1 KEYTOY_PACKAGE_BUILD_DIR="$work/$1/build" \
    KEYTOY_PACKAGE_DIST_DIR="$work/$1/dist" "$source_dir/package.sh" >"$work/$1.log" 2>&1
}
build first &
first=$!
build second || fail "the second build failed:"$'\n'"$(tail -20 "$work/second.log")"
wait "$first" || fail "the first build failed:"$'\n'"$(tail -20 "$work/first.log")"

first_deb=$(ls "$work"/first/dist/keytoy_*.deb 2>/dev/null) || fail "the first build left no package"
second_deb=$(ls "$work"/second/dist/keytoy_*.deb 2>/dev/null) || fail "the second build left no package"
cmp "$first_deb" "$second_deb" || fail "two builds of one checkout differ"

# What package.sh dates the package at, as it says itself where there is no git.
if [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" = "$source_dir" ]; then
  epoch=$(git -C "$source_dir" log -1 --format=%ct)
else
  epoch=$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -S Timestamp)
  grep -q "SOURCE_DATE_EPOCH=$epoch" "$work/first.log" || fail "package.sh does not say its date"
fi
# The archive's members (each header holds its date at bytes 16 to 27 and its size at 48
# to 57, and a member of odd size is followed by one byte), and every file and folder in
# them, to the second.
size=$(stat -c %s "$first_deb")
offset=8
while [ "$offset" -lt "$size" ]; do
  header=$(dd if="$first_deb" iflag=skip_bytes,count_bytes skip="$offset" count=60 status=none)
  member=${header:0:16}
  member_date=$((${header:16:12}))
  [ "$member_date" = "$epoch" ] || fail "the archive's ${member%% *} is dated $member_date, not $epoch"
  member_size=$((${header:48:10}))
  offset=$((offset + 60 + member_size + member_size % 2))
done
for part in --fsys-tarfile --ctrl-tarfile; do
  others=$(dpkg-deb "$part" "$first_deb" | TZ=UTC tar tv --full-time |
    awk -v date="$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" '$4 " " $5 != date || $2 != "root/root"')
  [ -z "$others" ] || fail "dpkg-deb $part: not dated $epoch, or not root's:"$'\n'"$others"
done
# The manual page is dated that day.
page=$(dpkg-deb --fsys-tarfile "$first_deb" | tar xO ./usr/share/man/man6/keytoy.6.gz | gzip -dc)
grep -q "^\.TH KEYTOY 6 \"$(date -u -d "@$epoch" +%Y-%m-%d)\" " <<<"$page" ||
  fail "the manual page is not dated $(date -u -d "@$epoch" +%Y-%m-%d): $(grep '^\.TH' <<<"$page")"
echo "package_reproducible_test: $(basename "$first_deb") twice the same, dated $epoch"
