#!/usr/bin/python3
"""Stores a rendered picture of few colours as a palette PNG, pixel for pixel the same.

    index_picture.py PICTURE.png

A picture of at least 128 x 128 pixels and at most 256 colours (counting alpha) is written again in place with
one index a pixel, a palette and a transparency chunk; any other picture stays as it is (for a small one the
colour map costs the decoder more than the pixels save). The decoder reads a palette picture as indices and
looks each pixel up, where a full-colour picture costs it four channels to inflate, unfilter and convert: the
full-screen frame pictures, of a few dozen colours, decode several times faster so. The result is read back and
compared with the original before it replaces it.
"""

import os
import sys
import tempfile

from PIL import Image

MAX_COLOURS = 256
MIN_PIXELS = 128 * 128


def indexed(picture):
    """The picture as a palette image with per-entry alpha, or None when it has too many colours."""
    rgba = picture.convert("RGBA")
    colours = rgba.getcolors(MAX_COLOURS)
    if colours is None:
        return None
    entries = [colour for _, colour in colours]
    index_of = {colour: i for i, colour in enumerate(entries)}
    result = Image.new("P", rgba.size)
    result.putdata([index_of[pixel] for pixel in rgba.getdata()])
    result.putpalette([channel for colour in entries for channel in colour[:3]], rawmode="RGB")
    alphas = bytes(colour[3] for colour in entries)
    if any(alpha != 255 for alpha in alphas):
        result.info["transparency"] = alphas
    return result


def main(argv):
    if len(argv) != 2:
        print("usage: index_picture.py PICTURE.png", file=sys.stderr)
        return 2
    path = argv[1]
    with Image.open(path) as original:
        original.load()
        width, height = original.size
        if original.mode == "P" or width * height < MIN_PIXELS:
            return 0
        result = indexed(original)
        if result is None:
            return 0
        folder = os.path.dirname(os.path.abspath(path))
        with tempfile.NamedTemporaryFile(suffix=".png", dir=folder, delete=False) as scratch:
            scratch_path = scratch.name
        try:
            # One whole byte an index: fewer bits would make the decoder unpack and range-check every row.
            options = {"optimize": True, "bits": 8}
            if "transparency" in result.info:
                options["transparency"] = result.info["transparency"]
            result.save(scratch_path, **options)
            with Image.open(scratch_path) as check:
                if check.convert("RGBA").tobytes() != original.convert("RGBA").tobytes():
                    print(f"index_picture: {path}: the palette picture differs; kept in full colour", file=sys.stderr)
                    return 0
            os.replace(scratch_path, path)
            scratch_path = None
        finally:
            if scratch_path is not None:
                os.unlink(scratch_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
