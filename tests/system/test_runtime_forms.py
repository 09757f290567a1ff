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
import time
import uuid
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
PAGE_AREA = (0, 120, 750, 720)  # the page and its help, without the clock and the monitor's readings
STILL_INTERVAL = 0.3  # seconds between two looks at the page area
CLOCK_ROW = 1  # the second formset's "System Time", below its "Formset" text
CLOCK_WAIT = 3.0  # seconds: the time row shows seconds, so it changes at least once in that time


def _row_box(row: int, columns: tuple[int, int] = PROMPTS) -> tuple[int, int, int, int]:
    top = ROW_TOP + row * ROW_PITCH
    return (columns[0], top, columns[1], top + ROW_HEIGHT)


def _changes_within(pc: PC, box, seconds: float) -> bool:
    before = pc.screenshot().crop(box).tobytes()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        time.sleep(STILL_INTERVAL)
        if pc.screenshot().crop(box).tobytes() != before:
            return True
    return False


def _has_ink(screen, box) -> bool:
    area = screen.convert("RGB").crop(box)
    return sum(1 for pixel in area.getdata() if max(pixel) > INK) > 20


def _needs_our_flash(images) -> None:
    if images.stock_firmware:
        pytest.skip("build/firmware.fd is missing: the run-time forms driver is in it (make firmware)")


def _open_other_drivers(pc: PC) -> None:
    pc.wait_idle()
    pc.send_key("del")
    pc.wait_for_line(ENTERED)
    pc.wait_idle()
    pc.click(*DEVICES_TAB)
    pc.wait_idle()
    pc.press_settled(*["down"] * OTHER_DRIVERS_ROW, "ret")


def _wait_for_screen(pc: PC, shows, what: str, timeout: float = 60):
    """The screen once it shows what a change brings and holds still: a change of the formsets comes
    from no key of the test, so no idle line follows its repaint."""
    before = None
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        screen = pc.screenshot()
        area = screen.crop(PAGE_AREA).tobytes()
        if shows(screen) and area == before:
            return screen
        before = area if shows(screen) else None
        time.sleep(STILL_INTERVAL)
    raise AssertionError(what)


def _change_forms(pc: PC, chord: str, report: str, shows, what: str) -> None:
    pc.send_key(chord)
    assert pc.wait_for_line(rf"VornTestForms: {report}: (\S+)").group(1) == "EFI_SUCCESS"
    pc.wait_for_line(r"forms: formsets changed")
    _wait_for_screen(pc, shows, what)
    # The chord was a key: its idle line has come by now, before or after the repaint. Later waits start here.
    pc.mark()


@pytest.mark.screens
def test_a_formset_that_comes_changes_and_goes_while_its_page_is_shown_breaks_nothing(images, pc, screens):
    _needs_our_flash(images)
    pc.wait_for_line(r"VornTestForms: ready: EFI_SUCCESS")
    _open_other_drivers(pc)
    listed = pc.screenshot()
    assert _has_ink(listed, _row_box(LIST_ROWS_BEFORE - 1)), "the list shows no driver's formset"
    assert not _has_ink(listed, _row_box(LIST_ROWS_BEFORE))

    # Published while its list is on the screen: the list gets its row, and the row opens its page.
    _change_forms(pc, "ctrl+alt+f1", "published first", lambda screen: _has_ink(screen, _row_box(LIST_ROWS_BEFORE)),
                  "the new formset got no row")
    screens.save(pc, "other-drivers")
    pc.press_settled("end", "ret")
    first = pc.screenshot()
    assert _has_ink(first, _row_box(2, VALUES)), "its page shows no check box"
    assert not _has_ink(first, _row_box(3))

    # Updated while its page is shown: the page stays, with the new revision and the new form's row.
    _change_forms(pc, "ctrl+alt+f2", "updated first", lambda screen: _has_ink(screen, _row_box(3)),
                  "the form the update added has no row")
    updated = pc.screenshot()
    screens.save(pc, "runtime-forms-updated")
    assert _has_ink(updated, _row_box(2, VALUES)), "the page went with the update"
    revision = _row_box(1, VALUES)
    assert updated.crop(revision).tobytes() != first.crop(revision).tobytes(), "the page shows the old revision"
    assert _has_ink(updated, _row_box(3)), "the form the update added has no row"
    pc.press_settled("end", "ret")
    added = pc.screenshot()
    assert not _has_ink(added, _row_box(2, VALUES)), "the added form did not open"
    assert _has_ink(added, _row_box(0))
    pc.press_settled("esc")
    assert _has_ink(pc.screenshot(), _row_box(2, VALUES)), "Esc did not come back to the formset's page"

    # Removed while its page is shown: the list of drivers replaces the page, without its row.
    _change_forms(pc, "ctrl+alt+f3", "removed first", lambda screen: not _has_ink(screen, _row_box(2, VALUES)),
                  "the removed formset's page stayed")
    removed = pc.screenshot()
    assert _has_ink(removed, _row_box(LIST_ROWS_BEFORE - 1)), "the list of drivers did not come back"
    assert not _has_ink(removed, _row_box(LIST_ROWS_BEFORE)), "the removed formset kept its row"

    # A formset published now appears in the list too.
    _change_forms(pc, "ctrl+alt+f4", "published second", lambda screen: _has_ink(screen, _row_box(LIST_ROWS_BEFORE)),
                  "the second formset got no row")

    # The defaults and the save review still work with the formset gone.
    pc.press_settled("f5", "ret", "f10")
    screens.save(pc, "runtime-forms-save-review")
    pc.press_settled("esc")


