#!/usr/bin/env bash
# bench/dos-cycles.sh [--quick] [--cycles N]
#
# DOSBox cycles per frame of the DOS build's loops (RIPREC.EXE) beside those of the plain loops
# as the DOS build compiles them (RIPPLAIN.EXE, the baseline), in one run, at the fixed speed
# that ./run dos and the tests use (dos_cycles in scripts/dos.sh; --cycles N picks another).
#
# Each program runs FRAMES frames (default 350; --quick 20) of a moving mouse path in DOSBox
# (dynamic core) under Xvfb and prints its own timing from the PIT: a frame's work (from the
# end of one wait for the retrace to the start of the next, less the writing of the frame) and
# the time from the first retrace to the last. DOSBox runs the set number of cycles per
# emulated millisecond, so cycles = PIT ticks x cycles per ms / 1193.182: exact to a tick,
# 1/1193 ms (84 cycles at 100,000 cycles per ms), whatever the speed of this machine. Its
# dynamic core counts one cycle per instruction.
#
# Without --quick, each program also runs at 2 frames, and the difference of the two runs'
# wall-clock times gives the frame rate this machine really shows (about 1 % exact).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
source scripts/dos.sh

usage() {
    echo "usage: bench/dos-cycles.sh [--quick] [--cycles N]" >&2
    exit 2
}
quick=false
while [ $# -gt 0 ]; do
    case $1 in
    --quick) quick=true ;;
    --cycles)
        [[ ${2:-} =~ ^[1-9][0-9]{0,6}$ ]] || usage
        dos_cycles=$2
        shift
        ;;
    *) usage ;;
    esac
    shift
done
frames=${FRAMES:-350}
if $quick; then frames=20; fi
if ! [[ $frames =~ ^[1-9][0-9]{0,3}$ ]] || [ "$frames" -lt 3 ] || [ "$frames" -gt 2000 ]; then
    echo "dos-cycles: FRAMES must be 3 to 2000" >&2
    exit 2
fi

need_packages "${build_packages[@]}" "${dos_packages[@]}" xvfb
build_dos >/dev/null

work=$(mktemp -d /tmp/ripple-dos-cycles.XXXXXX)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
start_xvfb "$work" || { echo "dos-cycles: no virtual display" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy HOME=$work # DOSBox keeps its own configuration under $HOME

path="0,0 80,25 160,50 240,75 320,100 400,125 480,150 560,175 639,199 320,100"

# Runs PROGRAM ($1) for $2 frames in a DOSBox of its own; prints its timing line, then the
# wall-clock seconds the DOSBox ran.
run_program() {
    local program=$1 count=$2 dir started ended
    dir=$work/$program-$count
    mkdir "$dir"
    cp "build-dos/$program.EXE" "$dir/"
    cp assets/piccy.raw "$dir/"
    printf '@ECHO OFF\r\n%s %s %s >OUT.TXT\r\n' "$program" "$count" "$path" >"$dir/RUN.BAT"
    write_dosbox_config "$dir/dosbox.conf" false "mount c \"$dir\"" "c:" "call RUN.BAT"
    started=$(date +%s.%N)
    timeout -s KILL 300 dosbox -conf "$dir/dosbox.conf" >"$dir/dosbox.log" 2>&1 ||
        { cat "$dir/dosbox.log" >&2; echo "dos-cycles: $program did not end" >&2; return 1; }
    ended=$(date +%s.%N)
    local timing
    timing=$(sed -n 's/.*frames=\([0-9]*\) work=\([0-9]*\) most=\([0-9]*\) span=\([0-9]*\).*/\1 \2 \3 \4/p' "$dir/OUT.TXT")
    [ -n "$timing" ] || { echo "dos-cycles: $program printed no timing: $(cat "$dir/OUT.TXT")" >&2; return 1; }
    echo "$timing $(awk -v a="$started" -v b="$ended" 'BEGIN { print b - a }')"
}

# Per program: frames work most span seconds [short-run seconds].
measure() {
    local program=$1 long short
    long=$(run_program "$program" "$frames") || return 1
    if $quick; then
        echo "$long"
    else
        short=$(run_program "$program" 2) || return 1
        echo "$long ${short##* }"
    fi
}
plain=$(measure RIPPLAIN)
dos=$(measure RIPREC)

# The known machines' speeds: DOSBox-X's own estimates of what each equals in DOSBox cycles
# per ms (its "Emulate CPU speed" presets). Estimates differ between sources by a quarter.
machines="386DX-33:6075 486DX-33:12010 486DX2-66:23880 486DX4-100:33445 Pentium-90:48087
Pentium-133:71240 Pentium-MMX-200:114657"

awk -v cycles="$dos_cycles" -v frames="$frames" -v quick="$quick" -v machines="$machines" \
    -v plain="$plain" -v dos="$dos" '
function field(s, i,   f) { split(s, f, " "); return f[i] }
function row(label, format, a, b, ratio) {
    printf "%-34s %12s %12s", label, sprintf(format, a), sprintf(format, b)
    if (ratio) printf " %9.3f", b / a
    printf "\n"
}
BEGIN {
    ticks_per_ms = 1193.182
    retrace_ms = 1000 / 70.0863 # the VGA 320 x 200 rate: 25.175 MHz / (800 x 449)
    for (i = 1; i <= 2; i++) {
        s = i == 1 ? plain : dos
        n = field(s, 1)
        mean[i] = field(s, 2) / n * cycles / ticks_per_ms
        most[i] = field(s, 3) * cycles / ticks_per_ms
        per_retrace[i] = n / (field(s, 4) / ticks_per_ms / retrace_ms)
        emulated_rate[i] = n / (field(s, 4) / ticks_per_ms / 1000)
        if (quick != "true")
            wall_rate[i] = (frames - 2) / (field(s, 5) - field(s, 6))
        need[i] = most[i] / retrace_ms
    }
    printf "DOSBox cycles per frame: plain loops (RIPPLAIN.EXE) and the DOS build'\''s (RIPREC.EXE)\n"
    printf "at cycles=fixed %d, %d frames of a moving mouse path\n\n", cycles, frames
    printf "%-34s %12s %12s %9s\n", "", "plain", "DOS", "DOS/plain"
    row("cycles per frame, mean", "%.0f", mean[1], mean[2], 1)
    row("cycles per frame, most", "%.0f", most[1], most[2], 1)
    row("frames per retrace", "%.3f", per_retrace[1], per_retrace[2], 0)
    row("frames per second, emulated", "%.2f", emulated_rate[1], emulated_rate[2], 0)
    if (quick != "true")
        row("frames per second, wall clock", "%.1f", wall_rate[1], wall_rate[2], 0)
    row("cycles per ms for 70 frames/s", "%.0f", need[1], need[2], 1)
    printf "\nframes per second on known machines (estimated: DOSBox-X'\''s cycles per ms for each)\n"
    count = split(machines, list, "[ \n]+")
    for (k = 1; k <= count; k++) {
        split(list[k], m, ":")
        for (i = 1; i <= 2; i++) {
            retraces = most[i] / (m[2] * retrace_ms)
            whole = int(retraces) == retraces ? retraces : int(retraces) + 1
            rate[i] = 70.0863 / whole
        }
        row(sprintf("%s (%d)", m[1], m[2]), "%.1f", rate[1], rate[2], 0)
    }
    printf "\nsummary: plain_cycles=%.0f dos_cycles=%.0f ratio=%.3f dos_frames_per_retrace=%.3f\n",
        mean[1], mean[2], mean[2] / mean[1], per_retrace[2]
}'
