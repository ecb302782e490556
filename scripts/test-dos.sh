#!/usr/bin/env bash
# The DOS programs on an emulated PC (DOSBox under a virtual X server):
# - RIPREC.EXE's frames equal ripple-tool render's, byte for byte, for several mouse paths,
#   and its wave table equals the desktop build's;
# - the start-up failures print their message and end with errorlevel 10;
# - RIPPLE.EXE shows the picture in its own colours and ends when Esc is held;
# - bench/dos-cycles.sh --quick runs and prints its figures (it checks no figure).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
source scripts/dos.sh

need_packages "${build_packages[@]}" "${dos_packages[@]}" xvfb xdotool imagemagick perl
build_host >/dev/null
build_dos >/dev/null

work=$(mktemp -d /tmp/ripple-dos-test.XXXXXX)
xvfb_pid=
dosbox_pid=
cleanup() {
    # DOSBox does not always heed SIGTERM while the emulated program runs.
    [ -n "$dosbox_pid" ] && kill -KILL "$dosbox_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "${RIPPLE_KEEP_DOS_TEST:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

start_xvfb "$work" || { echo "FAIL: no virtual display" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy
export HOME=$work # DOSBox keeps its own configuration under $HOME

# Writes the DOSBox configuration that runs $2.BAT on drive C: at $1.
write_config() {
    write_dosbox_config "$work/dosbox-$2.conf" false "mount c \"$1\"" "c:" "call $2.BAT"
}

# Deterministic noise: a linear congruential generator, one byte per step.
noise_picture() {
    perl -e '$s = 12345; for (1 .. 64768) { $s = ($s * 1103515245 + 12345) % 2**31;
             print chr(($s >> 16) & 255) }' >"$1"
}

# --- Recorded runs -------------------------------------------------------------------------
rec=$work/rec
mkdir -p "$rec/NOPIC"
cp build-dos/RIPREC.EXE build-dos/RIPPLE.EXE "$rec/"
noise_picture "$rec/piccy.raw"
write_errorlevel_batch "$rec"

# Command tails RIPREC refuses: nothing, no position, N or a coordinate out of range, a
# position that is not X,Y.
bad_tails=("" "2" "70000 0,0" "2 320;100" "2 320,65536" "2 1,2,3" "x 0,0")
paths=(
    "centre|3 320,100"
    "corners|4 0,0 639,0 0,199 639,199"
    "off-screen|3 65535,65535 1000,300 320,65000"
    "moving|8 0,0 80,25 160,50 240,75 320,100 400,125 480,150 560,175"
)
{
    echo "@ECHO OFF"
    i=0
    for entry in "${paths[@]}"; do
        i=$((i + 1))
        echo "RIPREC ${entry#*|} >OUT$i.TXT"
        echo "CALL EL.BAT $i"
        echo "IF EXIST FRAMES.BIN REN FRAMES.BIN FRAMES$i.BIN"
        echo "IF EXIST WAVE.BIN REN WAVE.BIN WAVE$i.BIN"
    done
    i=0
    for tail in "${bad_tails[@]}"; do
        i=$((i + 1))
        echo "RIPREC $tail >OUTARGS$i.TXT"
        echo "CALL EL.BAT ARGS$i"
    done
    # Too little memory for both blocks: LOADFIX holds most of the conventional memory.
    echo "LOADFIX -560 >NUL"
    echo "RIPPLE >OUTMEM.TXT"
    echo "CALL EL.BAT MEM"
    echo "LOADFIX -F >NUL"
    echo "CD NOPIC"
    echo "C:\\RIPPLE >..\\OUTPIC.TXT"
    echo "CALL ..\\EL.BAT PIC"
    echo "C:\\RIPREC 1 0,0 >..\\OUTRPIC.TXT"
    echo "CALL ..\\EL.BAT RPIC"
    echo "CD .."
} >"$rec/REC.BAT"
# The NOPIC runs write their errorlevel files inside NOPIC.
write_config "$rec" REC

started=$(date +%s)
timeout -s KILL 90 dosbox -conf "$work/dosbox-REC.conf" >"$work/dosbox-rec.log" 2>&1 ||
    { cat "$work/dosbox-rec.log" >&2; fail "DOSBox (recorded runs) did not end by itself"; }
echo "recorded runs in DOSBox: $(($(date +%s) - started)) s"

build/tests/print-wave-table >"$work/host-wave.bin"

i=0
for entry in "${paths[@]}"; do
    i=$((i + 1))
    name=${entry%%|*}
    read -r -a words <<<"${entry#*|}"
    tool_args=(--frames "${words[0]}")
    for at in "${words[@]:1}"; do tool_args+=(--mouse "$at"); done
    build/ripple-tool render --picture "$rec/piccy.raw" "${tool_args[@]}" --raw "$work/host-$i.raw"
    level=$(errorlevel "$rec/EL$i.TXT")
    if [ "$level" != 0 ]; then
        fail "RIPREC ($name) ended with errorlevel '$level': $(cat "$rec/OUT$i.TXT" 2>/dev/null)"
    elif ! difference=$(cmp "$work/host-$i.raw" "$rec/FRAMES$i.BIN" 2>&1); then
        byte=$(sed -n 's/.*byte \([0-9]*\).*/\1/p' <<<"$difference")
        if [ -n "$byte" ]; then
            offset=$((byte - 1))
            fail "$name: frame $((offset / 64000)) differs first at row $((offset % 64000 / 320)), column $((offset % 320))"
        else
            fail "$name: $difference"
        fi
    else
        pass "$name: ${words[0]} frames equal ripple-tool render's"
    fi
    if cmp -s "$work/host-wave.bin" "$rec/WAVE$i.BIN"; then
        [ "$i" = 1 ] && pass "RIPREC's wave table equals the desktop build's"
    else
        fail "$name: the wave table differs from the desktop build's"
    fi
done

i=0
for tail in "${bad_tails[@]}"; do
    i=$((i + 1))
    level=$(errorlevel "$rec/ELARGS$i.TXT")
    if [ "$level" != 2 ] || ! grep -q "usage: RIPREC N X,Y" "$rec/OUTARGS$i.TXT"; then
        fail "RIPREC '$tail': errorlevel '$level', output '$(cat "$rec/OUTARGS$i.TXT" 2>/dev/null)'"
    fi
done
if ls "$rec" | grep -qi '^frames\.\(bin\|\$\$\$\)$'; then
    fail "a refused RIPREC run left a frames file behind"
else
    pass "RIPREC refuses ${#bad_tails[@]} bad command tails with the usage and errorlevel 2"
fi

expect_start_failure() { # $1 what, $2 output file, $3 errorlevel file, $4 message
    local level
    level=$(errorlevel "$3")
    if [ "$level" = 10 ] && [ "$(od -An -c "$2")" = "$(printf '%s\n' "$4" | od -An -c)" ]; then
        pass "$1: \"$4\" and errorlevel 10"
    else
        fail "$1: errorlevel '$level', output: $(od -An -c "$2" 2>/dev/null | tr -s ' ')"
    fi
}
expect_start_failure "too little memory" "$rec/OUTMEM.TXT" "$rec/ELMEM.TXT" \
    "Not enough conventional memory."
expect_start_failure "no picture" "$rec/OUTPIC.TXT" "$rec/NOPIC/ELPIC.TXT" "pic-file not found."
expect_start_failure "RIPREC with no picture" "$rec/OUTRPIC.TXT" "$rec/NOPIC/ELRPIC.TXT" \
    "pic-file not found."
if ls "$rec/NOPIC" | grep -qi '^frames'; then
    fail "RIPREC left a frames file behind after failing to start"
fi

# --- The demo itself -----------------------------------------------------------------------
demo=$work/demo
mkdir -p "$demo"
cp build-dos/RIPPLE.EXE "$demo/"
write_errorlevel_batch "$demo"
# Left half palette index 7, right half 9, shown as magenta and cyan. The standard palette
# has grey and light blue there, so these colours appear only after the picture's palette
# has been uploaded.
perl -e 'for $y (0 .. 199) { for $x (0 .. 319) { print chr($x < 160 ? 7 : 9) } }
         @p = (0) x 768; @p[21 .. 23] = (63, 0, 63); @p[27 .. 29] = (0, 63, 63);
         print map chr, @p' >"$demo/piccy.raw"
printf '@ECHO OFF\r\nRIPPLE >OUT.TXT\r\nCALL EL.BAT DEMO\r\n' >"$demo/DEMO.BAT"
write_config "$demo" DEMO

colour_count() { # pixels of colour $2 ("r,g,b") in the PNG $1
    convert "$1" -format %c histogram:info:- | sed -n "s/^ *\([0-9]*\): ($2) .*/\1/p" | head -n 1
}
magenta_and_cyan_shown() {
    magenta=$(colour_count "$1" "255,0,255")
    cyan=$(colour_count "$1" "0,255,255")
    [ "${magenta:-0}" -gt 10000 ] && [ "${cyan:-0}" -gt 10000 ]
}

started=$(date +%s)
dosbox -conf "$work/dosbox-DEMO.conf" >"$work/dosbox-demo.log" 2>&1 &
dosbox_pid=$!
if wait_for_screen "$work/shot.png" magenta_and_cyan_shown; then
    pass "RIPPLE shows the picture in its palette ($magenta magenta, $cyan cyan pixels)"
    if screen_changes "$work/shot.png" "$work/later.png"; then
        pass "RIPPLE's rings move"
    else
        fail "RIPPLE's screen did not change in 0.3 s"
    fi
else
    fail "RIPPLE did not show the picture's colours (last screenshot: ${magenta:-0} magenta, ${cyan:-0} cyan pixels)"
fi

if end_dosbox_with_escape "$dosbox_pid"; then
    dosbox_pid=
    level=$(errorlevel "$demo/ELDEMO.TXT")
    if [ "$level" = 0 ] && [ ! -s "$demo/OUT.TXT" ]; then
        pass "RIPPLE ends on Esc with errorlevel 0"
    else
        fail "RIPPLE after Esc: errorlevel '$level', output '$(cat "$demo/OUT.TXT" 2>/dev/null)'"
    fi
else
    fail "RIPPLE did not end on Esc"
fi
echo "demo in DOSBox: $(($(date +%s) - started)) s"

# --- The cycles measurement ----------------------------------------------------------------
started=$(date +%s)
number='[0-9]+(\.[0-9]+)?'
if ! bench/dos-cycles.sh --quick >"$work/cycles.txt" 2>&1; then
    fail "bench/dos-cycles.sh --quick failed: $(tail -n 3 "$work/cycles.txt")"
elif ! grep -Eq "^summary: plain_cycles=$number dos_cycles=$number ratio=$number dos_frames_per_retrace=$number\$" "$work/cycles.txt"; then
    fail "bench/dos-cycles.sh --quick printed no summary: $(tail -n 3 "$work/cycles.txt")"
else
    pass "bench/dos-cycles.sh --quick runs: $(tail -n 1 "$work/cycles.txt")"
fi
echo "cycles measurement: $(($(date +%s) - started)) s"

if [ "$failures" -ne 0 ]; then
    echo "DOS tests: $failures failed" >&2
    exit 1
fi
echo "DOS tests passed"
