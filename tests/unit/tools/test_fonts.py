"""Tests of the font cutter over the system fonts that the build uses."""

import os
import sys

from fontTools.ttLib import TTFont

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import fonts  # noqa: E402

WIDE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
LATIN = "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Regular.ttf"


def write_languages(tmp_path, **languages):
    paths = []
    for code, text in languages.items():
        path = tmp_path / f"{code.replace('_', '-')}.txt"
        path.write_text(text, encoding="utf-8")
        paths.append(str(path))
    return paths


def cmap_of(path):
    return set(TTFont(path).getBestCmap())


def test_fonts_keep_the_characters_in_use_and_little_else(tmp_path):
    strings = write_languages(tmp_path, en_US='STR_A = "Caf\\u00E9 \\u2191\\r\\n"\n',
                              ja_JP='STR_A = "日本語"\n', ru_RU='STR_A = "Ок"\n')
    wide, latin = str(tmp_path / "wide.ttf"), str(tmp_path / "latin.ttf")
    assert fonts.main(["--latin-languages", "en-US", "--cut", wide, "all", f"{WIDE}#0",
                       "--cut", latin, "latin", LATIN] + strings) == 0

    wide_cmap = cmap_of(wide)
    assert {ord(c) for c in "日本語Ок↑é~ ÿЯ"} <= wide_cmap
    assert ord("中") not in wide_cmap and ord("한") not in wide_cmap, "unused CJK characters are dropped"
    assert not {0x0D, 0x0A} & wide_cmap
    assert os.path.getsize(wide) < os.path.getsize(WIDE) // 20

    latin_cmap = cmap_of(latin)
    assert {ord(c) for c in "Café~ ÿĀſ"} <= latin_cmap
    assert ord("Я") not in latin_cmap, "the Latin faces carry no Cyrillic, though the source has it"

    for path in (wide, latin):
        tables = set(TTFont(path).keys())
        assert "glyf" in tables and not tables & {"fpgm", "prep", "cvt ", "GSUB", "GPOS"}


def test_a_string_character_missing_from_the_all_font_fails_the_build(tmp_path, capsys):
    strings = write_languages(tmp_path, ko_KR='STR_A = "확인"\n')
    output = tmp_path / "out.ttf"
    assert fonts.main(["--cut", str(output), "all", LATIN] + strings) == 1
    error = capsys.readouterr().err
    assert "lacks characters of the strings" in error
    assert f"U+D655 '확' used at {strings[0]}:1 STR_A" in error
    assert not output.exists()


def test_the_latin_font_drops_what_it_lacks_silently(tmp_path):
    strings = write_languages(tmp_path, en_US='STR_A = "A\\u4E2D"\n')
    output = str(tmp_path / "out.ttf")
    assert fonts.main(["--latin-languages", "en-US", "--cut", output, "latin", LATIN] + strings) == 0
    assert ord("A") in cmap_of(output) and 0x4E2D not in cmap_of(output)
