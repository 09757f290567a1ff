"""The widgets' looks on the first Advanced page, as a user sees them: a focused link row is one accent bar with no
strip of another colour beside it, a focused one-of box shows its accent border all round its text, and its open
list keeps the page's colours out to its edges."""

import pytest

from test_setup_road import ACCENT, HAS_PAGES, _enter_setup, needs_driver

LINK_ROW_END = (688, 390)  # in the "Administrator Password" row, the end of its button
BESIDE_LINK_ROW = (702, 390)  # the same row beyond its button, before the scroll bar's lane
BESIDE_HEADING = (702, 362)  # the same place in the "Security" heading row, which has no fill
ONE_OF_BORDER_TOP = (440, 434)  # the top edge of "Setup Display Mode"'s box, above its text
ONE_OF_BORDER_LEFT = (402, 445)  # the box's left edge, beside its text
OPEN_LIST_EDGE = (406, 395)  # inside the open list's box, left of its rows (the list opens above the box)
SURFACE_RAISED = (0x1B, 0x24, 0x30)


def _rgb(screen, at):
    return screen.convert("RGB").getpixel(at)


def _accented(pixel) -> bool:
    """A border line in the accent: the box's fill covers its inner half, so it shows as a darker cyan."""
    return pixel[1] > 0x60 and pixel[2] > 0x60 and pixel[0] < 0x40


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_focused_rows_and_boxes_show_one_clear_focus_mark(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    screen = pc.screenshot()
    assert _rgb(screen, LINK_ROW_END) == ACCENT, "the focused link row shows no accent bar"
    assert _rgb(screen, BESIDE_LINK_ROW) == _rgb(screen, BESIDE_HEADING), "a strip lies beside the focused link"

    for key in ("down", "down"):
        pc.send_key(key)
        pc.wait_idle()
    screen = pc.screenshot()
    screens.save(pc, "setup-one-of-focused")
    assert _accented(_rgb(screen, ONE_OF_BORDER_TOP)), "the label hides the focused box's top border"
    assert _accented(_rgb(screen, ONE_OF_BORDER_LEFT)), "the label hides the focused box's left border"

    pc.send_key("ret")
    pc.wait_idle()
    screens.save(pc, "setup-one-of-open")
    opened = pc.screenshot()
    assert opened.tobytes() != screen.tobytes(), "Enter opened no list"
    assert _rgb(opened, OPEN_LIST_EDGE) == SURFACE_RAISED, "the open list's box frames its rows with a dark strip"
    pc.send_key("esc")
    pc.wait_idle()
