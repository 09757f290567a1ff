"""The Advanced tab bar on the emulated PC: however the tabs are visited (clicked, stepped through with Left and
Right, passed under the resting pointer, behind a pop-up or a trip to QV Mode), the bar shows one selected tab
and at most the one under the pointer in the hover look."""

import pytest

from test_setup_road import HAS_PAGES, _enter_setup, needs_driver
from test_tour import RESTING_PLACE, TABS

pytestmark = [needs_driver, pytest.mark.skipif(not HAS_PAGES, reason="the setup driver builds no Advanced pages")]

# The tab's own fill, left of its title and above it, where no glyph of any language reaches.
FILL_DX, FILL_Y = -40, 81
PLAIN = (0x13, 0x1A, 0x22)  # the theme's surface
HOVERED = (0x1B, 0x24, 0x30)  # the raised surface of the hover look


def _press(pc, *keys):
    for key in keys:
        pc.send_key(key)
        pc.wait_idle()


def _looks(pc) -> dict[str, str]:
    screen = pc.screenshot().convert("RGB")
    looks = {}
    for name, (x, _) in TABS.items():
        pixel = screen.getpixel((x + FILL_DX, FILL_Y))
        looks[name] = "plain" if pixel == PLAIN else "hovered" if pixel == HOVERED else "selected"
    return looks


def _only(pc, hovered=None):
    looks = _looks(pc)
    lit = sorted(name for name, look in looks.items() if look == "hovered")
    selected = [name for name, look in looks.items() if look == "selected"]
    assert lit == ([hovered] if hovered else []), f"hovered tabs: {looks}"
    assert len(selected) == 1, f"selected tabs: {looks}"


def _rest(pc, at=RESTING_PLACE):
    pc.move_pointer(*at)
    pc.wait_idle()


def test_the_tab_bar_shows_one_selected_tab_and_at_most_the_hovered_one(pc, screens):
    _enter_setup(pc)
    _rest(pc)
    _only(pc)

    # Clicked one after another: each click switches the page under the pointer.
    for name in ("Tools", "Exit", "Boot", "Monitor"):
        pc.click(*TABS[name])
        pc.wait_idle()
    _rest(pc)
    screens.save(pc, "tab-bar-after-clicks")
    _only(pc)

    # Passed over without a click, then left.
    for name in ("Favorites", "Main", "Tuning"):
        _rest(pc, TABS[name])
    _only(pc, hovered="Tuning")
    _rest(pc)
    _only(pc)

    # Stepped through with the pointer resting on a tab, which then goes.
    _rest(pc, TABS["Main"])
    _press(pc, "left", "left", "right")
    _rest(pc, (TABS["Main"][0] + 1, TABS["Main"][1]))
    _only(pc, hovered="Main")
    _rest(pc)
    _only(pc)

    # A pop-up over the bar, the pointer over a tab beneath it, then QV Mode and back.
    _press(pc, "f1")
    _rest(pc, TABS["Boot"])
    _press(pc, "esc")
    _rest(pc)
    _only(pc)
    _press(pc, "f7", "f7")  # the pointer rests where it was
    screens.save(pc, "tab-bar-back-from-qv")
    _only(pc)
