"""The text-mode font tool: glyphs in 19-row cells, the package joined before the end package, missing glyphs."""

import os
import struct
import sys

import pytest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "..", "tools"))
import simplefont  # noqa: E402

HEX = "0041:0000000018242442427E424242420000\n4E2D:" + "0100" * 3 + "7FFC" + "4104" * 5 + "7FFC" + "0100" * 6 + "\n"


def package_list(packages):
    end = struct.pack("<I", 4 | (0xDF << 24))
    body = b"".join(packages) + end
    return bytes(16) + struct.pack("<I", 20 + len(body)) + body


def test_glyphs_stand_in_nineteen_row_cells(tmp_path):
    path = tmp_path / "font.hex"
    path.write_text(HEX)
    glyphs = simplefont.read_hex(str(path))
    package = simplefont.simple_font_package(glyphs, {0x41, 0x4E2D})
    length_and_type, narrow, wide = struct.unpack_from("<IHH", package)
    assert (length_and_type >> 24, narrow, wide) == (0x07, 1, 1)
    assert length_and_type & 0xFFFFFF == len(package) == 8 + 22 + 44
    a = package[8:30]
    assert struct.unpack_from("<HB", a) == (0x41, 0)
    assert a[3] == 0 and a[3 + 1:3 + 17] == bytes.fromhex("0000000018242442427E424242420000")
    assert a[3 + 17:] == b"\0\0"  # one blank row above, two below
    middle = package[30:]
    assert struct.unpack_from("<HB", middle) == (0x4E2D, 0x02)
    assert middle[3 + 4] == 0x7F and middle[3 + 19 + 4] == 0xFC  # left and right halves of a row


def test_the_package_goes_before_the_end_package():
    strings = package_list([b"\x0c\x00\x00\x04" + bytes(8)])
    joined = simplefont.insert_package(strings, b"FONTPACK")
    assert joined[-4:] == strings[-4:]
    assert joined[20 + 12:20 + 20] == b"FONTPACK"
    assert struct.unpack_from("<I", joined, 16)[0] == len(joined)
    with pytest.raises(simplefont.FontError):
        simplefont.insert_package(strings[:-1], b"x")


def test_a_string_character_without_a_glyph_fails_the_build(tmp_path):
    hexfile = tmp_path / "font.hex"
    hexfile.write_text(HEX)
    strings = tmp_path / "strings.hpk"
    strings.write_bytes(package_list([]))
    language = tmp_path / "xx-XX.txt"
    language.write_text('STR_LANGUAGE_NAME = "A\\u0416"\n', encoding="utf-8")
    out = tmp_path / "out.hpk"
    assert simplefont.main(["--hex", str(hexfile), "--strings", str(strings), "--out", str(out), str(language)]) == 1
    assert not out.exists()
