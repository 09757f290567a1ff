"""Every screen of the setup in German, Russian and Japanese, for `make screenshots` and for the eye.

A language chosen in the bar's pop-up relabels the whole setup at once. Each run shows every tab of the Advanced
frame, every pop-up that its hot keys and its bars open (help, the save review, the exit and defaults questions,
search with its results, the password and date-and-time boxes, Last Modified, the Hot Keys tip, the FAQ pop-up),
the QV Mode page with its boot menu and FAQ pop-up, and keeps each as a picture. What a picture cannot tell on its
own is checked here: the language was taken, and no screen is left in English.
"""

import pytest

from test_menu_languages import LANGUAGE_ROWS, TAB_Y, _choose_language
from test_setup_road import HAS_PAGES, _enter_setup, needs_driver

# The tabs' centres on the bar above the page, left to right.
TABS = {"favorites": 55, "main": 146, "tuning": 237, "devices": 329, "monitor": 421, "boot": 514, "tools": 605,
        "exit": 697}
PAGE_AREA = (0, 40, 750, 720)  # the bar, the page and its help, without the clock and the monitor's readings
BOTTOM_BAR = (440, 600, 1024, 768)  # the buttons at the foot of the screen and what they open above them
CLOCK = (940, 20)
ADMIN_PASSWORD_ROW = (100, 388)  # the Main tab's "Administrator Password": a click opens its box
LAST_MODIFIED_BUTTON = (523, 752)
HOT_KEYS_BUTTON = (809, 752)
FAQ_BUTTON = (951, 752)
RESTING_PLACE = (600, 640)  # over the help panel, where the pointer hovers nothing
TITLE = (120, 12, 486, 42)  # the mode's name beside the logo, in the language of the moment
SWITCH = (400, 489, 712, 513)  # the Main tab's "Start in Quick View" switch, its two halves named
KRTP_STATUS = (262, 596, 500, 618)  # QV Mode's memory-profile status below its drop-down

# The pop-ups of the Advanced frame and of QV Mode: how each opens, how it goes, and where it differs from the
# English one. Each step is a key name or a point to click (or, with "move", to hover).
SEARCH_WORD = ["b", "o", "o", "t", "ret"]
POPUPS = {
    "help": (["f1"], ["esc"], PAGE_AREA),
    "save-review": (["f10"], ["esc"], PAGE_AREA),
    "exit-question": (["esc"], ["esc"], PAGE_AREA),
    "defaults-question": (["f5"], ["esc"], PAGE_AREA),
    "search": (["f9"] + SEARCH_WORD, ["esc"], PAGE_AREA),
    "password": ([ADMIN_PASSWORD_ROW], ["esc"], PAGE_AREA),
    "date-time": ([CLOCK], ["esc"], PAGE_AREA),
    "last-modified": ([LAST_MODIFIED_BUTTON], ["esc"], PAGE_AREA),
    "hot-keys": ([("move", HOT_KEYS_BUTTON)], [("move", RESTING_PLACE)], BOTTOM_BAR),
    "faq": ([FAQ_BUTTON], [("move", RESTING_PLACE)], BOTTOM_BAR),
}
QV_POPUPS = {
    "qv-faq": ([FAQ_BUTTON], [("move", RESTING_PLACE)], BOTTOM_BAR),
    "qv-boot-menu": (["f8"], ["esc"], PAGE_AREA),
}


def _show_tab(pc, x: int) -> None:
    # The first click may only move the focus onto the bar while the page still slides: a second one shows it.
    for _ in range(2):
        pc.click(x, TAB_Y)
        pc.wait_idle()


def _do(pc, steps) -> None:
    # Keys that arrive during a repaint are dropped: one step at a time.
    for step in steps:
        if isinstance(step, str):
            pc.send_key(step)
        elif step[0] == "move":
            pc.move_pointer(*step[1])
        else:
            pc.click(*step)
        pc.wait_idle()


