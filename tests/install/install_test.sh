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

sizes=(16 24 32 48 64 128 256)
expected=(
  games/keytoy
  share/applications/org.keytoy.keytoy.desktop
  share/doc/keytoy/README.md.gz
  share/doc/keytoy/changelog.gz
  share/doc/keytoy/copyright
)
for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x${size}/apps/keytoy.png"); done
expected+=(
  share/icons/hicolor/scalable/apps/keytoy.svg
  share/lintian/overrides/keytoy
  share/man/man6/keytoy.6.gz
  share/metainfo/org.keytoy.keytoy.metainfo.xml
  share/xsessions/keytoy.desktop
)
mapfile -t expected < <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
actual=$(cd "$usr" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$(printf '%s\n' "${expected[@]}")" ] ||
  fail "installed files differ from the expected ones:"$'\n'"$actual"
[ -z "$(find "$root" -mindepth 1 -maxdepth 1 ! -name usr)" ] || fail "files outside the prefix"

keytoy=$usr/games/keytoy
[ -x "$keytoy" ] || fail "games/keytoy is not executable"
"$keytoy" --version | grep -qx 'keytoy [0-9.]*' || fail "keytoy --version"

# The menu entry: it tells the adult how to quit, and offers a window.
desktop=$usr/share/applications/org.keytoy.keytoy.desktop
desktop-file-validate "$desktop" || fail "the menu entry does not validate"
for line in Name=keytoy Exec=keytoy Icon=keytoy Terminal=false 'Categories=Game;KidsGame;' \
    'Actions=window;' '[Desktop Action window]' 'Exec=keytoy --window'; do
  grep -qxF "$line" "$desktop" || fail "the menu entry lacks '$line'"
done
grep -q '^Comment=.*Ctrl+Alt+Q' "$desktop" || fail "the menu entry does not say how to quit"
# A dock ties the toy's windows to the entry by their class, which is the entry's own id
# (the desktop tests hold the windows to this line), as their Wayland app_id is.
desktop_id=$(basename "$desktop" .desktop)
grep -qx "StartupWMClass=$desktop_id" "$desktop" ||
  fail "the menu entry's StartupWMClass is not its id $desktop_id"
# The login session runs the toy alone, by its installed path.
session=$usr/share/xsessions/keytoy.desktop
desktop-file-validate "$session" || fail "the login session entry does not validate"
grep -qx 'Exec=/usr/games/keytoy' "$session" || fail "the session does not run /usr/games/keytoy"
metainfo=$usr/share/metainfo/org.keytoy.keytoy.metainfo.xml
grep -qF '<launchable type="desktop-id">org.keytoy.keytoy.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch the menu entry"
grep -qF 'Ctrl+Alt+Q' "$metainfo" || fail "the metainfo does not say how to quit"
# The toy has no web site yet: the one finding allowed is the missing homepage, which the
# package's lintian override names. Anything else, error or warning, fails.
command -v appstreamcli >/dev/null || fail "appstreamcli is needed to check the metainfo (package appstream)"
findings=$(appstreamcli validate --no-net "$metainfo" 2>&1 | grep -E '^[EW]:' |
  grep -v ': url-homepage-missing$' || true)
[ -z "$findings" ] || fail "the metainfo does not validate: $findings"
grep -qx 'keytoy: appstream-metadata-validation-failed' \
  "$usr/share/lintian/overrides/keytoy" || fail "the lintian override is not installed"
grep -q '^License: Expat' "$usr/share/doc/keytoy/copyright" || fail "copyright names no licence"
gzip -dc "$usr/share/doc/keytoy/changelog.gz" | head -1 |
  grep -qF "keytoy ($("$keytoy" --version | cut -d' ' -f2))" ||
  fail "the changelog's first entry is not this version"

# A PNG starts with its signature and an IHDR chunk holding the width and height, and
# ends with an IEND chunk.
hex_at() { od -An -tx1 -j "$2" -N "$3" "$1" | tr -d ' \n'; }
# Byte 25 is the colour type: 6, RGB with alpha, for a transparent background.
for size in "${sizes[@]}"; do
  icon=$usr/share/icons/hicolor/${size}x${size}/apps/keytoy.png
  [ "$(hex_at "$icon" 0 16)" = 89504e470d0a1a0a0000000d49484452 ] || fail "$icon is not a PNG"
  [ "$(hex_at "$icon" 16 8)" = "$(printf '%08x%08x' "$size" "$size")" ] ||
    fail "$icon is not ${size}x${size}"
  [ "$(hex_at "$icon" 25 1)" = 06 ] || fail "$icon has no alpha channel"
  [ "$(tail -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 49454e44ae426082 ] ||
    fail "$icon is cut short"
done

svg=$usr/share/icons/hicolor/scalable/apps/keytoy.svg
grep -q '^<svg xmlns="http://www.w3.org/2000/svg"' "$svg" || fail "keytoy.svg is not an SVG"
grep -q '</svg>$' "$svg" || fail "keytoy.svg is cut short"

# The manual page must document every option that --help offers.
man=$usr/share/man/man6/keytoy.6.gz
page=$(gzip -dc "$man") || fail "keytoy.6.gz is not gzip data"
grep -q '^\.TH KEYTOY 6 ' <<<"$page" || fail "keytoy.6 is not a section 6 page"
grep -qF "$("$keytoy" --version)" <<<"$page" || fail "keytoy.6 names another version"
options=$("$keytoy" --help | grep -o '^  --[a-z]*' | sed 's/^  //')
[ -n "$options" ] || fail "keytoy --help lists no options"
for option in $options; do
  grep -qF -- "${option//-/\\-}" <<<"$page" || fail "keytoy.6 does not document $option"
done

# The page renders without a warning from man or groff, has the sections a manual page
# is read for, and a date.
rendered=$root/keytoy.6.rendered
LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$man" >"$rendered" \
  2>"$root/man.stderr" || fail "man cannot render keytoy.6: $(cat "$root/man.stderr")"
[ ! -s "$root/man.stderr" ] || fail "man warns of keytoy.6:"$'\n'"$(cat "$root/man.stderr")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' ENVIRONMENT FILES EXAMPLES \
    'SEE ALSO'; do
  grep -qx "$section" "$rendered" || fail "keytoy.6 has no $section section"
done
grep -q '^\.TH KEYTOY 6 "[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]" ' <<<"$page" || fail "keytoy.6 has no date"
# Its ENVIRONMENT names every variable the toy's sources name (all but the browser's).
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
environment=$(sed -n '/^ENVIRONMENT$/,/^FILES$/p' "$rendered")
variables=$(grep -rhoE --exclude-dir=web \
  '"(DISPLAY|XAUTHORITY|TZ|(WAYLAND|XDG|SDL|EGL|MESA|PIPEWIRE)_[A-Z0-9_]+)"' \
  "$source_dir/src" | tr -d '"' | LC_ALL=C sort -u)
[ -n "$variables" ] || fail "no variable found in the sources"
for variable in $variables; do
  grep -qw -- "$variable" <<<"$environment" || fail "keytoy.6's ENVIRONMENT does not name $variable"
done
# Its FILES names every file the package installs but the documents and the lintian
# override.
files=$(sed -n '/^FILES$/,/^EXAMPLES$/p' "$rendered")
for file in "${expected[@]}"; do
  case $file in
    share/lintian/* | share/doc/* | share/man/*) continue ;;
    share/icons/hicolor/*x*/apps/keytoy.png) file=share/icons/hicolor/SIZE/apps/keytoy.png ;;
  esac
  grep -qF "/usr/$file" <<<"$files" || fail "keytoy.6's FILES does not name /usr/$file"
done
