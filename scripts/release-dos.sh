#!/usr/bin/env bash
# The DOS bundle: ripple-VERSION-dos.zip holding RIPPLE.EXE, PICCY.RAW and README.TXT, and its
# check in DOSBox, unzipped and started as its user starts it.
#   release_dos OUT           builds build-dos/ and writes OUT/ripple-VERSION-dos.zip
#   check_dos_release DIST    checks DIST/ripple-VERSION-dos.zip
# Sourced by scripts/release.sh and scripts/test-release.sh; run on its own it takes
# "release OUT" or "check DIST".
set -euo pipefail
root=${root:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
source "$root/scripts/lib.sh"
source "$root/scripts/dos.sh"

# The files of the bundle, in the order unzip lists a zip made by make_zip.
dos_bundle_files="PICCY.RAW README.TXT RIPPLE.EXE"

# The bundle's README for version $1 as kept in the repository: UTF-8, LF line ends.
dos_readme_source() {
    sed "s/@VERSION@/$1/" "$root/machine/dos/README.TXT"
}

# Whether the README.TXT $1 is the one of version $2 in CP437 with CRLF line ends and lines
# under 80 columns; if not, prints why.
check_dos_readme() {
    local file=$1 version=$2
    if ! crlf_lines "$file"; then
        echo "README.TXT: not every line ends with CR LF"
        return 1
    fi
    # Read back as CP437, it must be the source: every character came out as its CP437 byte.
    if ! cmp -s <(iconv -f CP437 -t UTF-8 "$file" | sed 's/\r$//') <(dos_readme_source "$version"); then
        echo "README.TXT: read as CP437, it differs from machine/dos/README.TXT"
        return 1
    fi
    if ! perl -ne 'exit 1 if length($_) > 81' "$file"; then
        echo "README.TXT: a line is 80 columns or wider"
        return 1
    fi
}

# Builds the DOS program and writes $1/ripple-VERSION-dos.zip.
release_dos() {
    local out=$1
    (
        version=$(ripple_version)
        work=$(mktemp -d "${TMPDIR:-/tmp}/ripple-dos-release.XXXXXX")
        trap 'rm -rf "$work"' EXIT
        trap 'exit 1' INT TERM HUP
        if ! (cd "$root" && build_dos) >"$work/build.log" 2>&1; then
            cat "$work/build.log" >&2
            echo "release_dos: the DOS build failed" >&2
            exit 1
        fi
        stage=$work/bundle
        mkdir "$stage"
        # Mode 644 whatever the umask: the zip keeps it, and unzip gives it back.
        install -m 644 "$root/build-dos/RIPPLE.EXE" "$stage/RIPPLE.EXE"
        install -m 644 "$root/assets/piccy.raw" "$stage/PICCY.RAW"
        if ! dos_readme_source "$version" | iconv -f UTF-8 -t CP437 | sed 's/$/\r/' >"$stage/README.TXT"; then
            echo "release_dos: machine/dos/README.TXT has a character that CP437 lacks" >&2
            exit 1
        fi
        why=$(check_dos_readme "$stage/README.TXT" "$version") || { echo "release_dos: $why" >&2; exit 1; }
        chmod 644 "$stage/README.TXT"
        mkdir -p "$out"
        make_zip "$out/ripple-$version-dos.zip" "$stage"
    )
}

# The start-up messages RIPPLE.EXE $1 holds, one a line: the text before a line end that is
# followed by the string's end (NUL for C strings, "$" for the DOS print function).
dos_program_messages() {
    perl -0777 -ne 'print "$1\n" while /([ -~]{8,}?)\r?\n(?:\0|\$)/g' "$1"
}

# The colours of the picture file $1, "r,g,b" one a line, as DOSBox shows its 6-bit levels.
picture_palette() {
    perl -e 'open my $f, "<:raw", $ARGV[0] or die "$ARGV[0]: $!\n"; seek $f, 64000, 0;
             read($f, my $p, 768) == 768 or die "$ARGV[0]: no palette\n";
             my @v = map { ($_ << 2) | ($_ >> 4) } unpack "C*", $p;
             print join(",", @v[3 * $_ .. 3 * $_ + 2]), "\n" for 0 .. 255' "$1"
}

# Whether the screenshot $1 shows the picture in its own palette (the file $palette): at least
# a screen's worth of pixels (64,000) in its colours, and 200 of its 256 colours on screen.
# The standard palette and the DOS prompt have very few of them.
picture_colours_shown() {
    read -r palette_pixels palette_colours < <(convert "$1" -format %c histogram:info:- |
        sed -n 's/^ *\([0-9]*\): *( *\([0-9]*\), *\([0-9]*\), *\([0-9]*\)).*/\1 \2,\3,\4/p' |
        awk 'NR == FNR { in_palette[$1] = 1; next }
             $2 in in_palette { pixels += $1; colours++ }
             END { print pixels + 0, colours + 0 }' "$palette" -)
    [ "$palette_pixels" -ge 64000 ] && [ "$palette_colours" -ge 200 ]
}

# Checks $1/ripple-VERSION-dos.zip; exits non-zero with one line saying why on failure.
check_dos_release() {
    local dist=$1
    (
        refuse() {
            echo "check_dos_release: $*" >&2
            exit 1
        }
        zip=$dist/ripple-$(ripple_version)-dos.zip
        [ -f "$zip" ] || refuse "$zip is missing"
        need_packages unzip dosbox xvfb xdotool imagemagick perl
        work=$(mktemp -d "${TMPDIR:-/tmp}/ripple-dos-check.XXXXXX")
        xvfb_pid=
        dosbox_pid=
        cleanup() {
            # DOSBox does not always heed SIGTERM while the emulated program runs.
            [ -z "$dosbox_pid" ] || kill -KILL "$dosbox_pid" 2>/dev/null
            [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
            rm -rf "$work"
        }
        trap cleanup EXIT
        trap 'exit 1' INT TERM HUP

        names=$(unzip -Z1 "$zip" | LC_ALL=C sort | paste -s -d ' ') || refuse "$zip: not a zip"
        [ "$names" = "$dos_bundle_files" ] || refuse "$zip holds '$names', not '$dos_bundle_files'"
        bundle=$work/RIPPLE
        unzip -q "$zip" -d "$bundle" || refuse "$zip does not unzip"
        # The program opens PICCY.RAW for writing too; unzip gives back the mode the zip holds.
        [ "$(($(stat -c %#a "$bundle/PICCY.RAW") & 0200))" != 0 ] || refuse "PICCY.RAW unzips read-only"
        why=$(check_dos_readme "$bundle/README.TXT" "$(ripple_version)") || refuse "$why"
        messages=$(dos_program_messages "$bundle/RIPPLE.EXE")
        [ -n "$messages" ] || refuse "no start-up messages found in RIPPLE.EXE"
        readme_words=$(tr -s ' \r\n' ' ' <"$bundle/README.TXT")
        while read -r message; do
            [[ $readme_words == *"$message"* ]] || refuse "README.TXT does not quote \"$message\""
        done <<<"$messages"

        # The user's session: the unzipped folder as C:, "C:", "RIPPLE". Drive D: holds what
        # the check itself needs, so that nothing is added to the user's folder.
        mkdir "$work/D"
        write_errorlevel_batch "$work/D"
        write_dosbox_config "$work/dosbox.conf" false "mount c \"$bundle\"" \
            "mount d \"$work/D\"" "c:" "RIPPLE >D:\\OUT.TXT" "d:" "CALL EL.BAT RUN"
        palette=$work/palette.txt
        picture_palette "$bundle/PICCY.RAW" >"$palette" || refuse "PICCY.RAW has no palette"
        start_xvfb "$work" >&2 || refuse "no virtual display"
        export SDL_AUDIODRIVER=dummy HOME=$work # DOSBox keeps its configuration under $HOME
        dosbox -conf "$work/dosbox.conf" >"$work/dosbox.log" 2>&1 &
        dosbox_pid=$!
        if ! wait_for_screen "$work/shot.png" picture_colours_shown; then
            refuse "RIPPLE did not show PICCY.RAW in its colours (last screenshot:" \
                "${palette_pixels:-0} pixels in ${palette_colours:-0} of them;" \
                "output '$(cat "$work/D/OUT.TXT" 2>/dev/null)')"
        fi
        screen_changes "$work/shot.png" "$work/later.png" || refuse "RIPPLE's rings do not move"
        end_dosbox_with_escape "$dosbox_pid" || refuse "RIPPLE did not end on Esc"
        dosbox_pid=
        level=$(errorlevel "$work/D/ELRUN.TXT")
        if [ "$level" != 0 ] || [ -s "$work/D/OUT.TXT" ]; then
            refuse "RIPPLE after Esc: errorlevel '$level', output '$(cat "$work/D/OUT.TXT")'"
        fi
    )
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    release_script_main release_dos check_dos_release scripts/release-dos.sh "$@"
fi
