#!/usr/bin/env bash
# The Windows program: ripple-VERSION-win64.zip holding ripple.exe, piccy.raw and README.txt,
# and its check under wine, unzipped and run as its user runs it.
#   release_win64 OUT           builds build-win64/ and writes OUT/ripple-VERSION-win64.zip
#   check_win64_release DIST    checks DIST/ripple-VERSION-win64.zip
# Sourced by scripts/release.sh and scripts/test-release.sh; run on its own it takes
# "release OUT" or "check DIST".
set -euo pipefail
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
source "$root/scripts/lib.sh"
source "$root/scripts/mingw-sdl2.sh"

win64_bundle_files="README.txt piccy.raw ripple.exe" # as LC_ALL=C sort lists them
# What ripple.exe may import: DLLs that come with every Windows.
win64_system_dlls="ADVAPI32.dll GDI32.dll IMM32.dll KERNEL32.dll msvcrt.dll ole32.dll
    OLEAUT32.dll SETUPAPI.dll SHELL32.dll USER32.dll VERSION.dll WINMM.dll"
# The desktop tests that apply to Windows: the frames, Esc, the window's close, the message
# box, and no display. Signals, FIFOs and permission bits are POSIX's.
win64_desktop_tests="Desktop.ShowsTheScriptedMachinesFramesAroundThePointerAndEndsOnEsc"
win64_desktop_tests+=":Desktop.ClosingTheWindowEndsTheRunNormally"
win64_desktop_tests+=":Desktop.AFailedStartShowsItsMessageInABoxWhenAsked"
win64_desktop_tests+=":Desktop.AMessageBoxWithNoDisplayLeavesTheMessageAlone"
win64_desktop_tests+=":Desktop.NoDisplayIsOneLineOnStderrAndStatusTen"

# Configures and builds build-win64/ripple.exe against the cached static SDL2.
build_win64() {
    need_packages "${mingw_packages[@]}"
    RIPPLE_MINGW_SDL2=$(mingw_sdl2_prefix) || return 1
    export RIPPLE_MINGW_SDL2
    (cd "$root" && cmake --preset win64 >/dev/null && cmake --build --preset win64 -j "$(nproc)")
}

# README.txt of version $1: the text of machine/desktop/README-win64.txt and the MIT licence
# from LICENSE, with Windows line ends.
win64_readme() {
    {
        sed "s/@VERSION@/$1/" "$root/machine/desktop/README-win64.txt"
        sed '/^-----/,$d' "$root/LICENSE"
    } | sed 's/$/\r/'
}

# Builds the Windows program and writes $1/ripple-VERSION-win64.zip.
release_win64() {
    local out=$1
    (
        version=$(ripple_version)
        work=$(mktemp -d "${TMPDIR:-/tmp}/ripple-win64-release.XXXXXX")
        trap 'rm -rf "$work"' EXIT
        trap 'exit 1' INT TERM HUP
        if ! build_win64 >"$work/build.log" 2>&1; then
            cat "$work/build.log" >&2
            echo "release_win64: the Windows build failed" >&2
            exit 1
        fi
        stage=$work/bundle
        mkdir "$stage"
        install -m 755 "$root/build-win64/ripple.exe" "$stage/ripple.exe"
        install -m 644 "$root/assets/piccy.raw" "$stage/piccy.raw"
        win64_readme "$version" >"$stage/README.txt"
        chmod 644 "$stage/README.txt"
        mkdir -p "$out"
        make_zip "$out/ripple-$version-win64.zip" "$stage"
    )
}

# The wine prefix the checks run in, made once (about ten seconds) and kept in the cache.
# Without a window manager wine would wait two seconds for one whenever a window closes:
# its windows are told to manage themselves.
win64_wine_prefix() {
    local prefix
    prefix=${XDG_CACHE_HOME:-$HOME/.cache}/ripple/wine
    if [ ! -f "$prefix/.ripple-ready" ]; then
        rm -rf "$prefix"
        mkdir -p "$(dirname "$prefix")"
        (
            export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
            unset DISPLAY
            wineboot -i && wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f &&
                wineserver -w
        ) >/dev/null 2>&1 </dev/null || {
            echo "check_win64_release: wineboot could not make a wine prefix" >&2
            return 1
        }
        touch "$prefix/.ripple-ready"
    fi
    echo "$prefix"
}

