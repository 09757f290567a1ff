#!/usr/bin/python3
"""Font cutter: keeps only the characters the driver can show, so the fonts fit in its firmware volume.

Each `--cut OUTPUT SET SOURCE` writes one TrueType file. SOURCE may name a face of a collection as
`file.ttc#N`. The character sets:

  all    printable ASCII, Latin-1, Cyrillic and every character of every string file. This is the font that
         covers all languages, so a string character it lacks is a build error rather than a box on screen.
  latin  printable ASCII, Latin-1, Latin Extended-A and the characters of the Latin-script languages'
         string files (`--latin-languages`) that the font has; text it lacks falls back to the `all` font.

Hinting instructions and the OpenType layout tables go: the text renderer rasterises outlines without
bytecode hinting, places glyphs by their advance widths and runs no shaping engine.
"""

import argparse
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTLibError

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import strc  # noqa: E402  (the string files are read the way the string compiler reads them)

PRINTABLE_ASCII = range(0x20, 0x7F)
LATIN_1 = range(0xA0, 0x100)
LATIN_EXTENDED_A = range(0x100, 0x180)
CYRILLIC = range(0x400, 0x500)

SETS = {
    "all": (PRINTABLE_ASCII, LATIN_1, CYRILLIC),
    "latin": (PRINTABLE_ASCII, LATIN_1, LATIN_EXTENDED_A),
}
DROPPED_TABLES = ["GSUB", "GPOS", "GDEF", "FFTM", "vhea", "vmtx", "gasp"]


class FontError(Exception):
    pass


def string_characters(languages, only=None):
    """{character: first place it is used}, over the texts of the given languages (all when only is None)."""
    used = {}
    for language in languages:
        if only is not None and language.code not in only:
            continue
        for entry in language.entries.values():
            for c in entry.text:
                # Line breaks, tabs and attribute escapes steer the layout and are never drawn.
                if ord(c) >= 0x20:
                    used.setdefault(c, f"{language.path}:{entry.line} {entry.name}")
    return used


def _options(face):
    options = subset.Options()
    options.font_number = face
    options.hinting = False
    options.layout_features = []
    options.drop_tables += DROPPED_TABLES
    options.notdef_outline = True  # a character without a glyph shows as a box, never as nothing
    options.glyph_names = False
    return options


def _split_source(source):
    path, _, face = source.partition("#")
    if face and not face.isdigit():
        raise FontError(f"{source}: the face after # must be a number")
    return path, int(face) if face else 0


def cut(source, output, wanted, required):
    """Writes the subset of source for the characters wanted; required ones the font lacks are an error."""
    path, face = _split_source(source)
    options = _options(face)
    try:
        font = subset.load_font(path, options)
    except (OSError, TTLibError) as e:
        raise FontError(f"{path}: cannot read the font ({e})")
    available = font.getBestCmap()
    missing = sorted(c for c in required if ord(c) not in available)
    if missing:
        lines = [f"U+{ord(c):04X} {c!r} used at {required[c]}" for c in missing]
        raise FontError(f"{path} lacks characters of the strings:\n  " + "\n  ".join(lines))
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(code for code in wanted if code in available))
    subsetter.subset(font)
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    temporary = output + ".tmp"
    subset.save_font(font, temporary, options)
    os.replace(temporary, output)
    return os.path.getsize(output)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cut", nargs=3, action="append", required=True, metavar=("OUTPUT", "SET", "SOURCE"),
                        help="one output font: its path, the character set (all or latin) and the source font")
    parser.add_argument("--latin-languages", default="", help="comma-separated codes of Latin-script languages")
    parser.add_argument("--verbose", action="store_true", help="print each output's size")
    parser.add_argument("strings", nargs="+", help="the language files")
    args = parser.parse_args(argv)
    try:
        languages = [strc.parse_language(path) for path in args.strings]
        latin_languages = set(filter(None, args.latin_languages.split(",")))
        for output, set_name, source in args.cut:
            if set_name not in SETS:
                raise FontError(f"{output}: unknown character set {set_name!r}")
            wanted = set(code for block in SETS[set_name] for code in block)
            used = string_characters(languages, latin_languages if set_name == "latin" else None)
            wanted |= {ord(c) for c in used}
            size = cut(source, output, wanted, used if set_name == "all" else {})
            if args.verbose:
                print(f"fonts: {os.path.basename(output)} {size} bytes")
    except strc.StringError as e:
        for message in e.messages:
            print(f"fonts: {message}", file=sys.stderr)
        return 1
    except FontError as e:
        print(f"fonts: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
