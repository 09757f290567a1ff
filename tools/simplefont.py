#!/usr/bin/python3
"""The text-mode font: an HII simple font package cut from Unifont, joined to the driver's string package list.

    simplefont.py --hex unifont.hex --strings PACKAGES.hpk --out ENGINE.hpk LANGUAGE.txt ...

The firmware's text console draws every character from the simple font packages in the HII database, and its
own font has no Cyrillic or CJK. This package gives 8 x 19 narrow and 16 x 19 wide glyphs for printable ASCII,
Latin-1 and Latin Extended-A, Cyrillic, arrows, box drawing, block elements and geometric shapes, and every
character of the string files. Unifont's 16-pixel glyphs stand in a 19-pixel cell with one blank row above and
two below. The package goes into the package list just before its end package, so it is registered with the
strings. A character of the string files that Unifont lacks is a build error.
"""

import argparse
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import strc  # noqa: E402

GLYPH_HEIGHT = 19
TOP_PADDING = 1
UNIFONT_HEIGHT = 16
EFI_HII_PACKAGE_SIMPLE_FONTS = 0x07
EFI_HII_PACKAGE_END = 0xDF
EFI_GLYPH_WIDE = 0x02
NARROW_GLYPH_SIZE = 2 + 1 + GLYPH_HEIGHT
WIDE_GLYPH_SIZE = 2 + 1 + 2 * GLYPH_HEIGHT + 3
PACKAGE_LIST_HEADER_SIZE = 20
SIMPLE_FONT_HEADER_SIZE = 8

RANGES = (
    range(0x20, 0x7F),      # printable ASCII
    range(0xA0, 0x180),     # Latin-1 and Latin Extended-A
    range(0x400, 0x460),    # Cyrillic
    range(0x2190, 0x2200),  # arrows
    range(0x2500, 0x2600),  # box drawing, block elements, geometric shapes (U+2588, U+2591, U+25B2, U+25BC)
)


class FontError(Exception):
    pass


def read_hex(path):
    """{code point: bitmap rows} of a Unifont .hex file; 16 rows of one byte (narrow) or two (wide)."""
    glyphs = {}
    with open(path, encoding="ascii") as stream:
        for number, line in enumerate(stream, 1):
            code, sep, bits = line.strip().partition(":")
            if not sep:
                continue
            if len(bits) not in (32, 64):
                raise FontError(f"{path}:{number}: a glyph of {len(bits)} hex digits")
            data = bytes.fromhex(bits)
            per_row = len(data) // UNIFONT_HEIGHT
            glyphs[int(code, 16)] = [data[r * per_row:(r + 1) * per_row] for r in range(UNIFONT_HEIGHT)]
    return glyphs


def wanted_characters(string_files):
    wanted = {c for r in RANGES for c in r}
    needed = {}
    for path in string_files:
        language = strc.parse_language(path)
        for entry in language.entries.values():
            for c in entry.text:
                if ord(c) >= 0x20:
                    needed.setdefault(ord(c), f"{path}:{entry.line} {entry.name}")
    return wanted, needed


def cell_columns(rows, byte):
    """One column-byte list of a 19-row cell: Unifont's rows of that byte, padded above and below."""
    column = [0] * GLYPH_HEIGHT
    for r, row in enumerate(rows):
        column[TOP_PADDING + r] = row[byte]
    return bytes(column)


def simple_font_package(glyphs, characters):
    narrow, wide = [], []
    for code in sorted(characters):
        rows = glyphs[code]
        if len(rows[0]) == 1:
            narrow.append(struct.pack("<HB", code, 0) + cell_columns(rows, 0))
        else:
            wide.append(struct.pack("<HB", code, EFI_GLYPH_WIDE) + cell_columns(rows, 0) + cell_columns(rows, 1)
                        + bytes(3))
    body = b"".join(narrow) + b"".join(wide)
    length = SIMPLE_FONT_HEADER_SIZE + len(body)
    header = struct.pack("<IHH", length | (EFI_HII_PACKAGE_SIMPLE_FONTS << 24), len(narrow), len(wide))
    return header + body


def insert_package(package_list, package):
    """The package list with `package` placed before its end package."""
    if len(package_list) < PACKAGE_LIST_HEADER_SIZE + 4:
        raise FontError("the string package list is too short")
    (length,) = struct.unpack_from("<I", package_list, 16)
    end = package_list[-4:]
    if length != len(package_list) or end[3] != EFI_HII_PACKAGE_END:
        raise FontError("the string package list does not end with its end package")
    body = package_list[PACKAGE_LIST_HEADER_SIZE:-4] + package + end
    return package_list[:16] + struct.pack("<I", PACKAGE_LIST_HEADER_SIZE + len(body)) + body


def main(argv=None):
    parser = argparse.ArgumentParser(description="Join the text-mode font to the string package list.")
    parser.add_argument("--hex", required=True)
    parser.add_argument("--strings", required=True, help="the string package list")
    parser.add_argument("--out", required=True)
    parser.add_argument("languages", nargs="+")
    args = parser.parse_args(argv)
    try:
        glyphs = read_hex(args.hex)
        wanted, needed = wanted_characters(args.languages)
        missing = [f"U+{c:04X} ({where})" for c, where in sorted(needed.items()) if c not in glyphs]
        if missing:
            raise FontError("the text-mode font has no glyph for " + ", ".join(missing))
        characters = {c for c in wanted if c in glyphs} | set(needed)
        with open(args.strings, "rb") as stream:
            joined = insert_package(stream.read(), simple_font_package(glyphs, characters))
        strc.write_if_changed(args.out, joined)
    except (FontError, strc.StringError, OSError) as error:
        print(f"simplefont.py: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
