"""The board menu's information rows show what the board reads, not a placeholder: the processor's name, its
cores and threads, caches and microcode, and the installed memory, on the Main page and on Devices > Processor >
Processor Information.

The board's menu driver says on the debug console what it set in each row. On the screen a value reads the same
in every language, so the value column of those rows must not change when the language does, while the prompts
beside it do (an unread row would say "Unknown" in English and "Unbekannt" in German).
"""

from __future__ import annotations

import pytest

from test_menu_languages import _choose_language
from test_setup_road import _enter_setup, needs_driver

ROW = r"VornBoard: menu row ([^:]+): (.*)$"
# What the reference board has: the registers it answers for the processor, and two 8 GB modules.
EXPECTED = {
    "Processor": "AMD 8-Core Desktop Processor",
    "Model": "AMD 8-Core Desktop Processor",
    "Installed Memory": "16384 MB",
    "Cores / Threads": "8 / 16",
    "L2 Cache": "512 KB",
    "L3 Cache": "16 MB",
    "Microcode": "0x0800820D",
}
TAB_Y = 91
TABS = {"main": 146, "devices": 329}
# Prompt and value columns of the rows: "Processor" and "Installed Memory" on the Main page, all five rows of
# Processor Information.
PROMPTS = {"main": (16, 208, 390, 264), "processor": (16, 156, 390, 296)}
VALUES = {"main": (395, 208, 712, 264), "processor": (395, 156, 712, 296)}
# The help panel under the page.
HELP = (48, 620, 740, 720)
INK = 0x90
MIN_INK_PIXELS = 40


def _rows(pc) -> dict:
    rows = {}
    while len(rows) < len(EXPECTED):
        label, value = pc.wait_for_line(ROW).groups()
        rows[label] = value
    return rows


def _show_tab(pc, x: int) -> None:
    # The first click may only move the focus onto the bar while the page still slides: a second one shows it.
    for _ in range(2):
        pc.click(x, TAB_Y)
        pc.wait_idle()


def _main_page(pc, screens, code: str):
    _show_tab(pc, TABS["main"])
    screens.save(pc, f"board-rows-{code}-main")
    return pc.screenshot()


def _processor_information(pc, screens, code: str):
    screens.save(pc, f"board-rows-{code}-processor")
    return pc.screenshot()


def _ink(shot, box) -> int:
    return sum(1 for pixel in shot.crop(box).getdata() if max(pixel) > INK)


@needs_driver
@pytest.mark.screens
def test_the_information_rows_show_the_boards_values_in_every_language(pc, screens):
    assert _rows(pc) == EXPECTED
    _enter_setup(pc)
    pc.wait_idle()
    english = {"main": _main_page(pc, screens, "en-US")}
    # Devices > Processor, which opens with the focus on its back bar, then its first row.
    _show_tab(pc, TABS["devices"])
    pc.press_settled("ret", "down", "ret")
    english["processor"] = _processor_information(pc, screens, "en-US")
    # The language changes the page in place: no way back through the pages, whose focus they remember.
    _choose_language(pc, "de-DE")
    german = {"processor": _processor_information(pc, screens, "de-DE")}
    german["main"] = _main_page(pc, screens, "de-DE")
    for page in ("main", "processor"):
        assert _ink(english[page], VALUES[page]) > MIN_INK_PIXELS, f"{page}: the rows show no values"
        # The language was taken: the prompts changed ...
        assert english[page].crop(PROMPTS[page]).tobytes() != german[page].crop(PROMPTS[page]).tobytes()
        # ... and the values, which are no words, did not.
        assert english[page].crop(VALUES[page]).tobytes() == german[page].crop(VALUES[page]).tobytes(), (
            f"{page}: a value differs between English and German")


@needs_driver
@pytest.mark.screens
def test_the_help_panel_follows_a_language_change(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    # Devices > Processor, then its first row, "Processor Information", whose help the panel shows.
    _show_tab(pc, TABS["devices"])
    pc.press_settled("ret", "down")
    english = pc.screenshot()
    screens.save(pc, "board-rows-en-US-help")
    _choose_language(pc, "de-DE")
    german = pc.screenshot()
    screens.save(pc, "board-rows-de-DE-help")
    assert _ink(english, HELP) > MIN_INK_PIXELS, "the focused row shows no help"
    assert _ink(german, HELP) > MIN_INK_PIXELS, "the help went with the language change"
    assert english.crop(HELP).tobytes() != german.crop(HELP).tobytes(), "the help panel kept the English help"
