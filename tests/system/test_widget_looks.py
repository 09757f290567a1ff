"""The widgets' looks as a user sees them. On the first Advanced page a focused link row is one accent bar with no
strip of another colour beside it, a focused one-of box shows its accent border all round its text, and its open
list keeps the page's colours out to its edges. Only a link to a page wears the submenu arrow, a command row does
not; the list of drivers keeps one plain focus mark when a formset comes while it is shown; the page titles that a
driver's SendForm brings fit their tabs."""

import pytest

from test_runtime_forms import (ENTERED, LIST_ROWS_BEFORE, _change_forms, _has_ink, _needs_our_flash,
                                _open_other_drivers, _row_box, sendform_pc)  # noqa: F401 (a fixture)
from test_setup_road import ACCENT, HAS_PAGES, _enter_setup, needs_driver

LINK_ROW_END = (710, 390)  # in the "Administrator Password" row, the end of its button, where value boxes end
BESIDE_LINK_ROW = (715, 390)  # the same row beyond its button, before the scroll bar's lane
BESIDE_HEADING = (715, 362)  # the same place in the "Security" heading row, which has no fill
ONE_OF_BORDER_TOP = (440, 434)  # the top edge of "Setup Display Mode"'s box, above its text
ONE_OF_BORDER_LEFT = (402, 445)  # the box's left edge, beside its text
OPEN_LIST_EDGE = (406, 475)  # inside the open list's box, left of its rows (the list opens below the box)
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


# --- Link rows and command rows ----------------------------------------------------------------------------------
TOOLS_TAB = (605, 91)
PROFILES_ROW_Y = 136  # a link to a page of its own
FIRMWARE_UPDATE_ROW_Y = 192  # a command: it starts the update tool and opens no page
ARROW_COLUMNS = (20, 32)  # where a link row's arrow stands, before its text


def _accent_ink(screen, y: int) -> int:
    """Pixels of an accent hue in a row's arrow column: the arrow, never a prompt's white text."""
    rgb = screen.convert("RGB")
    return sum(1 for x in range(*ARROW_COLUMNS) for dy in range(-6, 7)
               if _accented(rgb.getpixel((x, y + dy))) and rgb.getpixel((x, y + dy))[0] < 0x40)


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_only_links_to_a_page_wear_the_submenu_arrow(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    pc.click(*TOOLS_TAB)
    pc.wait_idle()
    screen = pc.screenshot()
    screens.save(pc, "tools-tab-rows")
    assert _accent_ink(screen, PROFILES_ROW_Y) > 10, "the link to the profiles page lost its arrow"
    assert _accent_ink(screen, FIRMWARE_UPDATE_ROW_Y) == 0, "the Firmware Update command looks like a link"


# --- A list rebuilt under the focus ------------------------------------------------------------------------------
PAGE_ROWS = (10, 125, 712, 480)  # the rows of the page, without the tab bar
BESIDE_DRIVER_ROW_X = 715  # beside a driver row's button, before the scroll bar's lane


def _accent_rows(screen) -> list[int]:
    """The y of each pixel row of the page that holds a run of the accent (a focused row's bar)."""
    rgb = screen.convert("RGB")
    left, top, right, bottom = PAGE_ROWS
    return [y for y in range(top, bottom) if sum(1 for x in range(left, right, 8) if rgb.getpixel((x, y)) == ACCENT) > 40]


@pytest.mark.screens
def test_the_drivers_list_keeps_a_plain_focus_when_a_formset_comes(images, pc, screens):
    _needs_our_flash(images)
    pc.wait_for_line(r"VornTestForms: ready: EFI_SUCCESS")
    _open_other_drivers(pc)
    pc.press_settled("down", "down")
    before = pc.screenshot()
    focused = _accent_rows(before)
    assert focused, "no driver row shows the focus"
    middle = focused[len(focused) // 2]
    assert _rgb(before, (BESIDE_DRIVER_ROW_X, middle)) == _rgb(before, (BESIDE_DRIVER_ROW_X, PAGE_ROWS[3] - 8)), \
        "a strip of another colour lies beside the focused driver row"

    _change_forms(pc, "ctrl+alt+f1", "published first", lambda screen: _has_ink(screen, _row_box(LIST_ROWS_BEFORE)),
                  "the new formset got no row")
    rebuilt = pc.screenshot()
    screens.save(pc, "other-drivers-rebuilt")
    assert _accent_rows(rebuilt), "the rebuilt list shows no focus"
    pc.press_settled("down")
    moved = pc.screenshot()
    assert _has_ink(moved, _row_box(LIST_ROWS_BEFORE)), "Down left the list of drivers"
    assert _accent_rows(moved) and _accent_rows(moved) != _accent_rows(rebuilt), "Down did not move the focus"


# --- A driver's SendForm: its page titles on the tabs ------------------------------------------------------------
TAB_BAR = (0, 80, 744, 114)  # the tab bar's band across the page area
TITLE_MARGIN = 4  # the least room between a tab's text and its edges


def _differs(a, b, by) -> bool:
    return sum(abs(x - y) for x, y in zip(a, b)) > by


def _shown_tab_text(screen) -> tuple[int, int, int, int]:
    """The extent of the tab that holds the page (the accent when it has the focus, the selected tab's fill when a
    row has it) and of its title, both as x from left to right."""
    rgb = screen.convert("RGB")
    left, top, right, bottom = TAB_BAR
    bar = rgb.getpixel((left, top + 3))
    fill = [x for x in range(left, right) if _differs(rgb.getpixel((x, top + 3)), bar, 24)]
    assert fill, "no tab stands out of the bar"
    run_end = next((a for a, b in zip(fill, fill[1:]) if b != a + 1), fill[-1])
    tab = rgb.getpixel((fill[0] + 1, top + 3))
    ink = [x for x in range(fill[0], run_end + 1) for y in range(top + 4, bottom - 2)
           if _differs(rgb.getpixel((x, y)), tab, 96)]
    assert ink, "the tab shows no title"
    return fill[0], run_end, min(ink), max(ink)


@pytest.mark.screens
def test_a_sendform_page_title_fits_its_tab(images, sendform_pc, screens):
    _needs_our_flash(images)
    pc = sendform_pc
    pc.wait_for_line(r"VornSendForm: call 1$")
    pc.wait_for_line(ENTERED)
    pc.wait_idle()
    screens.save(pc, "sendform-title")
    tab_left, tab_right, text_left, text_right = _shown_tab_text(pc.screenshot())
    assert text_left >= tab_left + TITLE_MARGIN and text_right <= tab_right - TITLE_MARGIN, \
        f"the title ({text_left}..{text_right}) is clipped by its tab ({tab_left}..{tab_right})"
