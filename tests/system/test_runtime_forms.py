"""Formsets that come and go while setup runs, and the form browser called twice in one boot.

The board's run-time forms driver (board/testforms) changes the HII database on a key chord: Ctrl+Alt+F1 publishes
"Run-time Test Forms", F2 updates it (a new revision text and a second form), F3 removes it, F4 publishes "Second
Test Forms". Its pages hang under Devices > Other Drivers, one row per formset of another driver. The form browser
check (board/testforms/sendform_check.cpp) is booted from a disk of its own and shows its formset twice through
SendForm.
"""

from __future__ import annotations

import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

import emulated_pc
from harness import PC

FIRMWARE_BUILD = emulated_pc.ROOT / "build" / "fw"
SENDFORM_CHECK = FIRMWARE_BUILD / "board" / "testforms" / "sendform.efi"
ENTERED = r"graphical setup: 1024 x 768"
DEVICES_TAB = (330, 84)
OTHER_DRIVERS_ROW = 9  # below Processor ... Driver Health on the Devices tab
ROW_TOP, ROW_PITCH, ROW_HEIGHT = 160, 28, 22
PROMPTS = (20, 300)  # the prompt column
VALUES = (400, 718)  # the value column
LIST_ROWS_BEFORE = 6  # the platform's own drivers' formsets on the emulated PC
INK = 0x90


def _row_box(row: int, columns: tuple[int, int] = PROMPTS) -> tuple[int, int, int, int]:
    top = ROW_TOP + row * ROW_PITCH
    return (columns[0], top, columns[1], top + ROW_HEIGHT)


def _has_ink(screen, box) -> bool:
    area = screen.convert("RGB").crop(box)
    return sum(1 for pixel in area.getdata() if max(pixel) > INK) > 20


def _needs_our_flash(images) -> None:
    if images.stock_firmware:
        pytest.skip("build/firmware.fd is missing: the run-time forms driver is in it (make firmware)")


def _press(pc: PC, *keys: str) -> None:
    for key in keys:
        pc.send_key(key)
        pc.wait_idle()


def _open_other_drivers(pc: PC) -> None:
    pc.wait_idle()
    pc.send_key("del")
    pc.wait_for_line(ENTERED)
    pc.wait_idle()
    pc.click(*DEVICES_TAB)
    pc.wait_idle()
    _press(pc, *["down"] * OTHER_DRIVERS_ROW, "ret")


def _change_forms(pc: PC, chord: str, report: str) -> None:
    pc.send_key(chord)
    assert pc.wait_for_line(rf"VornTestForms: {report}: (\S+)").group(1) == "EFI_SUCCESS"
    pc.wait_idle()


@pytest.mark.screens
def test_a_formset_that_comes_changes_and_goes_while_its_page_is_shown_breaks_nothing(images, pc, screens):
    _needs_our_flash(images)
    pc.wait_for_line(r"VornTestForms: ready: EFI_SUCCESS")
    _open_other_drivers(pc)
    listed = pc.screenshot()
    assert _has_ink(listed, _row_box(LIST_ROWS_BEFORE - 1)), "the list shows no driver's formset"
    assert not _has_ink(listed, _row_box(LIST_ROWS_BEFORE))

    # Published while its list is on the screen: the list gets its row, and the row opens its page.
    _change_forms(pc, "ctrl+alt+f1", "published first")
    screens.save(pc, "other-drivers")
    assert _has_ink(pc.screenshot(), _row_box(LIST_ROWS_BEFORE)), "the new formset got no row"
    _press(pc, "end", "ret")
    first = pc.screenshot()
    assert _has_ink(first, _row_box(2, VALUES)), "its page shows no check box"
    assert not _has_ink(first, _row_box(3))

    # Updated while its page is shown: the page stays, with the new revision and the new form's row.
    _change_forms(pc, "ctrl+alt+f2", "updated first")
    updated = pc.screenshot()
    screens.save(pc, "runtime-forms-updated")
    assert _has_ink(updated, _row_box(2, VALUES)), "the page went with the update"
    revision = _row_box(1, VALUES)
    assert updated.crop(revision).tobytes() != first.crop(revision).tobytes(), "the page shows the old revision"
    assert _has_ink(updated, _row_box(3)), "the form the update added has no row"
    _press(pc, "end", "ret")
    added = pc.screenshot()
    assert not _has_ink(added, _row_box(2, VALUES)), "the added form did not open"
    assert _has_ink(added, _row_box(0))
    _press(pc, "esc")
    assert _has_ink(pc.screenshot(), _row_box(2, VALUES)), "Esc did not come back to the formset's page"

    # Removed while its page is shown: the list of drivers replaces the page, without its row.
    _change_forms(pc, "ctrl+alt+f3", "removed first")
    removed = pc.screenshot()
    assert _has_ink(removed, _row_box(LIST_ROWS_BEFORE - 1)), "the list of drivers did not come back"
    assert not _has_ink(removed, _row_box(LIST_ROWS_BEFORE)), "the removed formset kept its row"

    # The defaults and the save review still work with the formset gone.
    _press(pc, "f5", "ret", "f10")
    screens.save(pc, "runtime-forms-save-review")
    _press(pc, "esc")

    # A formset published now appears in the list too.
    _change_forms(pc, "ctrl+alt+f4", "published second")
    assert _has_ink(pc.screenshot(), _row_box(LIST_ROWS_BEFORE)), "the second formset got no row"


@pytest.fixture
def sendform_pc(images, accel):
    """A PC whose disk boots the form browser check instead of the test OS loader."""
    if not SENDFORM_CHECK.exists():
        pytest.skip(f"the firmware build lacks {SENDFORM_CHECK} (make firmware)")
    workdir = Path(tempfile.mkdtemp(prefix="vorn-pc-"))
    disk = workdir / "sendform-disk.img"
    shutil.copy(images.disk, disk)
    subprocess.run(["mcopy", "-o", "-i", emulated_pc.fat_target(disk), str(SENDFORM_CHECK), "::/EFI/BOOT/BOOTX64.EFI"],
                   check=True, capture_output=True, env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))  # fmt: skip
    machine = PC(workdir, images.firmware, disk, images.usb, accel)
    try:
        yield machine.start()
    finally:
        machine.close()
        shutil.rmtree(workdir, ignore_errors=True)


@pytest.mark.screens
def test_sendform_shows_a_foreign_formset_twice_in_one_boot(images, sendform_pc, screens):
    _needs_our_flash(images)
    pc = sendform_pc
    assert pc.wait_for_line(r"VornSendForm: published: (\S+)").group(1) == "EFI_SUCCESS"
    for call in (1, 2):
        pc.wait_for_line(rf"VornSendForm: call {call}$")
        pc.wait_for_line(ENTERED)
        pc.wait_idle()
        shown = pc.screenshot()
        if call == 2:
            screens.save(pc, "sendform-second-call")
        assert _has_ink(shown, _row_box(0)), f"call {call} shows no page"
        # Esc on the formset's only page asks to quit; Ok ends the call.
        _press(pc, "esc")
        pc.send_key("ret")
        returned = pc.wait_for_line(rf"VornSendForm: call {call} returned: (\S+)")
        assert returned.group(1) == "EFI_SUCCESS", f"call {call}"
    assert pc.wait_for_line(r"VornSendForm: done: (\S+)").group(1) == "EFI_SUCCESS"
