#!/usr/bin/env bash
# Peak resident memory and times of ripple-tool import for a 10000 x 10000 PNG beside a
# 1000 x 1000 one (GNU time's -v), and the CPU time over the wall time of each run.
# Usage: bench/import-memory.sh [RIPPLE_TOOL]   (default build/ripple-tool)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib.sh"
need_packages time python3

tool=$(realpath "${1:-$root/build/ripple-tool}")
work=$(mktemp -d "${TMPDIR:-/tmp}/ripple-import-memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

# An RGB PNG of W x H: colour ramps across and down with fine noise, so that the decoder
# works through real data (the file is about a tenth of the pixels' size).
make_png() {
    python3 - "$1" "$2" "$3" <<'PY'
import random, struct, sys, zlib
width, height, path = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
random.seed(1)
noise = bytes(random.randrange(16) for _ in range(width * 3 + 64))
ramp = bytes(x * 255 // (width - 1) if c != 2 else 96 for x in range(width) for c in range(3))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
packer = zlib.compressobj(6)
with open(path, "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n")
    out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
    idat = []
    for y in range(height):
        shift = y % 64
        green = y * 255 // (height - 1)
        row = bytearray(ramp)
        row[1::3] = bytes([green]) * width
        row = bytes(a ^ b for a, b in zip(row, noise[shift:shift + width * 3])) if y % 97 == 0 else bytes(row)
        idat.append(packer.compress(b"\x00" + row))
        if len(idat) > 256:
            out.write(chunk(b"IDAT", b"".join(idat)))
            idat = []
    idat.append(packer.flush())
    out.write(chunk(b"IDAT", b"".join(idat)))
    out.write(chunk(b"IEND", b""))
PY
}

measure() {
    local name=$1 log=$work/$1.time
    /usr/bin/time -v "$tool" import "$work/$name.png" -o "$work/$name.raw" 2>"$log" >/dev/null
    local rss wall user sys
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")
    user=$(sed -n 's/.*User time (seconds): //p' "$log")
    sys=$(sed -n 's/.*System time (seconds): //p' "$log")
    python3 - "$name" "$rss" "$wall" "$user" "$sys" "$(stat -c %s "$work/$name.png")" <<'PY'
import sys
name, rss, wall, user, sys_time, size = sys.argv[1:]
parts = [float(p) for p in wall.split(":")]
seconds = sum(p * 60 ** i for i, p in enumerate(reversed(parts)))
cpu = float(user) + float(sys_time)
print(f"{name:>12}: {int(size) / 1e6:6.1f} MB file, peak RSS {int(rss) / 1024:6.1f} MiB, "
      f"wall {seconds:5.2f} s, CPU {cpu:5.2f} s, CPU/wall {cpu / max(seconds, 0.01):4.2f}")
PY
    echo "$rss" >"$work/$name.rss"
}

make_png 1000 1000 "$work/1000x1000.png"
make_png 10000 10000 "$work/10000x10000.png"
measure 1000x1000
measure 10000x10000
echo "peak RSS ratio 10000x10000 / 1000x1000: $(python3 -c "print(f'{$(cat "$work/10000x10000.rss")/$(cat "$work/1000x1000.rss"):.2f}')")"