POPUP_BAND = (0, 300, 1024, 460)  # inside the band of the Confirmation pop-up, across the screen
PASSWORD_OK = (597, 478)
QV_TITLE = (0, 0, 600, 40)  # the title bar without the clock
QV_FOCUSED = (776, 240, 1004, 276)  # the tuning profile's button, focused when QV Mode opens
SECOND_PASSWORD = ("VornSecondPassword", uuid.UUID("6f2a9c31-84d7-4b5e-a1c0-39e7d25b8f46"))


def _type(pc: PC, text: str) -> None:
    """One key at a time: a key that arrives while the screen repaints is dropped."""
    for character in text:
        pc.type_text(character)
        pc.wait_idle()


def _same_popup(screen, asked) -> bool:
    return screen.crop(POPUP_BAND).tobytes() == asked.crop(POPUP_BAND).tobytes()


@pytest.mark.screens
def test_a_pop_up_open_over_a_page_whose_formsets_change_stays_and_answers(images, pc, screens):
    _needs_our_flash(images)
    pc.wait_for_line(r"VornTestForms: ready: EFI_SUCCESS")
    _open_other_drivers(pc)
    page = pc.screenshot()

    # A formset arrives while the Confirmation of F5 is open over the list that gets its row: the
    # pop-up stays as it was, keeps the keys, and Esc brings back the list with the new row.
    pc.press_settled("f5")
    asked = pc.screenshot()
    assert not _same_popup(asked, page), "F5 showed no pop-up"
    _change_forms(pc, "ctrl+alt+f1", "published first", lambda screen: _same_popup(screen, asked),
                  "the pop-up went when the formset came")
    time.sleep(2 * STILL_INTERVAL)
    assert _same_popup(pc.screenshot(), asked), "the pop-up lost its focus when the formset came"
    screens.save(pc, "runtime-forms-popup-over-arrival")
    pc.press_settled("esc")
    listed = pc.screenshot()
    assert _has_ink(listed, _row_box(LIST_ROWS_BEFORE)), "the list shows no row for the new formset"
    assert listed.crop(POPUP_BAND).tobytes() != asked.crop(POPUP_BAND).tobytes(), "Esc did not close the pop-up"

    # The formset goes while the Confirmation is open over its own page: the list of drivers comes
    # back under the pop-up, which still answers Esc.
    pc.press_settled("end", "ret")
    assert _has_ink(pc.screenshot(), _row_box(2, VALUES)), "the new formset's page did not open"
    pc.press_settled("f5")
    asked = pc.screenshot()
    _change_forms(pc, "ctrl+alt+f3", "removed first", lambda screen: _same_popup(screen, asked),
                  "the pop-up went when its page's formset went")
    time.sleep(2 * STILL_INTERVAL)
    assert _same_popup(pc.screenshot(), asked), "the pop-up lost its focus when its page's formset went"
    screens.save(pc, "runtime-forms-popup-over-removal")
    pc.press_settled("esc")
    removed = pc.screenshot()
    assert _has_ink(removed, _row_box(LIST_ROWS_BEFORE - 1)), "the list of drivers did not come back"
    assert not _has_ink(removed, _row_box(LIST_ROWS_BEFORE)), "the removed formset kept its row"


