"""The nine languages as they ship: every text of the driver and of the board's menu is translated, and every
character of every language has a glyph in the graphical setup's font and in the text-mode font.

The fonts are cut here with the build's own tools from the packaged sources, and the results are read back
independently of those tools, so a cut that drops a character fails as surely as a translation that uses one
the font never had.
"""

import os
import re
import struct
import sys

import pytest
from fontTools.ttLib import TTFont

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import fonts  # noqa: E402
import menuc  # noqa: E402
import simplefont  # noqa: E402
import strc  # noqa: E402

ENGINE_STRINGS = os.path.join(ROOT, "data", "strings")
MENU_STRINGS = os.path.join(ROOT, "data", "board_menu", "strings")
MENU_SOURCE = os.path.join(ROOT, "data", "board_menu", "board.menu")
WIDE_FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc#0"
UNIFONT_HEX = "/usr/share/unifont/unifont.hex"
TRANSLATIONS = ["fr-FR", "zh-cht", "chs", "ja-JP", "de-DE", "es-ES", "ru-RU", "ko-KR"]

# Texts that read the same in every language: the names of products, features, connectors and fan headers
# as the board and its parts print them, and codes.
NAMES = {
    "Mac: %a", "I20 (Tid: %x)", "QvMode(F7)", "QvFlash", "PPPoE", "NVMe", "AC'97", "Cool and Quiet", "Precision Boost Overdrive",
    "Vorn Reference Desktop", "DIMM_A1: N/A", "DIMM_A2: N/A", "DIMM_B1: N/A", "DIMM_B2: N/A",
}
# Words that are the same in a language as in English, where that language uses them.
SAME_WORDS = {
    "de-DE": {"Standard", "Turbo", "Internet", "Flash", "Information", "Normal", "Start", "Version: ", "Minute",
              "Controller", "System", "Setup", "Monitor", "Tuning", "Secure Boot", "Trusted Computing",
              "Firmware", "Offset", "Override", "Auto", "Gen 2", "Gen 3", "Gen 4", "Microcode", "Celsius",
              "Fahrenheit", "Resizable BAR", "Core Performance Boost", "Wake on LAN", "Above 4G Decoding",
              "Patrol Scrub", "VORN Optimal", "VE Ruzad 3 Update", "Fibre Channel %ld LUN %ld",
              "Version %x.%02x.%04x. Copyright (C) %04x Vorn", "VORN User Profile"},
    "fr-FR": {"Standard", "Turbo", "Internet", "Flash", "Normal", "Performance", "Minute", "Native", "Offset",
              "Override", "Auto", "Gen 2", "Gen 3", "Gen 4", "Microcode", "Celsius", "Fahrenheit", "Firmware",
              "Resizable BAR", "Core Performance Boost", "VORN Optimal", "IRVA ON/OFF(F4)", "On", "Off",
              "Fibre Channel %ld LUN %ld",
              "Version %x.%02x.%04x. Copyright (C) %04x Vorn", "VORN User Profile"},
    "es-ES": {"Turbo", "Internet", "Flash", "Normal", "Manual", "No", "Offset", "Override", "Auto", "Gen 2", "Gen 3",
              "Gen 4", "Celsius", "Fahrenheit", "Firmware", "Monitor", "Resizable BAR", "Core Performance Boost",
              "Fibre Channel %ld LUN %ld", "VORN User Profile"},
    "ru-RU": {"Resizable BAR", "Core Performance Boost", "Gen 2", "Gen 3", "Gen 4", "HD Audio",
              "Fibre Channel %ld LUN %ld", "VORN User Profile"},
    "ja-JP": {"Resizable BAR", "Wake on LAN", "VORN User Profile"},
    "ko-KR": {"Resizable BAR", "Wake on LAN", "VORN User Profile"},
    "zh-cht": {"EFI Shell"},
    "chs": {"EFI Shell"},
}
CONVERSION = re.compile(r"%[-0 ]*\d*(?:\.\d+)?l?[sSacgGrdixX]")
# Units and codes inside a text: numbers with their units, lane widths, port addresses and memory kinds.
UNIT = re.compile(r"\b(?:\d+(?:\.\d+)?\s*(?:MHz|RPM|V)|x\d+|[0-9A-F]+h|DDR\d-\d+)\b")


def has_words(text):
    """Whether a text has words to translate: any lower-case letter outside conversions and units."""
    rest = UNIT.sub("", CONVERSION.sub("", text))
    return any(c.islower() for c in rest)


@pytest.fixture(scope="module")
def menu_english(tmp_path_factory):
    """The board menu's English texts, as its compiler writes them from the menu."""
    folder = tmp_path_factory.mktemp("menu")
    assert menuc.main([MENU_SOURCE, "--strings", str(folder)]) == 0
    return strc.parse_language(str(folder / "en-US.txt"))


