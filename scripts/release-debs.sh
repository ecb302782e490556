#!/usr/bin/env bash
# The Debian packages of a release. Sourced (after lib.sh, with $root set) by the release and
# its test; on its own: scripts/release-debs.sh release OUT | check DIST.
#
# release_debs OUT  builds ripple and ripple-tool from OUT/ripple-VERSION.tar.gz, unpacked
#                   in a temporary folder, and writes OUT/ripple{,-tool}_VERSION_ARCH.deb.
# check_debs DIST   lints both packages, installs each in a clean Debian root, starts the demo
#                   there from its menu entry as a normal user, and runs the tool.

debs_suite=bookworm
debs_mirror=http://deb.debian.org/debian
# The clean root as debootstrap leaves it, and the packages installed into it, kept between
# checks so that a second one downloads nothing.
debs_cache=${XDG_CACHE_HOME:-$HOME/.cache}/ripple

# The package names in debian/control's Build-Depends (debhelper-compat is debhelper's).
debs_build_depends() {
    sed -n '/^Build-Depends:/,/^[^ ]/{/^ /p}' "$1/debian/control" |
        sed 's/[ ,]//g; s/[(<].*//; s/^debhelper-compat$/debhelper/'
}

debs_file() {
    echo "$1/$2_$(ripple_version)_$(dpkg --print-architecture).deb"
}

