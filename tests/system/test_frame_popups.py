"""The Advanced frame's own pop-ups on the emulated PC: F1's key list, ESC's "Exit Without Saving" and the Last
Modified list come up over the frame, and closing them leaves the page as it was, with no pixel of theirs behind;
the Hot Keys tooltip of the bottom bar stays on the screen."""

import pytest

ENTERED = r"graphical setup: 1024 x 768"
# The prompt column of the page and the help panel below it. The clock, the time row's value and the monitor
# readings change by themselves; this part changes only by what the user does.
PAGE_PROMPTS = (0, 110, 390, 700)
CONFIRM_CANCEL = (730, 551)
LAST_MODIFIED_BUTTON = (523, 752)
HOT_KEYS_BUTTON = (809, 752)
# Where the Hot Keys tooltip stands: above the pointer, at the right edge.
HOT_KEYS_TIP = (899, 720, 1014, 745)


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
