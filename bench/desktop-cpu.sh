#!/usr/bin/env bash
# bench/desktop-cpu.sh [DEMO...]
#
# The desktop demo's CPU use and start-up beside the least any SDL2 program pays to show a
# 320 x 200 picture full screen at 70 Hz. Under a fresh Xvfb screen of 1280 x 1024 it runs,
# one after another and for ROUNDS rounds: build/ripple-present-baseline with SDL's default
# renderer, with its software renderer, and with its software renderer straight into the X
# server's pixels (SDL_FRAMEBUFFER_ACCELERATION=0, the floor of a renderer); with no picture
# at all, only the window's pixels of the demo's 4:3 area sent to the server, rewritten each
# frame (--surface: the least a demo drawing its own pixels pays) and left unchanged
# (--surface --unchanged: the server's copy alone); then each DEMO (default build/ripple) on
# assets/piccy.raw. Each runs for WARMUP + SECONDS. Printed per program:
#   own    its CPU time (all threads) over the last SECONDS, % of one core
#   X      the X server's CPU time over the same seconds, % of one core
#   total  the two together
#   first  ms from exec to its first frame (the demo's first effect frame: its third
#          present, after the cleared screen is shown twice), taken by
#          build/ripple-first-frame-probe.so
#   threads, rss, peak  its threads and resident set (MB) at the end, its peak resident set
# and, after the rounds, the medians.
# The baseline and the probe come from the first DEMO's build folder.
# Environment: SECONDS_EACH (default 10), WARMUP (2), ROUNDS (3), SCREEN (1280x1024x24).
set -euo pipefail
# The demos run in assets/, so their paths are made absolute first.
demos=()
for demo in "$@"; do
    demos+=("$(realpath "$demo")")
done
cd "$(dirname "$0")/.."
root=$PWD
seconds=${SECONDS_EACH:-10}
warmup=${WARMUP:-2}
rounds=${ROUNDS:-3}
screen=${SCREEN:-1280x1024x24}
[ ${#demos[@]} -eq 0 ] && demos=("$root/build/ripple")
build=$(dirname "${demos[0]}")
baseline=$build/ripple-present-baseline
probe=$build/ripple-first-frame-probe.so
for program in "$baseline" "${demos[@]}"; do
    [ -x "$program" ] || { echo "desktop-cpu: $program is not built" >&2; exit 1; }
done
[ -f "$probe" ] || { echo "desktop-cpu: $probe is not built" >&2; exit 1; }

work=$(mktemp -d)
xvfb=
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
display=:$((50 + RANDOM % 400))
Xvfb "$display" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
export DISPLAY=$display SDL_VIDEODRIVER=x11

ticks=$(getconf CLK_TCK)
# CPU ticks (user + system, all threads) of a running process.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# A field of /proc/PID/status, its number only (kB for sizes).
status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }

# Runs one program in the background, measures it and ends it; appends to $work/rows a line
# "NAME OWN X FIRST THREADS RSS PEAK" (percentages, ms, count, MB).
measure() {
    local name=$1 dir=$2 present=$3
    shift 3
    local stamp=$work/first
    rm -f "$stamp"
    local start
    start=$(date +%s.%N)
    (cd "$dir" && RIPPLE_PROBE_FILE=$stamp RIPPLE_PROBE_PRESENT=$present LD_PRELOAD=$probe \
        exec "$@") >/dev/null 2>&1 &
    local pid=$!
    sleep "$warmup"
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "$name failed" >>"$work/rows"
        wait "$pid" 2>/dev/null || true
        return
    fi
    local t0 c0 x0 t1 c1 x1 threads rss peak
    t0=$(date +%s.%N)
    c0=$(cpu_ticks "$pid")
    x0=$(cpu_ticks "$xvfb")
    sleep "$seconds"
    c1=$(cpu_ticks "$pid")
    x1=$(cpu_ticks "$xvfb")
    t1=$(date +%s.%N)
    threads=$(status_field "$pid" Threads)
    rss=$(status_field "$pid" VmRSS)
    peak=$(status_field "$pid" VmHWM)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    local first=-1
    [ -s "$stamp" ] && first=$(awk -v s="$start" '{ printf "%.0f", 1000 * ($1 - s) }' "$stamp")
    awk -v n="$name" -v c="$((c1 - c0))" -v x="$((x1 - x0))" -v hz="$ticks" -v t0="$t0" \
        -v t1="$t1" -v f="$first" -v th="$threads" -v r="$rss" -v p="$peak" 'BEGIN {
        w = t1 - t0
        printf "%s %.1f %.1f %s %s %.1f %.1f\n", n, 100 * c / hz / w, 100 * x / hz / w, f, th,
            r / 1024, p / 1024 }' >>"$work/rows"
}

row_format='%-28s %6s %6s %6s %7s %7s %6s %6s\n'
print_rows() {
    awk -v fmt="$row_format" '$2 == "failed" { printf "%-28s failed\n", $1; next }
        { printf fmt, $1, $2 "%", $3 "%", ($2 + $3) "%", $4 "ms", $5, $6, $7 }'
}

run_for=$((warmup + seconds + 5))
echo "screen $screen, ${seconds} s each after ${warmup} s, $rounds rounds; % of one core, MB"
for round in $(seq "$rounds"); do
    measure baseline-default "$root" 1 "$baseline" "$run_for"
    measure baseline-software "$root" 1 "$baseline" --software "$run_for"
    measure baseline-software-floor "$root" 1 env SDL_FRAMEBUFFER_ACCELERATION=0 \
        "$baseline" --software "$run_for"
    measure baseline-surface-area "$root" 2 "$baseline" --surface "$run_for"
    measure baseline-surface-unchanged "$root" 2 "$baseline" --surface --unchanged "$run_for"
    for demo in "${demos[@]}"; do
        measure "$(basename "$(dirname "$demo")")/$(basename "$demo")" "$root/assets" 3 "$demo"
    done
    echo "round $round:"
    # shellcheck disable=SC2059
    printf "$row_format" program own X total first threads rss peak
    tail -n $((5 + ${#demos[@]})) "$work/rows" | print_rows
done
echo "medians:"
# shellcheck disable=SC2059
printf "$row_format" program own X total first threads rss peak
# Each column's median per program, programs in the order they ran.
awk '$2 != "failed" {
        if (!($1 in count)) order[++programs] = $1
        k = ++count[$1]
        for (i = 2; i <= 7; i++) v[$1, i, k] = $i
    }
    function median(name, col,   n, i, j, a, t) {
        n = count[name]
        for (i = 1; i <= n; i++) a[i] = v[name, col, i]
        for (i = 2; i <= n; i++)
            for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
        return a[int((n + 1) / 2)]
    }
    END {
        for (p = 1; p <= programs; p++) {
            name = order[p]
            printf "%s %s %s %s %s %s %s\n", name, median(name, 2), median(name, 3),
                median(name, 4), median(name, 5), median(name, 6), median(name, 7)
        }
    }' "$work/rows" | print_rows
