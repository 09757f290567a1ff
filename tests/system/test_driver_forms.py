"""A setting of one of the platform's own drivers, which nobody here wrote, changed in setup, saved with F10 and
still there after a reset.

The platform's iSCSI driver publishes "iSCSI Configuration" (the second row of Devices > Other Drivers). Its
formset is parsed at run time, since the build's static data knows nothing of it, and its store is a buffer that
only the driver's configuration-access protocol reaches: setup reads it through configuration routing and the save
routes it back. The driver keeps the initiator name in a variable of its own, which the test reads from the flash.
"""

from __future__ import annotations

import time
import uuid

import pytest

from harness import PC

ENTERED = r"graphical setup: 1024 x 768"
FORMSETS_TAKEN_IN = r"forms: formsets changed"  # the drivers' FORM_OPEN updates at setup start, taken in
DEVICES_TAB = (330, 84)
TAB_CLICKS = 3
FIRST_ROW = (0, 125, 750, 152)  # the first row of a tab's page: "Installed Memory" on the Main tab
STILL_INTERVAL = 0.3  # seconds between two looks at the first row
BACK_BAR = (600, 137)  # a sub-page's back bar, where a tab's page has its first row
ACCENT = (0x1C, 0xEC, 0xFE)
OTHER_DRIVERS_ROW = 9  # below Processor ... Driver Health on the Devices tab
ISCSI_ROW = 2  # below the back bar and the platform configuration
RESET = r"POST flow: waiting (\d+) x 100 ms"
INITIATOR_NAME = "iqn.2026-12.org.example:vorn"
# Where the iSCSI driver keeps the initiator name (ASCII).
INITIATOR_VARIABLE = ("I_NAME", uuid.UUID("59324945-EC44-4C0D-B1CD-9DB139DF070C"))
NAME_VALUE = (400, 160, 710, 180)  # the value box of "iSCSI Initiator Name"
INK = 0x90


def _needs_our_flash(images) -> None:
    if images.stock_firmware:
        pytest.skip("build/firmware.fd is missing: the setup driver is in it (make firmware)")


def _has_ink(pc: PC, box) -> bool:
    area = pc.screenshot().crop(box)
    return sum(1 for pixel in area.getdata() if max(pixel) > INK) > 20


def _first_row(pc: PC) -> bytes:
    return pc.screenshot().crop(FIRST_ROW).tobytes()


def _still_first_row(pc: PC) -> bytes:
    """The first row once two looks agree: the page may still be drawn when setup first says it is idle."""
    before = _first_row(pc)
    while True:
        time.sleep(STILL_INTERVAL)
        now = _first_row(pc)
        if now == before:
            return now
        before = now


def _open_devices_tab(pc: PC) -> None:
    """A click that comes while setup is still settling after its start may not reach the tab bar: it is
    clicked again until the tab's page replaces the Main tab's."""
    main = _still_first_row(pc)
    for _ in range(TAB_CLICKS):
        pc.click(*DEVICES_TAB)
        pc.wait_idle()
        if _still_first_row(pc) != main:
            return
    raise AssertionError("the Devices tab does not open")


def _open_iscsi_configuration(pc: PC) -> None:
    pc.wait_idle()
    pc.send_key("del")
    pc.wait_for_line(ENTERED)
    pc.wait_for_line(FORMSETS_TAKEN_IN)
    pc.wait_idle()
    _open_devices_tab(pc)
    pc.press_settled(*["down"] * OTHER_DRIVERS_ROW, "ret")
    # The list opens with the focus on its back bar.
    assert pc.screenshot().getpixel(BACK_BAR) == ACCENT, "Devices > Other Drivers did not open"
    pc.press_settled(*["down"] * ISCSI_ROW, "ret")


def _stored_name(pc: PC) -> str | None:
    stored = pc.variable(*INITIATOR_VARIABLE)
    return None if stored is None else stored.data.split(b"\0", 1)[0].decode("ascii", "replace")


@pytest.mark.screens
def test_a_platform_driver_setting_is_saved_and_kept_after_a_reset(images, pc, screens):
    _needs_our_flash(images)
    assert _stored_name(pc) != INITIATOR_NAME, "the flash image already holds the initiator name"
    _open_iscsi_configuration(pc)
    assert not _has_ink(pc, NAME_VALUE), "the initiator name is set already"

    # Typed into the row in place, one key at a time, each painted before the next.
    pc.press_settled("down", "ret")
    for character in INITIATOR_NAME:
        pc.type_text(character)
        pc.wait_idle()
    pc.press_settled("ret")
    screens.save(pc, "driver-forms-iscsi")
    # F10's review opens with Ok focused; the save ends with a reset.
    pc.press_settled("f10")
    pc.send_key("ret")
    pc.wait_for_line(RESET)
    assert _stored_name(pc) == INITIATOR_NAME

    # The next boot keeps it, and setup reads it back from the driver.
    pc.reset()
    # An idle line of the boot before may still be on its way: the new POST's own wait comes first.
    pc.wait_for_line(RESET)
    _open_iscsi_configuration(pc)
    assert _stored_name(pc) == INITIATOR_NAME, "the initiator name was lost after the reset"
    assert _has_ink(pc, NAME_VALUE), "setup does not show the stored initiator name"
    screens.save(pc, "driver-forms-iscsi-reopened")
