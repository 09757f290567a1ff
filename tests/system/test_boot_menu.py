"""The boot screens on the emulated PC: F8 at POST lists the attached disks and boots the chosen one. From the
Exit page's "Start Screens" the Start page opens, and F8 on the QV Mode page opens the boot menu pop-up; its Boot page changes the stored boot order by dragging, and its
BBS menu page boots a disk at once.

A second boot option for the test disk, with a name of its own, is written into the flash first, so that there is
an order to change."""

import struct
import time

import emulated_pc
import pytest
import varstore

from test_passwords import put_variable
from test_setup_road import HAS_PAGES, _defined, _enter_setup, _ink, needs_driver

HAS_QV_MODE = _defined("InitQvModePage")

EXIT_TAB = (697, 91)
START_SCREENS_ROW = (200, 275)  # the Exit page's fifth row, the last of its first group
BOOT_ROWS_Y = (210, 262)  # the Boot page's first two option rows
SECOND_NUMBER = 0x00AA
SECOND_NAME = "Vorn Test Disk, second entry"


def _load_option(data: bytes, description: str) -> bytes:
    """The same load option under another description."""
    attributes, path_size = struct.unpack_from("<IH", data)
    end = 6
    while data[end:end + 2] != b"\0\0":
        end += 2
    rest = data[end + 2:]
    return struct.pack("<IH", attributes, path_size) + (description + "\0").encode("utf-16-le") + rest


def _with_two_boot_options(make_pc):
    """A PC, powered off, whose "BootOrder" names the disk's option and a second one for the same disk."""
    pc = make_pc().start()
    pc.wait_for_line(emulated_pc.LOADER_STARTED)  # the first boot adds the disk's option
    pc.power_off()
    order = pc.variable("BootOrder")
    assert order is not None and len(order.data) == 2
    first = int.from_bytes(order.data, "little")
    option = pc.variable(f"Boot{first:04X}")
    put_variable(pc.drives.flash, f"Boot{SECOND_NUMBER:04X}", varstore.EFI_GLOBAL_VARIABLE_GUID, option.attributes,
                 _load_option(option.data, SECOND_NAME))
    put_variable(pc.drives.flash, "BootOrder", varstore.EFI_GLOBAL_VARIABLE_GUID, order.attributes,
                 struct.pack("<HH", first, SECOND_NUMBER))
    return pc, first


PAGE_AREA = (8, 125, 716, 495)  # an Advanced page without the tabs, the help and the monitor
SETTLE_LOOK = 0.3  # seconds between two looks at a page that may still slide in


def _page_changed(pc, before: bytes, timeout: float = 5.0) -> bool:
    """True once the page area differs from `before` and holds still. The idle line that a click's wait
    takes may stand for its move or press, drawn before the release was taken, and a page that slides in
    must stand still before one of its rows is clicked."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        now = pc.screenshot().crop(PAGE_AREA).tobytes()
        if now != before and now == last:
            return True
        last = now if now != before else None
        time.sleep(SETTLE_LOOK)
    return False


def _open_start_page(pc):
    """From an Advanced page: the Exit tab, its "Start Screens", and Ok on "Quit without saving?"."""
    before = pc.screenshot().crop(PAGE_AREA).tobytes()
    pc.click(*EXIT_TAB)
    pc.wait_idle()
    _page_changed(pc, before)
    pc.click(*START_SCREENS_ROW)
    pc.wait_idle()
    pc.press_settled("ret")


@needs_driver
@pytest.mark.screens
def test_f8_at_post_lists_the_disks_and_boots_the_chosen_one(make_pc, screens):
    pc, _ = _with_two_boot_options(make_pc)
    pc.start()
    pc.wait_idle()
    posted = pc.screenshot()
    pc.send_key("f8")
    pc.wait_idle()
    menu = pc.screenshot()
    screens.save(pc, "post-boot-menu")
    assert menu.tobytes() != posted.tobytes(), "F8 showed no boot menu"
    # The second disk entry, then Enter: its loader starts.
    pc.press_settled("down")
    pc.send_key("ret")
    pc.wait_for_line(emulated_pc.LOADER_STARTED)


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_start_page_leads_to_the_boot_order_and_the_bbs_menu(make_pc, screens):
    pc, first = _with_two_boot_options(make_pc)
    pc.start()
    _enter_setup(pc)
    pc.wait_idle()
    _open_start_page(pc)
    start = pc.screenshot()
    screens.save(pc, "start-page")
    assert _ink(start) > 0.02, "the Start page is blank"
    # The first tile enters setup again; the way back is the same.
    pc.press_settled("ret")
    assert pc.screenshot().tobytes() != start.tobytes(), "Enter Setup showed no setup page"
    _open_start_page(pc)

    # The fourth tile is the Boot page.
    pc.press_settled("right", "right", "right", "ret")
    boot = pc.screenshot()
    screens.save(pc, "boot-page")
    assert boot.tobytes() != start.tobytes(), "the Boot page did not open"
    # The second option dragged above the first.
    pc.drag((500, BOOT_ROWS_Y[1]), (500, BOOT_ROWS_Y[0] - 30))
    pc.wait_idle()
    screens.save(pc, "boot-page-dragged")
    # ESC asks to save the order; Ok writes it and shows the Start page again.
    dragged = pc.screenshot()
    pc.press_settled("esc")
    assert pc.screenshot().tobytes() != dragged.tobytes(), "ESC after the drag asked nothing"
    screens.save(pc, "boot-page-save")
    pc.press_settled("ret")
    assert pc.variable("BootOrder").data == struct.pack("<HH", SECOND_NUMBER, first)

    # The fifth tile is the BBS menu page; its first item boots the disk at once.
    pc.press_settled("right", "right", "right", "right", "ret")
    screens.save(pc, "bbs-menu-page")
    pc.press_settled("down")
    pc.send_key("ret")
    pc.wait_for_line(emulated_pc.LOADER_STARTED)


@needs_driver
@pytest.mark.skipif(not HAS_QV_MODE, reason="the setup driver does not build the QV Mode page yet")
@pytest.mark.screens
def test_f8_on_the_qv_mode_page_opens_the_boot_menu_and_boots(make_pc, screens):
    pc, _ = _with_two_boot_options(make_pc)
    pc.start()
    _enter_setup(pc)
    pc.wait_idle()
    pc.press_settled("f7")
    qv_mode = pc.screenshot()
    pc.press_settled("f8")
    screens.save(pc, "boot-menu-popup")
    assert pc.screenshot().tobytes() != qv_mode.tobytes(), "F8 opened no boot menu"
    # The second disk entry boots; its loader starts.
    pc.press_settled("down")
    pc.send_key("ret")
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
