"""Every dialog of the post manager, opened by another program on the emulated PC.

The dialog check (board/testforms/dialog_check.cpp) is booted from a disk of its own, as an OS loader would be.
Before each dialog it says "VornDialogs: ready <name>" and waits for a key; the test looks at the screen, lets the
dialog open, answers it by keys as a user would, and reads what the program got back from its line
"VornDialogs: <status> <name> ...". Between the dialogs the screen must be as the program had it: a dialog that
ends leaves nothing of itself behind.
"""

from __future__ import annotations

import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import pytest

import emulated_pc
import varstore
from harness import PC
from harness.pc import PcFailure
from test_passwords import put_variable

FIRMWARE_BUILD = emulated_pc.ROOT / "build" / "fw"
DIALOG_CHECK = FIRMWARE_BUILD / "board" / "testforms" / "dialogs.efi"
STILL_INTERVAL = 0.3  # seconds between two looks at the screen
MOVE_TIMEOUT = 20  # seconds for a focus move to show
GO = "space"  # the program's go-ahead before each dialog
SETUP_ENTERED = r"graphical setup: 1024 x 768"
PAGE_AREA = (0, 120, 750, 720)  # the setup's page and help, without the clock and the monitor's readings
NV_BS_RT = varstore.ATTR_NON_VOLATILE | varstore.ATTR_BOOTSERVICE_ACCESS | varstore.ATTR_RUNTIME_ACCESS
SCAN_F9 = 0x13
SCAN_ESC = 0x17


@pytest.fixture
def dialogs_machine(images, accel):
    """A PC whose disk boots the dialog check instead of the test OS loader; powered off."""
    if images.stock_firmware:
        pytest.skip("build/firmware.fd is missing (make firmware)")
    if not DIALOG_CHECK.exists():
        pytest.skip(f"the firmware build lacks {DIALOG_CHECK} (make firmware)")
    workdir = Path(tempfile.mkdtemp(prefix="vorn-pc-"))
    disk = workdir / "dialogs-disk.img"
    shutil.copy(images.disk, disk)
    subprocess.run(["mcopy", "-o", "-i", emulated_pc.fat_target(disk), str(DIALOG_CHECK), "::/EFI/BOOT/BOOTX64.EFI"],
                   check=True, capture_output=True, env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))  # fmt: skip
    machine = PC(workdir, images.firmware, disk, images.usb, accel)
    try:
        yield machine
    finally:
        machine.close()
        shutil.rmtree(workdir, ignore_errors=True)


@pytest.fixture
def dialogs_pc(dialogs_machine):
    """The same PC, powered on."""
    return dialogs_machine.start()


def _still(pc: PC, shows=lambda screen: True, what: str = "the screen did not settle", timeout: float = 60):
    """The screen once it shows what is wanted and holds still for one interval."""
    before = None
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        screen = pc.screenshot().convert("RGB")
        if shows(screen) and before is not None and screen.tobytes() == before:
            return screen
        before = screen.tobytes() if shows(screen) else None
        time.sleep(STILL_INTERVAL)
    raise AssertionError(what)


def _move(pc: PC, key: str, tries: int = 3) -> None:
    """A focus move on the setup's page; sent again when no idle line follows it in time."""
    for attempt in range(tries):
        pc.send_key(key)
        try:
            pc.wait_idle(timeout=MOVE_TIMEOUT)
            return
        except PcFailure:
            if attempt == tries - 1:
                raise


def _differs(baseline):
    return lambda screen: screen.tobytes() != baseline.tobytes()


def _same(baseline):
    return lambda screen: screen.tobytes() == baseline.tobytes()


def _changed_share(first, second) -> float:
    """The share of pixels that differ between two screenshots."""
    a, b = first.getdata(), second.getdata()
    return sum(1 for x, y in zip(a, b) if x != y) / len(a)


class DialogRun:
    """Walks the program through its dialogs, one go-ahead at a time."""

    def __init__(self, pc: PC, screens):
        self.pc = pc
        self.screens = screens
        self.baseline = None

    def ready(self, name: str):
        self.pc.wait_for_line(rf"VornDialogs: ready {name}$")
        screen = _still(self.pc)
        if self.baseline is None:
            self.baseline = screen
        return screen

    def open(self, name: str, picture: str):
        """Lets the dialog open; the screen once it is drawn."""
        before = self.ready(name)
        self.pc.send_key(GO)
        shown = _still(self.pc, _differs(before), f"{name}: nothing was drawn")
        self.screens.save(self.pc, picture)
        return shown

    def answer(self, name: str, keys: list[str], pattern: str):
        for key in keys:
            self.pc.send_key(key)
        return self.pc.wait_for_line(rf"VornDialogs: (\S+) {name} {pattern}")

    def restored(self, name: str) -> None:
        """Nothing of the dialog stays: the screen is the program's own again."""
        _still(self.pc, _same(self.baseline), f"{name} left the screen changed "
               f"({_changed_share(self.pc.screenshot().convert('RGB'), self.baseline):.1%} of the pixels)")


