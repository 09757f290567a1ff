"""The board's menu in other languages on the emulated PC: a language chosen in the bar's pop-up is stored in
"PlatformLang" and relabels the rows of the Advanced pages at once, from the menu's own translations."""

import pytest

from test_setup_road import HAS_PAGES, _enter_setup, needs_driver

LANGUAGE_BUTTON = (261, 53)
# Rows below English in the language pop-up, which lists the platform's language codes in their order.
LANGUAGE_ROWS = {"de-DE": 2, "ru-RU": 4, "ja-JP": 5}
# The tabs' centres on the bar above the page, and the area of the page's rows below it.
TAB_Y = 91
TABS = {"main": 146, "tuning": 237, "devices": 329, "boot": 514}
PAGE_ROWS = (16, 120, 744, 500)


def _choose_language(pc, code: str) -> None:
    pc.click(*LANGUAGE_BUTTON)
    pc.wait_idle()
    pc.click(*LANGUAGE_BUTTON)
    pc.wait_idle()
    for _ in range(LANGUAGE_ROWS[code]):
        pc.send_key("down")
        pc.wait_idle()
    pc.send_key("ret")
    pc.wait_idle()


def _pages(pc, screens=None, code: str = "") -> dict:
    shots = {}
    for name, x in TABS.items():
        # The first click may only move the focus onto the bar while the page still slides: a second one shows it.
        for _ in range(2):
            pc.click(x, TAB_Y)
            pc.wait_idle()
        shots[name] = pc.screenshot()
        if screens is not None:
            screens.save(pc, f"board-menu-{code}-{name}")
    return shots


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
@pytest.mark.parametrize("code", list(LANGUAGE_ROWS))
def test_a_chosen_language_relabels_the_board_menus_rows(pc, screens, code):
    _enter_setup(pc)
    pc.wait_idle()
    english = _pages(pc, screens, f"en-US-before-{code}")
    _choose_language(pc, code)
    chosen = pc.variable("PlatformLang")
    assert chosen is not None and bytes(chosen.data).rstrip(b"\0") == code.encode()
    translated = _pages(pc, screens, code)
    for name, shot in translated.items():
        # The rows come from the board's menu alone: the same rows in English mean its translation was not used.
        assert shot.crop(PAGE_ROWS).tobytes() != english[name].crop(PAGE_ROWS).tobytes(), f"{name} kept English rows"