@pytest.fixture(scope="module")
def languages(menu_english):
    """{(part, code): parsed language} for the driver's strings and the board menu's, English included."""
    parsed = {("engine", "en-US"): strc.parse_language(os.path.join(ENGINE_STRINGS, "en-US.txt")),
              ("menu", "en-US"): menu_english}
    for code in TRANSLATIONS:
        parsed[("engine", code)] = strc.parse_language(os.path.join(ENGINE_STRINGS, f"{code}.txt"))
        parsed[("menu", code)] = strc.parse_language(os.path.join(MENU_STRINGS, f"{code}.txt"))
    return parsed


@pytest.mark.parametrize("sample, words", [
    ("Enabled", True), ("USB %d", False), ("SCSI %d LUN %d", False), ("CPU FAN", False), ("N/A", False),
    ("1333 MHz", False), ("x8 / x4 / x4", False), ("3F8h / IRQ4", False), ("DDR4-3200", False),
    ("+3.3V", False), ("%d MHz steps", True), ("NVMe", True), ("Mac: %a", True),
])
def test_a_text_has_words_when_more_than_codes_and_units_remain(sample, words):
    assert has_words(sample) == words


@pytest.mark.parametrize("code", TRANSLATIONS)
@pytest.mark.parametrize("part", ["engine", "menu"])
def test_no_text_is_left_in_english(languages, part, code):
    english, translation = languages[(part, "en-US")], languages[(part, code)]
    allowed = NAMES | SAME_WORDS.get(code, set())
    left = []
    for name, entry in english.entries.items():
        if not has_words(entry.text) or entry.text in allowed:
            continue
        translated = translation.entries.get(name)
        if translated is None or not translated.text.strip() or translated.text == entry.text:
            left.append(f"{name} {entry.text!r}")
    assert not left, f"{part} strings of {code} left in English or empty:\n  " + "\n  ".join(left)


def test_every_language_allowance_is_still_in_use(languages):
    """A word kept the same must still be one: a stale entry would hide a real text left in English later."""
    stale = []
    for code, words in SAME_WORDS.items():
        for word in words:
            kept = [part for part in ("engine", "menu")
                    if any(e.text == word and languages[(part, code)].entries.get(n, e).text == word
                           for n, e in languages[(part, "en-US")].entries.items())]
            if not kept:
                stale.append(f"{code} {word!r}")
    assert not stale, "allowed as English but translated or gone: " + ", ".join(stale)


def used_characters(languages):
    """{character: where first used} over every text of every language, without the layout controls."""
    used = {}
    for (part, code), language in languages.items():
        for name, entry in language.entries.items():
            for c in entry.text:
                if ord(c) >= 0x20:
                    used.setdefault(c, f"{part} {code} {name}")
    return used


def simple_font_characters(package):
    """The characters of an HII simple font package, read by its layout: narrow then wide glyph records."""
    (length_and_type, narrow, wide) = struct.unpack_from("<IHH", package)
    assert length_and_type >> 24 == simplefont.EFI_HII_PACKAGE_SIMPLE_FONTS
    offset = simplefont.SIMPLE_FONT_HEADER_SIZE
    characters = set()
    for count, size in ((narrow, simplefont.NARROW_GLYPH_SIZE), (wide, simplefont.WIDE_GLYPH_SIZE)):
        for _ in range(count):
            (code,) = struct.unpack_from("<H", package, offset)
            characters.add(code)
            offset += size
    assert offset == length_and_type & 0xFFFFFF, "the glyph records fill the package"
    return characters


@pytest.mark.skipif(not os.path.exists(WIDE_FONT.partition("#")[0]), reason="fonts-wqy-microhei is not installed")
def test_every_character_has_a_glyph_in_the_cut_gui_font(languages, tmp_path):
    used = used_characters(languages)
    cut = tmp_path / "wide.ttf"
    wanted = {code for block in fonts.SETS["all"] for code in block} | {ord(c) for c in used}
    fonts.cut(WIDE_FONT, str(cut), wanted, used)
    cmap = TTFont(str(cut)).getBestCmap()
    missing = [f"U+{ord(c):04X} {c} ({where})" for c, where in sorted(used.items()) if ord(c) not in cmap]
    assert not missing, "no glyph in the graphical setup's font:\n  " + "\n  ".join(missing)


@pytest.mark.skipif(not os.path.exists(UNIFONT_HEX), reason="unifont is not installed")
def test_every_character_has_a_glyph_in_the_text_mode_font(languages):
    used = used_characters(languages)
    glyphs = simplefont.read_hex(UNIFONT_HEX)
    wanted = {c for r in simplefont.RANGES for c in r} | {ord(c) for c in used}
    package = simplefont.simple_font_package(glyphs, {c for c in wanted if c in glyphs})
    present = simple_font_characters(package)
    missing = [f"U+{ord(c):04X} {c} ({where})" for c, where in sorted(used.items()) if ord(c) not in present]
    assert not missing, "no glyph in the text-mode font:\n  " + "\n  ".join(missing)