def _popups(pc, screens, code: str, popups: dict, shots: dict) -> None:
    for name, (opening, closing, area) in popups.items():
        _do(pc, opening)
        shots[name] = pc.screenshot().convert("RGB").crop(area)
        if screens is not None:
            screens.save(pc, f"language-{code}-{name}")
        _do(pc, closing)


def _title(pc) -> bytes:
    return _area(pc, TITLE)


def _area(pc, area) -> bytes:
    return pc.screenshot().convert("RGB").crop(area).tobytes()


def _screens(pc, screens, code: str, advanced: bytes) -> dict:
    assert _title(pc) == advanced, f"{code}: the run does not start in Advanced Mode"
    shots = {}
    for name, x in TABS.items():
        _show_tab(pc, x)
        shots[f"tab-{name}"] = pc.screenshot().convert("RGB").crop(PAGE_AREA)
        if screens is not None:
            screens.save(pc, f"language-{code}-tab-{name}")
    _show_tab(pc, TABS["main"])
    _popups(pc, screens, code, POPUPS, shots)
    _do(pc, ["f7"])
    shots["qv-mode"] = pc.screenshot().convert("RGB").crop(PAGE_AREA)
    if screens is not None:
        screens.save(pc, f"language-{code}-qv-mode")
    _popups(pc, screens, code, QV_POPUPS, shots)
    # A key that comes while the closed boot menu's page is still being drawn again is dropped: a second F7
    # may be needed, as a user would press it again.
    for _ in range(2):
        _do(pc, ["f7"])
        if _title(pc) == advanced:
            break
    assert _title(pc) == advanced, f"{code}: F7 did not lead back to Advanced Mode"
    return shots


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
@pytest.mark.parametrize("code", list(LANGUAGE_ROWS))
def test_every_screen_is_shown_in_the_chosen_language(pc, screens, code):
    _enter_setup(pc)
    pc.wait_idle()
    advanced = _title(pc)
    english = _screens(pc, screens if code == "de-DE" else None, "en-US", advanced)  # English is kept once
    _choose_language(pc, code)
    chosen = pc.variable("PlatformLang")
    assert chosen is not None and bytes(chosen.data).rstrip(b"\0") == code.encode()
    # The mode's name beside the logo is the first thing that speaks the new language.
    translated_title = _title(pc)
    assert translated_title != advanced, f"{code}: the Advanced Mode title stayed English"
    translated = _screens(pc, screens, code, translated_title)
    untranslated = [name for name, shot in translated.items() if shot.tobytes() == english[name].tobytes()]
    assert not untranslated, f"left in English: {untranslated}"


# Texts that the screens set while they run (the mode line, the memory profile's status) and the words on a
# pre-built page's switch follow a language chosen from QV Mode's own bar at once: on QV Mode while it stays
# shown, and on the Advanced frame when F7 leads back to it.
@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.parametrize("code", list(LANGUAGE_ROWS))
def test_a_language_chosen_in_qv_mode_renames_the_run_time_texts_at_once(pc, code):
    _enter_setup(pc)
    pc.wait_idle()
    english = {"title": _title(pc), "switch": _area(pc, SWITCH)}
    _do(pc, ["f7"])
    english_qv = {"title": _title(pc), "krtp": _area(pc, KRTP_STATUS)}
    assert english_qv["title"] != english["title"], "F7 did not lead to QV Mode"
    _choose_language(pc, code)
    assert bytes(pc.variable("PlatformLang").data).rstrip(b"\0") == code.encode()
    left = [name for name, area in (("title", TITLE), ("krtp", KRTP_STATUS)) if _area(pc, area) == english_qv[name]]
    assert not left, f"{code}: QV Mode kept in English: {left}"
    qv_title = _title(pc)
    for _ in range(2):  # a key during the page's repaint is dropped: a second F7, as a user would press it
        _do(pc, ["f7"])
        if _title(pc) != qv_title:
            break
    assert _title(pc) != qv_title, f"{code}: F7 did not lead back to Advanced Mode"
    left = [name for name, area in (("title", TITLE), ("switch", SWITCH)) if _area(pc, area) == english[name]]
    assert not left, f"{code}: the Advanced frame kept in English: {left}"
