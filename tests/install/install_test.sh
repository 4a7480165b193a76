#!/usr/bin/env bash
# Installs a built tree into a scratch DESTDIR, as a package build does, and checks that
# exactly the files a desktop needs arrive, each usable:
#   tests/install/install_test.sh BUILD_DIR
set -euo pipefail
build_dir=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() {
  echo "install_test: $*" >&2
  exit 1
}

DESTDIR=$root cmake --install "$build_dir" --prefix /usr >/dev/null
usr=$root/usr

expected=(
  bin/keytoy
  share/applications/keytoy.desktop
  share/icons/hicolor/128x128/apps/keytoy.png
  share/icons/hicolor/256x256/apps/keytoy.png
  share/icons/hicolor/64x64/apps/keytoy.png
  share/man/man6/keytoy.6.gz
)
actual=$(cd "$usr" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$(printf '%s\n' "${expected[@]}")" ] ||
  fail "installed files differ from the expected ones:"$'\n'"$actual"
[ -z "$(find "$root" -mindepth 1 -maxdepth 1 ! -name usr)" ] || fail "files outside the prefix"

[ -x "$usr/bin/keytoy" ] || fail "bin/keytoy is not executable"
"$usr/bin/keytoy" --version | grep -qx 'keytoy [0-9.]*' || fail "keytoy --version"

desktop=$usr/share/applications/keytoy.desktop
desktop-file-validate "$desktop" || fail "keytoy.desktop does not validate"
for line in Name=keytoy 'Comment=Keyboard toy for small children' Exec=keytoy Icon=keytoy \
    Terminal=false 'Categories=Game;KidsGame;'; do
  grep -qxF "$line" "$desktop" || fail "keytoy.desktop lacks '$line'"
done

# A PNG starts with its signature and an IHDR chunk holding the width and height, and
# ends with an IEND chunk.
hex_at() { od -An -tx1 -j "$2" -N "$3" "$1" | tr -d ' \n'; }
for size in 64 128 256; do
  icon=$usr/share/icons/hicolor/${size}x${size}/apps/keytoy.png
  [ "$(hex_at "$icon" 0 16)" = 89504e470d0a1a0a0000000d49484452 ] || fail "$icon is not a PNG"
  [ "$(hex_at "$icon" 16 8)" = "$(printf '%08x%08x' "$size" "$size")" ] ||
    fail "$icon is not ${size}x${size}"
  [ "$(tail -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 49454e44ae426082 ] ||
    fail "$icon is cut short"
done

# The manual page must document every option that --help offers.
man=$usr/share/man/man6/keytoy.6.gz
page=$(gzip -dc "$man") || fail "keytoy.6.gz is not gzip data"
grep -q '^\.TH KEYTOY 6 ' <<<"$page" || fail "keytoy.6 is not a section 6 page"
grep -qF "$("$usr/bin/keytoy" --version)" <<<"$page" || fail "keytoy.6 names another version"
options=$("$usr/bin/keytoy" --help | grep -o '^  --[a-z]*' | sed 's/^  //')
[ -n "$options" ] || fail "keytoy --help lists no options"
for option in $options; do
  grep -qF -- "${option//-/\\-}" <<<"$page" || fail "keytoy.6 does not document $option"
done
