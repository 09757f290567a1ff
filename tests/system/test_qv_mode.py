"""QV Mode on the emulated PC: F7 switches from the Advanced frame to the QV Mode page and back, the page shows live
readings, the next-profile arrow picks the next tuning profile, a dragged boot option moves up, and F10 with Ok
stores both: "Setup" byte 448 and "BootOrder" after the reset."""

import uuid

import pytest

from test_setup_road import HAS_PAGES, SAVE_REVIEW_OK, _enter_setup, _ink, needs_driver

SETUP_GUID = uuid.UUID("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9")
TUNING_PROFILE_BYTE = 448
# The page's geometry at 1024 x 768: the lower column's next-profile arrow and its boot priority rows.
LOWER_COLUMN_X = 764
COLUMN_TOP = 84
NEXT_PROFILE = (LOWER_COLUMN_X + 208 + 16, COLUMN_TOP + 102 + 20)
BOOT_LIST_TOP = COLUMN_TOP + 230 + 60
BOOT_ROW_PITCH = 36
BOOT_ROW_X = LOWER_COLUMN_X + 12 + 110


def _boot_row(index: int) -> tuple[int, int]:
    return BOOT_ROW_X, BOOT_LIST_TOP + index * BOOT_ROW_PITCH + 16


def _drag(pc, start: tuple[int, int], end: tuple[int, int], steps: int = 8) -> None:
    """Press at start, move in steps, release at end: the drag list follows the pointer and reorders on release."""
    pc.move_pointer(*start)
    pc._input([{"type": "btn", "data": {"down": True, "button": "left"}}])
    for step in range(1, steps + 1):
        pc.move_pointer(start[0] + (end[0] - start[0]) * step // steps, start[1] + (end[1] - start[1]) * step // steps)
        pc.wait_idle()
    pc._input([{"type": "btn", "data": {"down": False, "button": "left"}}])
    pc.wait_idle()


def _boot_order(pc) -> list[int]:
    variable = pc.variable("BootOrder")
    assert variable is not None, "no BootOrder"
    return [int.from_bytes(variable.data[i:i + 2], "little") for i in range(0, len(variable.data), 2)]


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_f7_shows_qv_mode_and_its_choices_are_saved(pc, screens):
    pc.wait_idle()
    setup = pc.variable("Setup", SETUP_GUID)
    assert setup is not None
    profile_before = setup.data[TUNING_PROFILE_BYTE]
    order_before = _boot_order(pc)
    _enter_setup(pc, wait_for_post=False)
    pc.wait_idle()
    frame = pc.screenshot()

    pc.send_key("f7")
    pc.wait_idle()
    qv = pc.screenshot()
    screens.save(pc, "qv-mode")
    assert qv.tobytes() != frame.tobytes(), "F7 did not leave the Advanced frame"
    assert _ink(qv) > 0.05, "the QV Mode page is blank"

    # F7 again is the Advanced frame, and once more QV Mode.
    pc.send_key("f7")
    pc.wait_idle()
    assert pc.screenshot().tobytes() != qv.tobytes(), "F7 did not go back to the Advanced frame"
    pc.send_key("f7")
    pc.wait_idle()

    pc.click(*NEXT_PROFILE)
    pc.wait_idle()
    visible_rows = [number for number in order_before if number != 0xFFFF]
    dragged = len(visible_rows) >= 2
    if dragged:
        _drag(pc, _boot_row(1), _boot_row(0))
    screens.save(pc, "qv-mode-changed")

    pc.send_key("f10")
    pc.wait_idle()
    pc.click(*SAVE_REVIEW_OK)
    pc.wait_for_line(r"graphical setup: ended")
    pc.wait_idle()
    setup = pc.variable("Setup", SETUP_GUID)
    expected = 1 if profile_before in (2, 3) else profile_before + 1
    assert setup.data[TUNING_PROFILE_BYTE] == expected, "the next tuning profile was not stored"
    if dragged:
        order = _boot_order(pc)
        assert sorted(order) == sorted(order_before), "the dragged order lost or doubled an option"
        assert order != order_before, "the dragged boot order was not stored"
