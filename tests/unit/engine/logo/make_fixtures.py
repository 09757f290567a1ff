#!/usr/bin/python3
"""Writes the logo decoders' test pictures, and what ImageMagick decodes them to, into one folder.

    make_fixtures.py OUT_DIR

The source is a 100 x 50 picture of ten colour bars. ImageMagick writes it as BMP at 1, 4, 8, 24 and 32 bits and
as baseline JPEG in 4:4:4, 4:2:0 and 4:2:2; jpegtran adds restart markers. The merged-table and no-JFIF variants,
and a truncated file, are cut from those here. NAME.rgb beside each picture holds ImageMagick's decoding, 3 bytes
a pixel, rows top-down.
"""

import os
import struct
import subprocess
import sys

WIDTH, HEIGHT = 100, 50
BARS = [(255, 255, 255), (255, 255, 0), (0, 255, 255), (0, 255, 0), (255, 0, 255),
        (255, 0, 0), (0, 0, 255), (0, 0, 0), (128, 64, 32), (32, 96, 200)]


def bars_ppm(path):
    pixels = bytearray()
    for _ in range(HEIGHT):
        for x in range(WIDTH):
            pixels += bytes(BARS[x * len(BARS) // WIDTH])
    with open(path, "wb") as stream:
        stream.write(b"P6 %d %d 255\n" % (WIDTH, HEIGHT) + pixels)


def run(*command):
    subprocess.run(command, check=True)


def segments(data):
    """(marker, payload) of every segment before the scan, then (0xDA, everything from the scan header on)."""
    at = 2
    while True:
        marker = data[at + 1]
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        if marker == 0xDA:
            yield marker, data[at + 2:]
            return
        yield marker, data[at + 4:at + 2 + length]
        at += 2 + length


def rebuild(data, keep):
    """The file again from its segments; `keep(marker, payloads)` decides per marker kind what is written."""
    out = bytearray(b"\xff\xd8")
    parts = list(segments(data))
    merged = {0xDB: b"".join(p for m, p in parts if m == 0xDB), 0xC4: b"".join(p for m, p in parts if m == 0xC4)}
    written = set()
    for marker, payload in parts:
        if marker == 0xDA:
            out += b"\xff\xda" + payload
            break
        action = keep(marker)
        if action == "drop":
            continue
        if action == "merge":
            if marker in written:
                continue
            written.add(marker)
            payload = merged[marker]
        out += bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload
    return bytes(out)


def main(out):
    os.makedirs(out, exist_ok=True)
    source = os.path.join(out, "bars.ppm")
    bars_ppm(source)

    def path(name):
        return os.path.join(out, name)

    run("convert", source, "-monochrome", "-compress", "None", "BMP3:" + path("bmp1.bmp"))
    run("convert", source, "-type", "Palette", "-compress", "None", "BMP3:" + path("bmp4.bmp"))
    run("convert", "-size", "100x50", "gradient:red-blue", "-type", "Palette", "-compress", "None",
        "BMP3:" + path("bmp8.bmp"))
    run("convert", source, "BMP3:" + path("bmp24.bmp"))
    run("convert", source, "-alpha", "on", "-define", "bmp3:alpha=true", "BMP3:" + path("bmp32.bmp"))
    # 3 pixels wide: 3 bytes of padding in every 24-bit row.
    run("convert", "-size", "3x2", "xc:#102030", "-fill", "#A0B0C0", "-draw", "point 1,0", "BMP3:" + path("bmp24w3.bmp"))
    run("convert", "-size", "100x50", "gradient:red-blue", "-type", "Palette", "-compress", "RLE",
        "BMP3:" + path("bmp8rle.bmp"))

    for name, sampling in (("jpeg444", "1x1"), ("jpeg420", "2x2"), ("jpeg422", "2x1")):
        run("convert", source, "-sampling-factor", sampling, "-quality", "92", path(name + ".jpg"))
    run("convert", source, "-interlace", "Plane", "-quality", "92", path("progressive.jpg"))
    with open(path("jpeg420.jpg"), "rb") as stream:
        jpeg420 = stream.read()
    with open(path("restart.jpg"), "wb") as stream:
        stream.write(subprocess.run(["jpegtran", "-restart", "1", path("jpeg420.jpg")], check=True,
                                    capture_output=True).stdout)
    with open(path("merged.jpg"), "wb") as stream:
        stream.write(rebuild(jpeg420, lambda m: "merge" if m in (0xDB, 0xC4) else "keep"))
    with open(path("nojfif.jpg"), "wb") as stream:
        stream.write(rebuild(jpeg420, lambda m: "drop" if m == 0xE0 else "keep"))
    with open(path("truncated.jpg"), "wb") as stream:
        stream.write(jpeg420[:len(jpeg420) * 2 // 3])

    for name in ("bmp1.bmp", "bmp4.bmp", "bmp8.bmp", "bmp24.bmp", "bmp32.bmp", "bmp24w3.bmp",
                 "jpeg444.jpg", "jpeg420.jpg", "restart.jpg", "merged.jpg"):
        stem = os.path.splitext(name)[0]
        run("convert", path(name), "-alpha", "off", "-depth", "8", "rgb:" + path(stem + ".rgb"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