release_debs() (
    out=$(realpath -m "$1")
    version=$(ripple_version)
    tarball=$out/ripple-$version.tar.gz
    [ -f "$tarball" ] || { echo "release_debs: no source tarball $tarball" >&2; exit 1; }
    work=$(mktemp -d "${TMPDIR:-/tmp}/ripple-debs.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM

    tar -C "$work" -xzf "$tarball"
    source_dir=$work/ripple-$version
    [ -f "$source_dir/debian/control" ] || { echo "release_debs: $tarball has no debian/" >&2; exit 1; }
    mapfile -t depends < <(debs_build_depends "$source_dir")
    need_packages dpkg-dev "${depends[@]}"

    # Dated SOURCE_DATE_EPOCH as every file of the release; the build path is mapped away by
    # Debian's flags, so the same source gives the same bytes wherever it is unpacked.
    epoch=$(release_epoch)
    log=$work/build.log
    options="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$(nproc)"
    if ! (cd "$source_dir" && SOURCE_DATE_EPOCH=$epoch DEB_BUILD_OPTIONS=$options \
        dpkg-buildpackage -us -uc -b) >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "release_debs: dpkg-buildpackage failed (log above)" >&2
        exit 1
    fi
    for package in ripple ripple-tool; do
        built=$(debs_file "$work" $package)
        target=$(debs_file "$out" $package)
        cp "$built" "$target.tmp.$BASHPID"
        mv "$target.tmp.$BASHPID" "$target"
    done
)

check_debs() (
    dist=$(realpath "$1")
    started=$SECONDS
    demo_deb=$(debs_file "$dist" ripple)
    tool_deb=$(debs_file "$dist" ripple-tool)
    for deb in "$demo_deb" "$tool_deb"; do
        [ -f "$deb" ] || { echo "check_debs: no $deb" >&2; exit 1; }
    done
    need_packages debootstrap xvfb xauth xdotool imagemagick lintian desktop-file-utils appstream
    work=$(mktemp -d "${TMPDIR:-/tmp}/ripple-debs-check.XXXXXX")
    xvfb_pid='' demo_pid='' cache_temporary='' background=()
    trap debs_check_cleanup EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    step_started=$SECONDS
    root_tarball=$debs_cache/debian-$debs_suite-minbase-$(dpkg --print-architecture).tar.gz
    [ -f "$root_tarball" ] || debs_make_root_tarball

    # The package checks and the tool's root run beside the demo's root.
    debs_lint &
    background+=($!)
    tool_root=$work/tool-root
    debs_check_tool &
    background+=($!)

    # The demo alone, started as its menu starts it.
    demo_root=$work/demo-root
    debs_clean_root "$demo_root"
    debs_install "$demo_root" "$demo_deb"
    debs_step "ripple installed in a clean root"
    entry=$demo_root/usr/share/applications/io.github.ripple_demo.Ripple.desktop
    [ -f "$entry" ] || debs_fail "no desktop entry in the ripple package"
    read -ra command < <(sed -n 's/^Exec=//p' "$entry" | head -n 1 | sed 's/ *%[fFuUick]//g') || true
    [ ${#command[@]} -gt 0 ] || debs_fail "the desktop entry has no Exec line"
    bundled=$demo_root/usr/share/games/ripple/piccy.raw
    copy=$demo_root/home/player/.local/share/ripple/piccy.raw
    for job in "${background[@]}"; do
        wait "$job" || exit 1
    done
    background=()
    debs_step "waited for the package checks and the tool's root"

    debs_start_x
    debs_run_from_menu "$work/bundled.rgb" first
    cmp -s "$copy" "$bundled" ||
        debs_fail "the first run left no copy of the bundled picture in ~/.local/share/ripple"
    debs_step "first run from the menu"

    # A picture the user put in place of the copy is the one shown, and is left as it was.
    cp "$work/other.raw" "$copy"
    debs_run_from_menu "$work/other.rgb" second
    cmp -s "$copy" "$work/other.raw" || debs_fail "the second run overwrote the kept picture"
    debs_step "second run, on the kept picture"

    # Opened with an image, as the menu's "open with" does: the package's image module
    # converts it, as ripple-tool import does.
    cp "$bundled" "$copy"
    cp "$tool_root/tmp/other.png" "$demo_root/tmp/other.png"
    debs_run_from_menu "$work/other.rgb" image /tmp/other.png
    debs_step "third run, on an image"
    echo "debs check: $((SECONDS - started)) s in all"
)

debs_fail() {
    echo "check_debs: $*" >&2
    exit 1
}

debs_step() {
    echo "debs check: $1: $((SECONDS - step_started)) s"
    step_started=$SECONDS
}

debs_check_cleanup() {
    local job
    for job in "${background[@]}"; do
        kill "$job" 2>/dev/null || true
    done
    [ -z "$demo_pid" ] || kill "$demo_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    [ -z "$cache_temporary" ] || rm -f "$cache_temporary"
    # Nothing is mounted in the roots (the X server is reached through its abstract socket),
    # so removing them cannot reach outside.
    rm -rf "$work"
}

# lintian, pedantic, on both packages; the desktop entry and the AppStream data as installed.
debs_lint() {
    local log=$work/lint.log files=$work/files
    if ! lintian --pedantic --fail-on error,warning,info,pedantic "$demo_deb" "$tool_deb" \
        >"$log" 2>&1; then
        grep -v 'running with root privileges' "$log" >&2
        debs_fail "lintian found the problems above"
    fi
    dpkg-deb -x "$demo_deb" "$files"
    desktop-file-validate "$files/usr/share/applications/io.github.ripple_demo.Ripple.desktop" \
        >"$log" 2>&1 || { cat "$log" >&2; debs_fail "desktop-file-validate found the problems above"; }
    appstreamcli validate --no-net \
        "$files/usr/share/metainfo/io.github.ripple_demo.Ripple.metainfo.xml" >"$log" 2>&1 ||
        { cat "$log" >&2; debs_fail "appstreamcli validate found the problems above"; }
    debs_step "lintian, desktop-file-validate, appstreamcli validate"
}

# ripple-tool alone in a clean root: its dependencies, its help, and with it the frames the
# demo must show, of the bundled picture and of another one that it imports.
debs_check_tool() {
    debs_clean_root "$tool_root"
    debs_install "$tool_root" "$tool_deb"
    debs_step "ripple-tool installed in a clean root"
    debs_in_root "$tool_root" runuser -u player -- ripple-tool --help >"$work/help" ||
        debs_fail "ripple-tool --help failed in the clean root"
    grep -q '^usage: ripple-tool' "$work/help" || debs_fail "ripple-tool --help printed no usage"

    dpkg-deb --fsys-tarfile "$demo_deb" | tar -xO ./usr/share/games/ripple/piccy.raw \
        >"$work/bundled.raw" || debs_fail "no bundled picture in ${demo_deb##*/}"
    convert -size 320x200 gradient:navy-orange "$tool_root/tmp/other.png"
    debs_in_root "$tool_root" runuser -u player -- ripple-tool import /tmp/other.png \
        -o /tmp/other.raw >/dev/null || debs_fail "ripple-tool import failed in the clean root"
    cp "$tool_root/tmp/other.raw" "$work/other.raw"
    debs_reference_frames "$work/bundled.raw" "$work/bundled.rgb"
    debs_reference_frames "$work/other.raw" "$work/other.rgb"
    debs_step "reference frames rendered"
}

debs_in_root() {
    local dir=$1
    shift
    chroot "$dir" /usr/bin/env -i HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:/usr/games "$@"
}

# debootstrap's minimal Debian, as a tarball in the cache.
debs_make_root_tarball() {
    local fresh=$work/debootstrap
    if ! debootstrap --variant=minbase "$debs_suite" "$fresh" "$debs_mirror" \
        >"$work/debootstrap.log" 2>&1; then
        tail -n 20 "$work/debootstrap.log" >&2
        debs_fail "debootstrap failed (log above)"
    fi
    rm -f "$fresh"/var/cache/apt/archives/*.deb
    mkdir -p "$debs_cache"
    cache_temporary=$root_tarball.tmp.$BASHPID
    tar -C "$fresh" --numeric-owner -czf "$cache_temporary" .
    mv "$cache_temporary" "$root_tarball"
    cache_temporary=''
    rm -rf "$fresh"
    debs_step "debootstrap, cached in $root_tarball"
}

# A fresh minimal Debian in $1 with a normal user.
debs_clean_root() {
    local dir=$1
    mkdir "$dir"
    tar -C "$dir" --numeric-owner -xpzf "$root_tarball"
    # The archive as an installed system has it, updates and security fixes included.
    cat >"$dir/etc/apt/sources.list" <<EOF
deb $debs_mirror $debs_suite main
deb $debs_mirror $debs_suite-updates main
deb http://deb.debian.org/debian-security $debs_suite-security main
EOF
    debs_in_root "$dir" useradd --create-home --shell /bin/bash player
}

# apt-get install of the package file $2 in root $1, its dependencies from the archive.
debs_install() {
    local dir=$1 deb=$2 archives=$debs_cache/debian-$debs_suite-archives log=$1.apt.log file
    mkdir -p "$archives"
    find "$archives" -name '*.deb' -exec cp -t "$dir/var/cache/apt/archives" {} +
    cp "$deb" "$dir/tmp/"
    if ! debs_in_root "$dir" apt-get update -q >"$log" 2>&1 ||
        ! debs_in_root "$dir" apt-get install -y -q "/tmp/${deb##*/}" >>"$log" 2>&1; then
        tail -n 20 "$log" >&2
        debs_fail "apt-get install ./${deb##*/} failed in the clean root (log above)"
    fi
    for file in "$dir"/var/cache/apt/archives/*.deb; do
        [ -e "$archives/${file##*/}" ] && continue
        cp "$file" "$archives/${file##*/}.tmp.$BASHPID"
        mv "$archives/${file##*/}.tmp.$BASHPID" "$archives/${file##*/}"
    done
}

# Every phase's frame, as RGB, that the installed ripple-tool renders for picture $1 with the
# pointer where the demo starts the rings: the middle of the screen.
debs_reference_frames() {
    local picture=$1 out=$2
    cp "$picture" "$tool_root/tmp/reference.raw"
    rm -rf "$tool_root/tmp/frames"
    mkdir -m 777 "$tool_root/tmp/frames"
    debs_in_root "$tool_root" runuser -u player -- ripple-tool render --picture /tmp/reference.raw \
        --mouse 320,100 --frames 256 --png /tmp/frames >/dev/null || debs_fail "ripple-tool render failed"
    convert "$tool_root"/tmp/frames/frame-*.png -depth 8 "rgb:$out"
}

# An X server of 1000 x 600 with a cookie, which the user in the root gets as ~/.Xauthority:
# the demo covers it with the 320 x 200 screen as 800 x 600 at x = 100.
debs_start_x() {
    local number
    export XAUTHORITY=$work/Xauthority
    for number in $(seq 90 130); do
        [ -e "/tmp/.X$number-lock" ] && continue
        rm -f "$XAUTHORITY"
        (umask 077 && : >"$XAUTHORITY")
        xauth -q add ":$number" . "$(mcookie)"
        Xvfb ":$number" -auth "$XAUTHORITY" -nolisten tcp -noreset -screen 0 1000x600x24 \
            >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        export DISPLAY=:$number
        for _ in $(seq 50); do
            xdotool getmouselocation >/dev/null 2>&1 && break
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$xvfb_pid" 2>/dev/null && xdotool getmouselocation >/dev/null 2>&1; then
            install -o "$(debs_player_id -u)" -g "$(debs_player_id -g)" -m 600 "$XAUTHORITY" \
                "$demo_root/home/player/.Xauthority"
            return 0
        fi
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=''
    done
    debs_fail "Xvfb did not start (log: $(tail -n 1 "$work/xvfb.log"))"
}

debs_player_id() {
    debs_in_root "$demo_root" id "$1" player
}

# Runs the desktop entry's command as the user, with the files after $2, waits for one of the
# frames in file $1 on the screen, ends the run with Esc and expects status 0.
debs_run_from_menu() {
    local frames=$1 run=$2 out=$work/demo-$2.out deadline status=0
    debs_in_root "$demo_root" runuser -u player -- /usr/bin/env -i HOME=/home/player \
        USER=player LOGNAME=player DISPLAY="$DISPLAY" PATH=/usr/local/bin:/usr/bin:/bin:/usr/games \
        "${command[@]}" "${@:3}" >"$out" 2>&1 &
    demo_pid=$!
    deadline=$((SECONDS + 10))
    until xdotool search --name '^ripple$' >/dev/null 2>&1; do
        kill -0 "$demo_pid" 2>/dev/null ||
            debs_fail "$run run ended before its window opened: $(head -n 1 "$out")"
        [ $SECONDS -lt $deadline ] || debs_fail "$run run: no window in 10 s"
        sleep 0.1
    done
    deadline=$((SECONDS + 5))
    until debs_screen_shows "$frames"; do
        [ $SECONDS -lt $deadline ] ||
            debs_fail "$run run: the screen never showed a frame of its picture ($(head -n 2 "$out"))"
    done
    # Held for a pass of the frame loop to see it, as a person's tap is.
    xdotool keydown Escape
    sleep 0.1
    xdotool keyup Escape
    deadline=$((SECONDS + 5))
    while kill -0 "$demo_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
        sleep 0.1
    done
    kill -0 "$demo_pid" 2>/dev/null && debs_fail "$run run: still running 5 s after Esc"
    wait "$demo_pid" || status=$?
    demo_pid=''
    [ $status -eq 0 ] || debs_fail "$run run ended with status $status after Esc: $(head -n 1 "$out")"
}

# Whether a screenshot, sampled at the centre of each of the 320 x 200 screen's pixels, is one
# of the frames in file $1 (RGB, 192,000 bytes each).
debs_screen_shows() {
    local shot=$work/shot.rgb frame_bytes=192000 frame count
    import -window root -depth 8 ppm:- |
        convert ppm:- -crop 800x600+100+0 +repage -sample '320x200!' -depth 8 "rgb:$shot"
    count=$(($(stat -c %s "$1") / frame_bytes))
    for ((frame = 0; frame < count; frame++)); do
        cmp -s -i "0:$((frame * frame_bytes))" -n $frame_bytes "$shot" "$1" && return 0
    done
    return 1
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    root=$(cd "$(dirname "$0")/.." && pwd)
    source "$root/scripts/lib.sh"
    release_script_main release_debs check_debs scripts/release-debs.sh "$@"
fi
