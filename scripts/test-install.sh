#!/usr/bin/env bash
# cmake --install puts everything in place: the demo, the tool, the bundled picture, the menu's
# launcher, desktop entry, icons, AppStream data and man pages, all of them valid; started the
# way the menu starts it, the demo runs on a per-user copy of the bundled picture.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

app_id=io.github.ripple_demo.Ripple

fail() {
    echo "install stage: $*" >&2
    exit 1
}

# The launcher as the menu starts it (standard output not a terminal), in a virtual X server;
# Esc ends the demo. $1: the launcher, $2: HOME, then the launcher's arguments. Fails unless
# the demo ran and ended with 0.
run_launcher_until_escape() {
    local launcher=$1 home=$2 pid window="" status=0
    HOME=$home XDG_DATA_HOME= SDL_AUDIODRIVER=dummy "$launcher" "${@:3}" >"$home/out.txt" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        window=$(xdotool search --name '^ripple$' 2>/dev/null | head -n 1 || true)
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$window" ] || { cat "$home/out.txt" >&2; fail "the launcher showed no window"; }
    sleep 0.3
    xdotool keydown Escape
    sleep 0.2
    xdotool keyup Escape
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || { cat "$home/out.txt" >&2; fail "the demo ended with $status"; }
}

if [ "${1:-}" = --in-x ]; then
    prefix=$2 home=$3
    launcher=$prefix/libexec/ripple/ripple-menu
    bundled=$prefix/share/games/ripple/piccy.raw
    copy=$home/.local/share/ripple/piccy.raw
    run_launcher_until_escape "$launcher" "$home"
    cmp -s "$copy" "$bundled" || fail "no per-user copy of the bundled picture at $copy"
    # The copy is kept: a picture put there is the one used from then on.
    printf 'mine' | dd of="$copy" bs=1 seek=100 conv=notrunc status=none
    cp "$copy" "$home/mine.raw"
    run_launcher_until_escape "$launcher" "$home"
    cmp -s "$copy" "$home/mine.raw" || fail "the launcher replaced a picture of the user's"
    # An image is converted by the demo's image module, found where the install put it.
    "$prefix/bin/ripple-tool" export "$home/mine.raw" -o "$home/mine.png"
    run_launcher_until_escape "$launcher" "$home" "$home/mine.png"
    exit 0
fi

started=$SECONDS
need_packages groff-base xvfb xauth xdotool desktop-file-utils appstream
build_host >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install build --prefix "$prefix" >/dev/null
module_dir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' build/CMakeCache.txt)/ripple
expected=(games/ripple bin/ripple-tool share/games/ripple/piccy.raw libexec/ripple/ripple-menu
    "$module_dir/ripple-image-import.so"
    share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml
    share/man/man1/ripple-tool.1 share/man/man6/ripple.6)
for size in 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x$size/apps/$app_id.png")
done
for file in "${expected[@]}"; do
    [ -e "$prefix/$file" ] || fail "not installed: $file"
done
for size in 48 64 128 256; do
    identify -format '%w %h' "$prefix/share/icons/hicolor/${size}x$size/apps/$app_id.png" |
        grep -qx "$size $size" || fail "the ${size}x$size icon has another size"
done
for page in "$prefix"/share/man/man1/ripple-tool.1 "$prefix"/share/man/man6/ripple.6; do
    warnings=$(groff -man -ww -z "$page" 2>&1)
    [ -z "$warnings" ] || fail "$page: $warnings"
done
desktop-file-validate "$prefix/share/applications/$app_id.desktop" ||
    fail "the desktop entry is not valid"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$app_id.metainfo.xml" \
    >"$work/appstream.txt" 2>&1 || { cat "$work/appstream.txt" >&2; fail "AppStream data not valid"; }
"$prefix/bin/ripple-tool" --help | grep -q "^usage: ripple-tool"

# With no display the demo cannot start, but the launcher has made the copy where
# XDG_DATA_HOME says, and the demo ran in that folder (its one line names no picture).
mkdir "$work/home"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_DATA_HOME="$work/data" \
    "$prefix/libexec/ripple/ripple-menu" >"$work/out.txt" 2>"$work/err.txt" || status=$?
[ "$status" -eq 10 ] || fail "with no display the launcher's demo ended with $status"
cmp -s "$work/data/ripple/piccy.raw" "$prefix/share/games/ripple/piccy.raw" ||
    fail "no copy of the picture in XDG_DATA_HOME"
[ -z "$(ls "$work/data/ripple" | grep -v '^piccy.raw$' || true)" ] || fail "temporary files left"
# A file to show, named relative to where the launcher was started, is found from there.
status=0
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_DATA_HOME="$work/data" \
    "$prefix/libexec/ripple/ripple-menu" missing.png >"$work/out.txt" 2>"$work/err.txt") || status=$?
[ "$status" -eq 10 ] && grep -q "$work/missing.png" "$work/err.txt" ||
    fail "the launcher did not pass on the file it was given: $(cat "$work/err.txt")"

xvfb-run -a -s "-screen 0 800x600x24" bash "$0" --in-x "$prefix" "$work/home"
echo "install stage: $((SECONDS - started)) s"
