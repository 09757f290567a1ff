"""The Advanced frame's own pop-ups on the emulated PC: F1's key list, ESC's "Exit Without Saving" and the Last
Modified list come up over the frame, and closing them leaves the page as it was, with no pixel of theirs behind;
the Hot Keys tooltip of the bottom bar stays on the screen, and Search on FAQ shows its pop-up."""

import re
import uuid

import pytest

from test_setup_road import click_save_review_ok

ENTERED = r"graphical setup: 1024 x 768"
# The prompt column of the page and the help panel below it. The clock, the time row's value and the monitor
# readings change by themselves; this part changes only by what the user does.
PAGE_PROMPTS = (0, 110, 390, 700)
CONFIRM_CANCEL = (730, 551)
LAST_MODIFIED_BUTTON = (523, 752)
HOT_KEYS_BUTTON = (809, 752)
# Where the Hot Keys tooltip stands: above the pointer, at the right edge.
HOT_KEYS_TIP = (899, 720, 1014, 745)
FAQ_BUTTON = (951, 752)
# Over the help panel, where the pointer hovers nothing.
RESTING_PLACE = (600, 640)
# The FAQ pop-up's code picture, above the button at the right edge.
FAQ_POPUP = (740, 600, 820, 680)


def _enter_setup(pc):
    pc.wait_idle()
    pc.send_key("del")
    pc.wait_for_line(ENTERED)
    pc.wait_idle()


def _prompts(pc) -> bytes:
    return pc.screenshot().crop(PAGE_PROMPTS).tobytes()


@pytest.mark.screens
def test_frame_popups_come_and_go_without_a_trace(pc, screens):
    _enter_setup(pc)
    page = _prompts(pc)

    pc.send_key("f1")
    pc.wait_idle()
    screens.save(pc, "general-help")
    assert _prompts(pc) != page, "F1 showed no key list"
    pc.send_key("esc")
    pc.wait_idle()
    assert _prompts(pc) == page, "the key list left pixels behind"

    pc.send_key("esc")
    pc.wait_idle()
    screens.save(pc, "exit-without-saving")
    assert _prompts(pc) != page, "ESC asked nothing"
    pc.move_pointer(*CONFIRM_CANCEL)
    pc.wait_idle()
    pc.click(*CONFIRM_CANCEL)
    pc.wait_idle()
    assert _prompts(pc) == page, "Cancel left the question or its pixels behind"

    pc.click(*LAST_MODIFIED_BUTTON)
    pc.wait_idle()
    screens.save(pc, "last-modified")
    assert _prompts(pc) != page, "Last Modified showed nothing"
    pc.send_key("esc")
    pc.wait_idle()
    assert _prompts(pc) == page, "Last Modified left pixels behind"

    before = pc.screenshot().crop(HOT_KEYS_TIP).tobytes()
    pc.move_pointer(*HOT_KEYS_BUTTON)
    pc.wait_idle()
    screens.save(pc, "hot-keys-tooltip")
    assert pc.screenshot().crop(HOT_KEYS_TIP).tobytes() != before, "the Hot Keys tooltip is not on the screen"

    # Search on FAQ: its pop-up stands over the frame while the pointer rests on the button, and goes with it.
    before = pc.screenshot().crop(FAQ_POPUP).tobytes()
    pc.click(*FAQ_BUTTON)
    pc.wait_idle()
    screens.save(pc, "faq-popup")
    assert pc.screenshot().crop(FAQ_POPUP).tobytes() != before, "Search on FAQ showed nothing"
    pc.move_pointer(*RESTING_PLACE)
    pc.wait_idle()
    assert pc.screenshot().crop(FAQ_POPUP).tobytes() == before, "the FAQ pop-up stayed when the pointer left"


BIOS_EVENT_LOG_GUID = uuid.UUID("4034591C-48EA-4CDC-864F-E7CB61CFD0F2")
DISPLAY_MODE_CHANGE = "Setup Display Mode [Native]->[Fixed 1024 x 768]"


def _log_lines(data: bytes) -> list[str]:
    return [line for line in data.decode("utf-16-le").split("\0") if line]


@pytest.mark.screens
def test_last_modified_shows_what_the_last_save_changed(pc, screens):
    _enter_setup(pc)
    # The first page's "Setup Display Mode", two rows below the first focused one: the choice before the current.
    for key in ("down", "down", "ret", "up", "ret"):
        pc.send_key(key)
        pc.wait_idle()
    pc.send_key("f10")
    pc.wait_idle()
    click_save_review_ok(pc)
    pc.wait_for_line(r"POST flow: waiting (\d+) x 100 ms")
    log = pc.variable("BiosEventLog", BIOS_EVENT_LOG_GUID)
    assert log is not None, "the save wrote no change log"
    lines = _log_lines(log.data)
    assert re.fullmatch(r"\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\]", lines[0]), lines
    assert lines[1:] == [DISPLAY_MODE_CHANGE]

    pc.send_key("del")
    pc.wait_for_line(ENTERED)
    pc.wait_idle()
    page = _prompts(pc)
    pc.click(*LAST_MODIFIED_BUTTON)
    pc.wait_idle()
    screens.save(pc, "last-modified-after-save")
    assert _prompts(pc) != page, "Last Modified showed nothing"