def test_a_formset_that_comes_while_qv_mode_is_shown_waits_in_the_advanced_list(images, pc):
    _needs_our_flash(images)
    pc.wait_for_line(r"VornTestForms: ready: EFI_SUCCESS")
    _open_other_drivers(pc)
    listed = pc.screenshot()
    pc.press_settled("f7")
    qv_mode = pc.screenshot()
    assert qv_mode.crop(PAGE_AREA).tobytes() != listed.crop(PAGE_AREA).tobytes(), "F7 showed no QV Mode page"
    # The list that gets the row is the Advanced page left behind: QV Mode stays in front.
    pc.send_key("ctrl+alt+f1")
    assert pc.wait_for_line(r"VornTestForms: published first: (\S+)").group(1) == "EFI_SUCCESS"
    pc.wait_for_line(r"forms: formsets changed")
    pc.wait_idle()
    time.sleep(2 * STILL_INTERVAL)
    now = pc.screenshot()
    for box, what in ((QV_TITLE, "QV Mode gave way to the frame"), (QV_FOCUSED, "QV Mode lost its focus")):
        assert now.crop(box).tobytes() == qv_mode.crop(box).tobytes(), what
    pc.press_settled("f7")
    back = pc.screenshot()
    assert _has_ink(back, _row_box(LIST_ROWS_BEFORE)), "the Advanced list shows no row for the new formset"


@pytest.mark.screens
def test_a_password_typed_while_another_formset_arrives_is_stored(images, pc, screens):
    _needs_our_flash(images)
    pc.wait_for_line(r"VornTestForms: ready: EFI_SUCCESS")
    _open_other_drivers(pc)
    _change_forms(pc, "ctrl+alt+f4", "published second", lambda screen: _has_ink(screen, _row_box(LIST_ROWS_BEFORE)),
                  "the second formset got no row")
    pc.press_settled("end", "ret", "down", "down", "ret")  # its page, from the clock to "Tool Password", and its pop-up
    _type(pc, "tool9x")
    # Another driver's formset comes while the pop-up is open: the setup data is parsed again under it.
    pc.send_key("ctrl+alt+f1")
    assert pc.wait_for_line(r"VornTestForms: published first: (\S+)").group(1) == "EFI_SUCCESS"
    pc.wait_for_line(r"forms: formsets changed")
    pc.wait_idle()
    pc.press_settled("down")
    _type(pc, "tool9x")
    screens.save(pc, "runtime-forms-password-over-arrival")
    pc.click(*PASSWORD_OK)
    pc.wait_idle()
    pc.press_settled("f10")
    pc.send_key("ret")
    pc.wait_for_line(r"POST flow: waiting")
    stored = pc.variable(*SECOND_PASSWORD)
    assert stored is not None, "the formset's password was not stored"
    assert stored.data == "tool9x".encode("utf-16-le").ljust(40, b"\0"), stored.data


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
        # The page is alive in each call: its "System Time" row moves on with the seconds.
        assert _changes_within(pc, _row_box(CLOCK_ROW, VALUES), CLOCK_WAIT), f"call {call}: the clock row stands still"
        # Esc on the formset's only page asks to quit; Ok ends the call.
        pc.press_settled("esc")
        pc.send_key("ret")
        returned = pc.wait_for_line(rf"VornSendForm: call {call} returned: (\S+)")
        assert returned.group(1) == "EFI_SUCCESS", f"call {call}"
    assert pc.wait_for_line(r"VornSendForm: done: (\S+)").group(1) == "EFI_SUCCESS"


def _brightest(screen, box) -> int:
    return max(max(pixel) for pixel in screen.convert("RGB").crop(box).getdata())


def test_loading_the_defaults_leaves_the_rows_of_other_drivers_as_they_were(images, pc):
    _needs_our_flash(images)
    _open_other_drivers(pc)
    before = pc.screenshot()
    first = _row_box(0)
    assert _has_ink(before, first), "the list shows no driver's formset"
    pc.press_settled("f5", "ret")
    after = pc.screenshot()
    # A grayed row is drawn at about 60 % of the brightness of a selectable one.
    assert _brightest(after, first) >= _brightest(before, first) - 8, "the first driver's row went gray"
    assert _has_ink(after, _row_box(LIST_ROWS_BEFORE - 1)), "a driver's row went with the defaults"
