"""Every screen of the setup in German, Russian and Japanese, for `make screenshots` and for the eye.

A language chosen in the bar's pop-up relabels the whole setup at once. Each run shows every tab of the Advanced
frame, the pop-ups its hot keys open (help, the save review, the exit question) and the QV Mode page, and keeps
each as a picture. What a picture cannot tell on its own is checked here: the language was taken, and no screen
is left in English.
"""

import pytest

from test_menu_languages import LANGUAGE_ROWS, TAB_Y, _choose_language
from test_setup_road import HAS_PAGES, _enter_setup, needs_driver

# The tabs' centres on the bar above the page, left to right.
TABS = {"favorites": 55, "main": 146, "tuning": 237, "devices": 329, "monitor": 421, "boot": 514, "tools": 605,
        "exit": 697}
PAGE_AREA = (0, 40, 750, 720)  # the bar, the page and its help, without the clock and the monitor's readings
# The pop-ups of the Advanced frame's hot keys, each left with Esc.
POPUPS = {"help": "f1", "save-review": "f10", "exit-question": "esc"}


def _show_tab(pc, x: int) -> None:
    # The first click may only move the focus onto the bar while the page still slides: a second one shows it.
    for _ in range(2):
        pc.click(x, TAB_Y)
        pc.wait_idle()


def _screens(pc, screens, code: str) -> dict:
    shots = {}
    for name, x in TABS.items():
        _show_tab(pc, x)
        shots[f"tab-{name}"] = pc.screenshot().convert("RGB")
        if screens is not None:
            screens.save(pc, f"language-{code}-tab-{name}")
    _show_tab(pc, TABS["main"])
    for name, key in POPUPS.items():
        pc.send_key(key)
        pc.wait_idle()
        shots[name] = pc.screenshot().convert("RGB")
        if screens is not None:
            screens.save(pc, f"language-{code}-{name}")
        pc.send_key("esc")
        pc.wait_idle()
    pc.send_key("f7")
    pc.wait_idle()
    shots["qv-mode"] = pc.screenshot().convert("RGB")
    if screens is not None:
        screens.save(pc, f"language-{code}-qv-mode")
    pc.send_key("f7")
    pc.wait_idle()
    return shots


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
@pytest.mark.parametrize("code", list(LANGUAGE_ROWS))
def test_every_screen_is_shown_in_the_chosen_language(pc, screens, code):
    _enter_setup(pc)
    pc.wait_idle()
    english = _screens(pc, screens if code == "de-DE" else None, "en-US")  # English is kept once
    _choose_language(pc, code)
    chosen = pc.variable("PlatformLang")
    assert chosen is not None and bytes(chosen.data).rstrip(b"\0") == code.encode()
    translated = _screens(pc, screens, code)
    untranslated = [name for name, shot in translated.items()
                    if shot.crop(PAGE_AREA).tobytes() == english[name].crop(PAGE_AREA).tobytes()]
    assert not untranslated, f"left in English: {untranslated}"
