#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR under another prefix, checks what lands there and
# that the desktop's validators accept it, then runs the installed game as a player would: no
# REEFDASH_* variable set, from another folder, finding its assets from its own.
# Usage: packaging/check_install.sh BUILD_DIR
set -euo pipefail
build=$1
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "check_install: $tool is missing (bash tools/setup.sh installs it)" >&2; exit 1; }
done
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
prefix=/opt/reefdash-check
DESTDIR="$dest" cmake --install "$build" --prefix "$prefix" >/dev/null
root=$dest$prefix
fail() { echo "check_install: $*" >&2; exit 1; }

[ "$(find "$dest" -mindepth 1 -maxdepth 2 | sort | tr '\n' ' ')" = "$dest/opt $dest$prefix " ] ||
  fail "files outside the prefix: $(find "$dest" -mindepth 1 -maxdepth 2)"
game=$(find "$root" -name reefdash -type f -perm -u+x)
[ -n "$game" ] || fail "no game installed"
id=io.github.reefdash.Reefdash
bindir=$(dirname "$game")
expected=(
  "$bindir/reefdash" "$bindir/libreefdash_ffmpeg.so" bin/reefdash-player-service
  share/reefdash/UI/panel.svg share/reefdash/RemoteResources/SpreadResources/StringForUI.tsv
  share/reefdash/Sound/effect_button.wav share/reefdash/Intro/720x1280.webm
  share/reefdash/Intro/title.svg
  "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/man/man6/reefdash.6 share/man/man1/reefdash-player-service.1
)
for size in 16 24 32 48 64 128 256 512; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for file in "${expected[@]}"; do
  [[ $file == /* ]] || file=$root/$file
  [ -f "$file" ] || fail "not installed: ${file#"$root"/}"
done
file "$root/share/icons/hicolor/48x48/apps/$id.png" | grep -q "48 x 48" || fail "the 48px icon is not 48px"
stray=$(find "$root/share/reefdash" -name '*.md' -o -name '.*' -o -name '*.stamp')
[ -z "$stray" ] || fail "build files among the assets: $stray"

desktop-file-validate "$root/share/applications/$id.desktop" || fail "the desktop entry is not valid"
appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "$(appstreamcli validate --no-net "$root/share/metainfo/$id.metainfo.xml")"

# The installed game, with every override of the environment unset, run from elsewhere.
run() {
  (cd / && env -u REEFDASH_ASSETS -u REEFDASH_GENERATED_ASSETS -u REEFDASH_FONT_DIR \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$game" --headless --frames 5 --data-dir "$dest/data" --log-level debug 2>&1)
}
out=$(run) || fail "the installed game failed: $out"
echo "$out" | grep -q "ran 5 frames headless" || fail "the installed game did not run: $out"
echo "$out" | grep -qF "Assets: $bindir/" || fail "the installed game did not read its installed assets: $out"
echo "$out" | grep -qF "share/reefdash and $bindir/" || fail "nor its installed generated assets: $out"
echo "check_install: ${#expected[@]} files in place, the installed game ran on its own assets"
