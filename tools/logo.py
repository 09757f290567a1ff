#!/usr/bin/python3
"""Renders an SVG of ours into the 24-bit BMP that the firmware's logo file holds.

    logo.py SVG OUT.bmp

rsvg-convert draws the picture; what it leaves transparent becomes black, the colour of the POST screen. The
BMP has the 40-byte information header, rows bottom-up and padded to four bytes, as the logo decoder reads it.
"""

import struct
import subprocess
import sys
import tempfile

from PIL import Image


def bmp24(image):
    """The bytes of a 24-bit BMP of an RGB picture."""
    width, height = image.size
    row_bytes = (width * 3 + 3) // 4 * 4
    pixels = bytearray()
    data = image.tobytes()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = data[(y * width + x) * 3:(y * width + x) * 3 + 3]
            row += bytes((b, g, r))
        pixels += row + bytes(row_bytes - len(row))
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    return header + info + bytes(pixels)


def render(svg):
    with tempfile.NamedTemporaryFile(suffix=".png") as png:
        subprocess.run(["rsvg-convert", svg, "-o", png.name], check=True)
        picture = Image.open(png.name).convert("RGBA")
        black = Image.new("RGBA", picture.size, (0, 0, 0, 255))
        return Image.alpha_composite(black, picture).convert("RGB")


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[2], "wb") as stream:
        stream.write(bmp24(render(argv[1])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