# Checks $1/ripple-VERSION-win64.zip; exits non-zero with one line saying why on failure.
check_win64_release() {
    local dist=$1
    (
        refuse() {
            echo "check_win64_release: $*" >&2
            exit 1
        }
        version=$(ripple_version)
        zip=$dist/ripple-$version-win64.zip
        [ -f "$zip" ] || refuse "$zip is missing"
        need_packages unzip wine wine64 binutils-mingw-w64-x86-64 "${test_packages[@]}"
        work=$(mktemp -d "${TMPDIR:-/tmp}/ripple-win64-check.XXXXXX")
        xvfb_pid=
        cleanup() {
            [ -z "${WINEPREFIX:-}" ] || wineserver -k 2>/dev/null || true
            [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
            rm -rf "$work"
        }
        trap cleanup EXIT
        trap 'exit 1' INT TERM HUP

        names=$(unzip -Z1 "$zip" | LC_ALL=C sort | paste -s -d ' ') || refuse "$zip: not a zip"
        [ "$names" = "$win64_bundle_files" ] ||
            refuse "$zip holds '$names', not '$win64_bundle_files'"
        bundle=$work/ripple
        unzip -q "$zip" -d "$bundle" || refuse "$zip does not unzip"
        exe=$bundle/ripple.exe
        cmp -s "$bundle/piccy.raw" "$root/assets/piccy.raw" ||
            refuse "piccy.raw is not assets/piccy.raw"
        [ "$(($(stat -c %#a "$bundle/piccy.raw") & 0200))" != 0 ] ||
            refuse "piccy.raw unzips read-only"
        readme=$bundle/README.txt
        crlf_lines "$readme" ||
            refuse "README.txt: not every line ends with CR LF"
        head -n 1 "$readme" | grep -q "version $version"$'\r$' ||
            refuse "README.txt does not begin with version $version"
        grep -q '^MIT License'$'\r$' "$readme" || refuse "README.txt lacks the licence"
        headers=$(x86_64-w64-mingw32-objdump -p "$exe") || refuse "ripple.exe is not a PE program"
        grep -q '^Subsystem.*(Windows GUI)' <<<"$headers" || refuse "ripple.exe is not a GUI program"
        for dll in $(sed -n 's/^\tDLL Name: //p' <<<"$headers"); do
            [[ " ${win64_system_dlls//$'\n'/ } " == *" $dll "* ]] ||
                refuse "ripple.exe needs $dll, which Windows does not bring"
        done

        # The desktop tests, with ripple-tool and the helpers they run.
        (cd "$root" && need_packages "${build_packages[@]}" && cmake --preset default &&
            cmake --build --preset default --target ripple-desktop-tests) >"$work/build.log" 2>&1 ||
            refuse "building the desktop tests failed:" \
                "$(grep -m 1 -E 'error:|CMake Error' "$work/build.log")"
        export WINEPREFIX
        WINEPREFIX=$(win64_wine_prefix) || exit 1
        export WINEDEBUG=-all
        wineserver -p # stays up between the runs, which then start in a fraction of a second
        RIPPLE_DEMO_COMMAND="wine $exe" "$root/build/tests/ripple-desktop-tests" \
            --gtest_filter="$win64_desktop_tests" >"$work/tests.log" 2>&1 ||
            refuse "under wine: $(grep -m 1 -A 3 'Failure' "$work/tests.log" | paste -s -d ' ')"

        # As Explorer starts it: in its own folder, on the piccy.raw beside it. The screen is
        # the tests' size, which the wine server that stayed up takes the desktop to be.
        start_xvfb "$work" 1000x600x24 >&2 || refuse "no virtual display"
        (cd "$bundle" && exec wine ripple.exe) >"$work/out.txt" 2>"$work/err.txt" &
        demo=$!
        shown=
        for _ in $(seq 100); do
            shown=$(xwininfo -root -children 2>/dev/null |
                grep -o '"ripple": .* 1000x600+0+0' || true)
            [ -n "$shown" ] && break
            kill -0 "$demo" 2>/dev/null || break
            sleep 0.1
        done
        [ -n "$shown" ] || refuse "ripple.exe in its folder showed no full screen:" \
            "output '$(cat "$work/out.txt")', errors '$(head -c 300 "$work/err.txt")'"
        # Until the window has the keyboard a key goes nowhere: Esc is pressed again each
        # half second, for five seconds at most.
        for _ in $(seq 10); do
            xdotool keydown Escape sleep 0.1 keyup Escape sleep 0.4
            kill -0 "$demo" 2>/dev/null || break
        done
        kill -0 "$demo" 2>/dev/null && refuse "ripple.exe in its folder did not end on Esc"
        status=0
        wait "$demo" || status=$?
        [ "$status" = 0 ] && [ ! -s "$work/out.txt" ] ||
            refuse "ripple.exe in its folder, after Esc: status $status," \
                "output '$(cat "$work/out.txt")'"
    )
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    release_script_main release_win64 check_win64_release scripts/release-win64.sh "$@"
fi
