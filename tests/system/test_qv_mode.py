"""QV Mode on the emulated PC: F7 switches from the Advanced frame to the QV Mode page and back, the page shows live
readings, the next-profile arrow picks the next tuning profile, a dragged boot option moves up, and F10 with Ok
stores both: "Setup" byte 448 and "BootOrder" after the reset."""

import uuid

import pytest

from test_setup_road import HAS_PAGES, _enter_setup, _ink, click_save_review_ok, needs_driver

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
    click_save_review_ok(pc)
    pc.wait_for_line(r"graphical setup: ended")
    pc.wait_idle()
    setup = pc.variable("Setup", SETUP_GUID)
    expected = 1 if profile_before in (2, 3) else profile_before + 1
    assert setup.data[TUNING_PROFILE_BYTE] == expected, "the next tuning profile was not stored"
    if dragged:
        order = _boot_order(pc)
        assert sorted(order) == sorted(order_before), "the dragged order lost or doubled an option"
        assert order != order_before, "the dragged boot order was not stored"


START_IN_QV_BYTE = 447
TITLE_LINE = (126, 19, 486, 38)  # the mode line beside the mark: "ADVANCED MODE" or "QV MODE"


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
def test_start_in_quick_view_opens_setup_in_qv_mode(pc):
    _enter_setup(pc)
    pc.wait_idle()
    advanced_title = pc.screenshot().crop(TITLE_LINE).tobytes()
    pc.send_key("f7")
    pc.wait_idle()
    qv_title = pc.screenshot().crop(TITLE_LINE).tobytes()
    assert qv_title != advanced_title, "QV Mode shows the Advanced frame's title"
    pc.send_key("f7")
    pc.wait_idle()
    # "Start in Quick View" is the row after "Setup Display Mode", three below the first focused one.
    for key in ("down", "down", "down", "ret"):
        pc.send_key(key)
        pc.wait_idle()
    pc.send_key("f10")
    pc.wait_idle()
    click_save_review_ok(pc)
    pc.wait_for_line(r"POST flow: waiting (\d+) x 100 ms")
    setup = pc.variable("Setup", SETUP_GUID)
    assert setup is not None and setup.data[START_IN_QV_BYTE] != 0, "the switch was not stored"
    _enter_setup(pc, wait_for_post=False)
    pc.wait_idle()
    assert pc.screenshot().crop(TITLE_LINE).tobytes() == qv_title, "setup did not open in QV Mode"


QV_DFAN_BUTTON = (633, 520)
QV_SEARCH_BUTTON = (369, 53)
QV_LANGUAGE_BUTTON = (262, 53)


def _below(point, width=90, height=14):
    """Where a bar tooltip lies: just below the pointer, to its right."""
    return point[0] + 4, point[1] + 34, point[0] + 4 + width, point[1] + 34 + height


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_qv_buttons_show_their_tooltips_only_while_the_page_is_in_front(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    pc.send_key("f7")
    pc.wait_idle()
    qv = pc.screenshot()
    # The DFan button hears the pointer: its tooltip comes up, and one click opens the DFan page.
    pc.move_pointer(*QV_DFAN_BUTTON)
    pc.wait_idle()
    screens.save(pc, "qv-dfan-tooltip")
    hovered = pc.screenshot()
    assert hovered.crop(_below(QV_DFAN_BUTTON)).tobytes() != qv.crop(_below(QV_DFAN_BUTTON)).tobytes(), "no tooltip"
    pc.click(*QV_DFAN_BUTTON)
    pc.wait_idle()
    assert pc.screenshot().crop(TITLE_LINE).tobytes() != qv.crop(TITLE_LINE).tobytes(), "one click opened no page"
    pc.send_key("esc")
    pc.wait_idle()
    # The search button's tooltip on the QV page itself.
    pc.move_pointer(*QV_SEARCH_BUTTON)
    pc.wait_idle()
    assert pc.screenshot().crop(_below(QV_SEARCH_BUTTON)).tobytes() != qv.crop(_below(QV_SEARCH_BUTTON)).tobytes(), \
        "no tooltip under the search button"
    # The language button's tooltip wraps in its box and the box grows with it.
    pc.move_pointer(*QV_LANGUAGE_BUTTON)
    pc.wait_idle()
    screens.save(pc, "qv-language-tooltip")
    # The language pop-up opens below its button; the pointer resting there brings no tooltip over it (a tooltip
    # is a white box).
    pc.click(*QV_LANGUAGE_BUTTON)
    pc.wait_idle()
    screens.save(pc, "qv-language-popup")
    area = pc.screenshot().crop(_below(QV_LANGUAGE_BUTTON))
    white = sum(1 for pixel in area.getdata() if pixel == (255, 255, 255))
    assert white < area.width * area.height // 2, "a tooltip came up over the pop-up"