@pytest.mark.screens
def test_another_program_opens_every_dialog_and_gets_each_answer(dialogs_pc, screens):
    pc = dialogs_pc
    assert pc.wait_for_line(r"VornDialogs: (\S+) strings published").group(1) == "EFI_SUCCESS"
    run = DialogRun(pc, screens)

    # Slot 4: Enter takes the first button, Right moves to the second, Esc answers as No or Cancel. A box without
    # buttons ignores Enter; the kind with the caller's buttons, given none here, draws none and takes Enter.
    for name, picture, keys, result in (("message box ok", "dialog-message-box-ok", ["ret"], 0),
                                        ("message box ok cancel", "dialog-message-box-ok-cancel", ["right", "ret"], 1),
                                        ("message box yes no", "dialog-message-box-yes-no", ["esc"], 1),
                                        ("message box plain", "dialog-message-box-plain", ["ret", "esc"], 1),
                                        ("message box custom without buttons", "dialog-message-box-no-buttons",
                                         ["ret"], 0)):
        run.open(name, picture)
        reply = run.answer(name, keys, r"result (\d+)")
        assert (reply.group(1), int(reply.group(2))) == ("EFI_SUCCESS", result), name
        run.restored(name)

    # Slot 11: the info box returns at once with its timer and goes by itself after two seconds.
    run.open("info box", "dialog-info-box")
    reply = pc.wait_for_line(r"VornDialogs: (\S+) info box timer (\S+)")
    assert reply.groups() == ("EFI_SUCCESS", "set")
    run.restored("the info box")

    # Slot 13: the hidden entry is not offered and the one that cannot be chosen is passed over, so Down from
    # the first shown entry lands on the fourth of the caller's array.
    run.open("options list", "dialog-options-list")
    reply = run.answer("options list", ["down", "ret"], r"selection (\d+)")
    assert (reply.group(1), int(reply.group(2))) == ("EFI_SUCCESS", 3)
    run.restored("the options list")

    # Slot 14: the caller's three buttons, then a box that only the caller's closing key ends.
    run.open("extended message box", "dialog-extended-message-box")
    reply = run.answer("extended message box", ["right", "ret"], r"result (\d+)")
    assert (reply.group(1), int(reply.group(2))) == ("EFI_SUCCESS", 1)
    run.restored("the extended message box")
    run.open("closing key box", "dialog-closing-key-box")
    reply = run.answer("closing key box", ["ret", "f9"], r"scan (\d+) result (\d+)")
    assert (reply.group(1), int(reply.group(2))) == ("EFI_SUCCESS", SCAN_F9)
    run.restored("the closing key box")

    # Slot 15: the box stays between the program's updates; a key typed meanwhile comes back from the next one.
    run.open("progress box", "dialog-progress-box")
    assert pc.wait_for_line(r"VornDialogs: (\S+) progress box at 33").group(1) == "EFI_SUCCESS"
    pc.send_key("esc")
    reply = pc.wait_for_line(r"VornDialogs: (\S+) progress box at 100 key (\d+)")
    assert (reply.group(1), int(reply.group(2))) == ("EFI_SUCCESS", SCAN_ESC)
    run.ready("progress box close")
    pc.send_key(GO)
    assert pc.wait_for_line(r"VornDialogs: (\S+) progress box closed (.+)$").groups() == ("EFI_SUCCESS",
                                                                                            "handle cleared")
    run.restored("the progress box")

    # Slot 17: the digits field drops the letter and stops at four digits; the hidden field shows only stars.
    run.open("text entry", "dialog-text-entry")
    for key in ["1", "a", "2", "3", "4", "5", "ret", "p", "w"]:
        pc.send_key(key)
    typed = _still(pc, lambda screen: True)
    screens.save(pc, "dialog-text-entry-typed")
    pc.send_key("ret")
    reply = pc.wait_for_line(r"VornDialogs: (\S+) text entry digits (\S*) secret (.+)$")
    assert reply.groups() == ("EFI_SUCCESS", "1234", "as typed")
    run.restored("the text entry")

    # Under the graphical setup: the program's own formset, shown through SendForm, opens the dialogs from its
    # callback; the setup's pop-ups stand in for the text boxes, and the page is as before when each one ends.
    run.ready("setup")
    pc.send_key(GO)
    pc.wait_for_line(SETUP_ENTERED)
    pc.wait_idle()
    screens.save(pc, "dialog-gui-page")

    def under_setup(row_keys: list[str], picture: str, answer: list[str], pattern: str):
        for key in row_keys:  # to the row, with the page still as it was
            _move(pc, key)
        page = _still(pc).crop(PAGE_AREA)
        pc.send_key("ret")
        pc.wait_idle()
        screens.save(pc, picture)
        for key in answer[:-1]:
            pc.send_key(key)
            pc.wait_idle()
        pc.send_key(answer[-1])
        reply = pc.wait_for_line(pattern)
        pc.wait_idle()
        _still(pc, lambda screen: screen.crop(PAGE_AREA).tobytes() == page.tobytes(),
               f"{picture}: the page did not come back as it was")
        return reply

    # Slot 4 as the setup's Yes/No pop-up: Right moves to No.
    reply = under_setup([], "dialog-gui-message-box", ["right", "ret"],
                        r"VornDialogs: (\S+) gui message box result (\d+)")
    assert (reply.group(1), int(reply.group(2))) == ("EFI_SUCCESS", 1)
    # Slot 13 as the List pop-up: the hidden first entry is not offered, so the second row shown is entry 2.
    reply = under_setup(["down"], "dialog-gui-options-list", ["down", "ret"],
                        r"VornDialogs: (\S+) gui options list selection (\d+)")
    assert (reply.group(1), int(reply.group(2))) == ("EFI_SUCCESS", 2)
    # Slot 15 as the Message box with its bar: each update is one pass of the setup's loop.
    _move(pc, "down")
    page = _still(pc).crop(PAGE_AREA)
    pc.send_key("ret")
    pc.wait_for_line(r"VornDialogs: ready gui progress box at 33$")
    _still(pc, lambda screen: screen.crop(PAGE_AREA).tobytes() != page.tobytes(), "the progress box is not shown")
    screens.save(pc, "dialog-gui-progress-box")
    pc.send_key(GO)
    reply = pc.wait_for_line(r"VornDialogs: (\S+) gui progress box closed (.+)$")
    assert reply.groups() == ("EFI_SUCCESS", "cleanly")
    # The go-ahead went to the program, not to setup, so no idle report follows: the screen is watched instead.
    _still(pc, lambda screen: screen.crop(PAGE_AREA).tobytes() == page.tobytes(), "the progress box stayed")

    # Esc on the formset's only page asks to quit; Ok ends the call.
    pc.send_key("esc")
    pc.wait_idle()
    pc.send_key("ret")
    assert pc.wait_for_line(r"VornDialogs: (\S+) setup returned").group(1) == "EFI_SUCCESS"
    assert pc.wait_for_line(r"VornDialogs: (\S+) done").group(1) == "EFI_SUCCESS"


# The engine's own texts in a box (the buttons) come in the platform's language, in text mode as well.
@pytest.mark.screens
@pytest.mark.parametrize("code", ["de-DE", "ru-RU", "ja-JP"])
def test_the_text_boxes_speak_the_platforms_language(dialogs_machine, screens, code):
    pc = dialogs_machine.start()
    pc.wait_for_line(r"VornDialogs: ready message box ok$")  # the first boot has made the variable store
    pc.power_off()
    put_variable(pc.drives.flash, "PlatformLang", varstore.EFI_GLOBAL_VARIABLE_GUID, NV_BS_RT, code.encode() + b"\0")
    pc.start()
    run = DialogRun(pc, screens)
    for name, keys, result in (("message box ok", ["ret"], 0), ("message box ok cancel", ["right", "ret"], 1),
                               ("message box yes no", ["ret"], 0)):
        run.open(name, f"dialog-{code}-{name.replace(' ', '-')}")
        reply = run.answer(name, keys, r"result (\d+)")
        assert (reply.group(1), int(reply.group(2))) == ("EFI_SUCCESS", result), name
        run.restored(name)
    assert bytes(pc.variable("PlatformLang").data).rstrip(b"\0") == code.encode()
