#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into corpus/: small files of our own making
(the images drawn with ImageMagick's convert). Run once by hand; the files are committed."""
import os
import subprocess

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

# Small images in the formats the importer reads, drawn from scratch.
images = {
    "gradient.png": ["-size", "8x6", "gradient:red-blue"],
    "one.png": ["-size", "1x1", "xc:white"],
    "alpha.png": ["-size", "6x4", "xc:none", "-fill", "rgba(255,0,0,0.5)",
                  "-draw", "rectangle 1,1 4,2"],
    "grey16.png": ["-size", "40x10", "gradient:black-white", "-colorspace", "Gray",
                   "-depth", "16"],
    "dots.gif": ["-size", "4x3", "xc:green", "-fill", "yellow", "-draw", "point 1,1"],
    "two-frames.gif": ["-size", "3x2", "xc:red", "xc:blue", "-loop", "0"],
    "photo.jpg": ["-size", "16x12", "gradient:white-navy", "-quality", "80"],
    "checker.bmp": ["-size", "5x5", "pattern:checkerboard"],
    "tall.ppm": ["-size", "3x9", "xc:orange", "-depth", "8"],
    "wide.tif": ["-size", "12x2", "gradient:yellow-purple", "-compress", "none"],
    "small.webp": ["-size", "7x5", "gradient:cyan-red"],
}
write("corpus/fuzz-import", "sized.svg",
      b'<svg width="4" height="3"><rect width="4" height="3" fill="red"/></svg>')
for name, drawing in images.items():
    out = os.path.join(here, "corpus/fuzz-import", name)
    subprocess.run(["convert", *drawing, "-strip", out], check=True)

# The importer's colour and orientation paths: a CMYK JPEG without a profile, and a JPEG
# whose EXIF block (orientation 6, a camera held on its side) asks to be turned.
subprocess.run(["convert", "-size", "8x6", "gradient:red-blue", "-colorspace", "CMYK", "-strip",
                os.path.join(here, "corpus/fuzz-import", "cmyk.jpg")], check=True)
with open(os.path.join(here, "corpus/fuzz-import", "photo.jpg"), "rb") as f:
    photo = f.read()
exif = bytes([0xFF, 0xE1, 0, 34]) + b"Exif\0\0MM\0\x2a\0\0\0\x08" + \
    bytes([0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0])
write("corpus/fuzz-import", "turned.jpg", photo[:2] + exif + photo[2:])
