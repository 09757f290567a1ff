"""The main road once by keys alone and once by the pointer alone: every tab opens, a check box, a number and a
drop-down of the Processor page change, the review lists the changes, Ok saves them and the PC resets with them
stored; F2 takes back what was not saved yet; leaving for the Start page without saving takes back a language
chosen in setup, on the screen too.

The Processor page hangs under the Devices tab; its rows, from the sub-page's back bar down: "Processor
Information", "Simultaneous Multithreading", "Virtualization" (byte 111 of "Setup", Off by default), "Cool and
Quiet", "Global C-State Control" (byte 113, Auto), "IOMMU" (byte 114, Off), "Active Cores" (byte 115, 0).
The emulated PC's pointer driver shows no on-screen keys, so the pointer's road changes no number: only the
keys' road types one."""

import time
import uuid

import pytest

from test_boot_menu import PAGE_AREA, _open_start_page, _page_changed
from test_exit_boot import EXIT_TAB, REVIEW
from test_setup_road import HAS_PAGES, _enter_setup, click_save_review_ok, needs_driver

pytestmark = [needs_driver, pytest.mark.skipif(not HAS_PAGES, reason="the setup driver builds no Advanced pages")]

SETUP_GUID = uuid.UUID("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9")
VIRTUALIZATION, C_STATE, IOMMU, ACTIVE_CORES = 111, 113, 114, 115
POST_AGAIN = r"POST flow: waiting (\d+) x 100 ms"

# The tabs in their order, Favorites first; the first page shown is Main, the second.
TABS = [(53, 84), (145, 84), (237, 84), (330, 84), (421, 84), (514, 84), (605, 84), (697, 84)]
DEVICES_TAB = TABS[3]
PROCESSOR_ROW = (70, 136)  # the Devices tab's first row
VIRTUALIZATION_ON = (478, 226)
C_STATE_VALUE = (550, 281)
C_STATE_ENABLED = (440, 355)  # the third choice of its open list
ACTIVE_CORES_VALUE = (550, 338)
PAGE_TRIES = 3


def _stored(pc, offset: int) -> int:
    return pc.variable("Setup", SETUP_GUID).data[offset]


def _until_the_page_changes(pc, act) -> None:
    """Input that comes during a repaint is dropped: the action is given again until the page changes."""
    before = pc.screenshot().crop(PAGE_AREA).tobytes()
    for _ in range(PAGE_TRIES):
        act()
        pc.wait_idle()
        if _page_changed(pc, before):
            return
    raise AssertionError("the page did not change")


def _saved_with_the_review(pc) -> None:
    pc.mark()
    click_save_review_ok(pc)
    pc.wait_for_line(POST_AGAIN)


@pytest.mark.screens
def test_by_keys_alone_every_tab_opens_and_the_changed_settings_are_saved(pc, screens):
    pc.wait_idle()
    assert [_stored(pc, offset) for offset in (VIRTUALIZATION, C_STATE, IOMMU, ACTIVE_CORES)] == [0, 0, 0, 0]
    _enter_setup(pc, wait_for_post=False)
    pc.wait_idle()
    # Left to Favorites, then Right through every other tab to Exit, and back to Devices.
    _until_the_page_changes(pc, lambda: pc.send_key("left"))
    for _ in TABS[1:]:
        _until_the_page_changes(pc, lambda: pc.send_key("right"))
    for _ in range(4):
        _until_the_page_changes(pc, lambda: pc.send_key("left"))
    _until_the_page_changes(pc, lambda: pc.send_key("ret"))
    # The focus is on the back bar. IOMMU, six rows down, switched on and taken back with F2 and Ok.
    pc.press_settled(*["down"] * 6, "ret")
    pc.press_settled("f2")
    screens.save(pc, "road-keys-previous-values")
    pc.press_settled("ret")
    # The focus stays on IOMMU; Virtualization, three rows up, switched on.
    pc.press_settled("up", "up", "up", "ret")
    # Global C-State Control, two rows further: its list opens on the current choice, Down takes the next.
    pc.press_settled("down", "down", "ret", "down", "ret")
    # Active Cores, two rows further: typed in place.
    pc.press_settled("down", "down", "ret")
    pc.type_text("4")
    pc.wait_idle()
    pc.press_settled("ret")
    screens.save(pc, "road-keys-changed")
    pc.press_settled("f10")
    screens.save(pc, "road-keys-review")
    _saved_with_the_review(pc)
    assert _stored(pc, VIRTUALIZATION) == 1, "the check box was not stored"
    assert _stored(pc, C_STATE) == 1, "the drop-down's choice was not stored"
    assert _stored(pc, ACTIVE_CORES) == 4, "the number was not stored"
    assert _stored(pc, IOMMU) == 0, "F2 kept a change"


@pytest.mark.screens
def test_by_the_pointer_alone_every_tab_opens_and_the_changed_settings_are_saved(pc, screens):
    pc.wait_idle()
    _enter_setup(pc, wait_for_post=False)
    pc.wait_idle()
    for tab in [TABS[0]] + TABS[2:] + [DEVICES_TAB]:
        _until_the_page_changes(pc, lambda tab=tab: pc.click(*tab))
    _until_the_page_changes(pc, lambda: pc.click(*PROCESSOR_ROW))
    pc.click(*VIRTUALIZATION_ON)
    pc.wait_idle()
    pc.click(*C_STATE_VALUE)
    pc.wait_idle()
    screens.save(pc, "road-pointer-drop-down")
    pc.click(*C_STATE_ENABLED)
    pc.wait_idle()
    screens.save(pc, "road-pointer-changed")
    _until_the_page_changes(pc, lambda: pc.click(*EXIT_TAB))
    pc.click(*REVIEW)
    pc.wait_idle()
    screens.save(pc, "road-pointer-review")
    _saved_with_the_review(pc)
    assert _stored(pc, VIRTUALIZATION) == 1, "the check box was not stored"
    assert _stored(pc, C_STATE) == 2, "the drop-down's choice was not stored"


LANGUAGE_BUTTON = (261, 53)
START_PAGE_TEXTS = (40, 190, 1000, 510)  # the Start page's title, tiles and hint, below the pointer's path


def _start_page_after(pc, choose_language: bool):
    _enter_setup(pc)
    pc.wait_idle()
    if choose_language:
        # The language pop-up's second entry, French, takes effect at once.
        pc.click(*LANGUAGE_BUTTON)
        pc.wait_idle()
        pc.press_settled("down", "ret")
    _open_start_page(pc)
    return _settled(pc, START_PAGE_TEXTS)


def _settled(pc, area, timeout: float = 30):
    """The area once two screenshots half a second apart agree: on a busy machine the idle line of the key can
    come while the page it opens is still being drawn."""
    before = pc.screenshot().crop(area)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(0.5)
        now = pc.screenshot().crop(area)
        if now.tobytes() == before.tobytes():
            return now
        before = now
    raise AssertionError("the screen did not settle")


@pytest.mark.screens
def test_leaving_for_the_start_page_without_saving_takes_back_the_language_chosen_in_setup(make_pc, screens):
    english = _start_page_after(make_pc().start(), choose_language=False)
    pc = make_pc().start()
    after_french = _start_page_after(pc, choose_language=True)
    screens.save(pc, "road-start-page-after-discarded-language")
    assert after_french.tobytes() == english.tobytes(), "the Start page kept the language that was discarded"
    language = pc.variable("PlatformLang")
    assert language is not None and bytes(language.data).rstrip(b"\0") == b"en-US"
