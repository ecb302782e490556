#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/: small files of our own making.
Run once by hand; the files are committed."""
import os

here = os.path.dirname(os.path.abspath(__file__))


def picture_file(width_shift, palette):
    pixels = bytes(((x >> width_shift) ^ (y * 3)) & 0xFF for y in range(200) for x in range(320))
    return pixels + palette


def grey_palette():
    return bytes(min(63, i // 4) for i in range(256) for _ in range(3))


def colour_palette():
    return bytes(v for i in range(256) for v in (i % 64, (i * 5) % 64, 63 - i % 64))


def write(folder, name, data):
    os.makedirs(os.path.join(here, folder), exist_ok=True)
    with open(os.path.join(here, folder, name), "wb") as f:
        f.write(data)


complete = picture_file(1, grey_palette())
write("corpus/fuzz-picture-file", "complete", complete)
write("corpus/fuzz-picture-file", "colour", picture_file(0, colour_palette()))
write("corpus/fuzz-picture-file", "pixels-only", complete[:64000])
write("corpus/fuzz-picture-file", "half-palette", complete[:64000 + 384])
write("corpus/fuzz-picture-file", "short", complete[:1000])
write("corpus/fuzz-picture-file", "longer", complete + b"trailing bytes are never read")
write("corpus/fuzz-picture-file", "empty", b"")
