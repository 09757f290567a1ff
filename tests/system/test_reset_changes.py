"""A change that needs a reset, on the emulated PC. "Tuning Profile" on the Tuning tab is such a setting. Leaving
with ESC's "Exit Without Saving" keeps the stored value and boots without a reset. With the change pending, a
boot-override row of the Exit page boots nothing: it asks to save and reset first, and its Ok stores the change,
sets the change flag and restarts the PC once. "Save Changes and Exit" does the same for the next change."""

import re
import uuid

import emulated_pc
import pytest

from test_exit_boot import EXIT_TAB, FIRST_BOOT_OVERRIDE_ROW, POST_AGAIN, STARTING, _confirmed, _open_tab
from test_setup_road import CHANGE_FLAG_GUID, HAS_PAGES, _enter_setup, needs_driver

pytestmark = [needs_driver, pytest.mark.skipif(not HAS_PAGES, reason="the setup driver builds no Advanced pages")]

SETUP_GUID = uuid.UUID("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9")
TUNING_PROFILE_BYTE = 448
AUTO, BALANCED = 0, 1
CHANGE_FLAG_SET = b"\x01\x00"
SAVE_AND_EXIT = (200, 163)  # the Exit page's first row


def _stored_profile(pc) -> int:
    return pc.variable("Setup", SETUP_GUID).data[TUNING_PROFILE_BYTE]


QUESTION_WRITTEN = r"setup: question \d+ of variable \d+ written: EFI_SUCCESS"


def _change_profile(pc, step: str) -> None:
    """From the first page: the Tuning tab, whose first row is "Tuning Profile"; its choices, the next one up or
    down, written into the working cache; then back to the first page, from which the Exit tab opens."""
    start = len(pc.debug.lines)
    pc.press_settled("right", "ret", step, "ret")
    assert _lines_since(pc, start, QUESTION_WRITTEN), "no new Tuning Profile reached the working cache"
    pc.press_settled("left")


def _lines_since(pc, start: int, pattern: str) -> list[int]:
    """Positions of the debug-console lines from `start` on that hold the pattern's text."""
    found = re.compile(pattern)
    return [i for i, line in enumerate(pc.debug.lines[start:], start) if found.search(line)]


@pytest.mark.screens
def test_a_change_that_needs_a_reset_is_dropped_by_esc_and_saved_before_a_boot_override(make_pc, screens):
    pc = make_pc().start()
    pc.wait_for_line(emulated_pc.LOADER_STARTED)  # the first boot adds the disk's boot option
    pc.reset()
    _enter_setup(pc)
    pc.wait_idle()
    assert _stored_profile(pc) == AUTO

    # ESC on a tab page asks "Exit Without Saving"; its Ok leaves setup, and the disk boots with no reset between.
    _change_profile(pc, "down")
    pc.send_key("esc")
    pc.wait_idle()
    screens.save(pc, "reset-change-exit-without-saving")
    left = len(pc.debug.lines)
    pc.mark()
    pc.send_key("ret")
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    assert not _lines_since(pc, left, POST_AGAIN), "leaving without saving reset the PC"
    assert _stored_profile(pc) == AUTO, "Exit Without Saving stored the change"

    # With the change pending, the boot-override row asks to save and reset, and boots nothing.
    pc.reset()
    _enter_setup(pc)
    pc.wait_idle()
    _change_profile(pc, "down")
    _open_tab(pc, EXIT_TAB)
    pc.press_settled(*["down"] * FIRST_BOOT_OVERRIDE_ROW)
    asked = len(pc.debug.lines)
    pc.press_settled("ret")
    screens.save(pc, "reset-change-boot-override")
    assert not _lines_since(pc, asked, STARTING), "the boot override booted with a change pending"
    pc.mark()
    pc.send_key("ret")  # Ok on "Save & reset"
    pc.wait_for_line(POST_AGAIN)
    assert not _lines_since(pc, asked, STARTING), "the boot override booted before its reset"
    assert _stored_profile(pc) == BALANCED, "Save & reset stored nothing"
    flag = pc.variable("SetupChangeFlag", CHANGE_FLAG_GUID)
    assert flag is not None and flag.data == CHANGE_FLAG_SET, f"change flag: {flag}"
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    assert len(_lines_since(pc, asked, POST_AGAIN)) == 1, "the save reset the PC more than once"

    # "Save Changes and Exit" stores the next change and resets once; setup cleared the flag when it opened.
    pc.reset()
    _enter_setup(pc)
    pc.wait_idle()
    _change_profile(pc, "up")
    _open_tab(pc, EXIT_TAB)
    saved = len(pc.debug.lines)
    _confirmed(pc, SAVE_AND_EXIT, leaves=True)
    pc.wait_for_line(POST_AGAIN)
    assert _stored_profile(pc) == AUTO, "Save Changes and Exit stored nothing"
    flag = pc.variable("SetupChangeFlag", CHANGE_FLAG_GUID)
    assert flag is not None and flag.data == CHANGE_FLAG_SET, f"change flag: {flag}"
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    assert len(_lines_since(pc, saved, POST_AGAIN)) == 1, "the save reset the PC more than once"
