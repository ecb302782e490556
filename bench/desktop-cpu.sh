#!/usr/bin/env bash
# bench/desktop-cpu.sh [DEMO...]
#
# The desktop demo's CPU use beside the least any SDL2 program pays to show a 320 x 200
# picture full screen at 70 Hz. Under a fresh Xvfb screen of 1280 x 1024 it runs, one after
# another and for ROUNDS rounds: build/ripple-present-baseline with SDL's default renderer and
# with its software renderer, then each DEMO (default build/ripple) on assets/piccy.raw. Each
# runs for WARMUP + SECONDS; the CPU time of the whole process (all its threads) over the last
# SECONDS, per second of wall time, is printed as a percentage of one core.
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
baseline=$root/build/ripple-present-baseline
for program in "$baseline" "${demos[@]}"; do
    [ -x "$program" ] || { echo "desktop-cpu: $program is not built" >&2; exit 1; }
done

display=:$((50 + RANDOM % 400))
Xvfb "$display" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
export DISPLAY=$display SDL_VIDEODRIVER=x11

ticks=$(getconf CLK_TCK)
# CPU ticks (user + system, all threads) of a running process.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Runs one program in the background, measures it and ends it; prints its CPU percentage.
measure() {
    local dir=$1
    shift
    (cd "$dir" && exec "$@") >/dev/null 2>&1 &
    local pid=$!
    sleep "$warmup"
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "failed"
        return
    fi
    local t0 c0 t1 c1
    t0=$(date +%s.%N)
    c0=$(cpu_ticks "$pid")
    sleep "$seconds"
    c1=$(cpu_ticks "$pid")
    t1=$(date +%s.%N)
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v c="$((c1 - c0))" -v hz="$ticks" -v t0="$t0" -v t1="$t1" \
        'BEGIN { printf "%.1f", 100 * c / hz / (t1 - t0) }'
}

run_for=$((warmup + seconds + 5))
echo "screen $screen, ${seconds} s each after ${warmup} s, $rounds rounds; % of one core"
for round in $(seq "$rounds"); do
    line="round $round:"
    line+=" baseline-default=$(measure "$root" "$baseline" "$run_for")%"
    line+=" baseline-software=$(measure "$root" "$baseline" --software "$run_for")%"
    for demo in "${demos[@]}"; do
        line+=" $(basename "$(dirname "$demo")")/$(basename "$demo")=$(measure "$root/assets" "$demo")%"
    done
    echo "$line"
done
