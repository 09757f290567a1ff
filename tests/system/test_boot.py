"""Power-on to a booted PC: it shows something, and what the firmware stores survives a reset and a power cycle."""

import struct
import subprocess
import tempfile
import uuid
from pathlib import Path

import pytest

import emulated_pc
import varstore
from harness import BOOTED
from harness.screen import ink_fraction
from test_passwords import put_variable

MONOTONIC_COUNTER_GUID = uuid.UUID("eb704011-1402-11d3-8e77-00a0c969723b")
MIN_INK = 0.001  # a cursor alone is less than this; a line of text is more


@pytest.mark.screens
def test_boot_shows_a_screen(pc, screens):
    pc.wait_for_line(BOOTED)
    screens.save(pc, "boot")
    screen = pc.screenshot()
    assert screen.width >= 640 and screen.height >= 480
    assert ink_fraction(screen) > MIN_INK, "the screen is blank"


def _boot_count(pc) -> int:
    # The firmware keeps the high half of its monotonic counter in MTC and adds one to it on every boot.
    counter = pc.variable("MTC", MONOTONIC_COUNTER_GUID)
    assert counter is not None, f"no MTC variable among {sorted(name for name, _ in pc.variables())}"
    assert counter.attributes == (
        varstore.ATTR_NON_VOLATILE | varstore.ATTR_BOOTSERVICE_ACCESS | varstore.ATTR_RUNTIME_ACCESS
    )
    assert len(counter.data) == 4
    return int.from_bytes(counter.data, "little")


def test_stored_variable_lasts_through_reset_and_power_cycle(pc):
    pc.wait_for_line(BOOTED)
    first = _boot_count(pc)
    pc.reset()
    pc.wait_for_line(BOOTED)
    assert _boot_count(pc) == first + 1
    pc.power_cycle()
    pc.wait_for_line(BOOTED)
    assert _boot_count(pc) == first + 2


def test_typed_keys_reach_the_booted_loader(pc):
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    pc.type_text(emulated_pc.KEYBOARD_PHRASE)
    pc.send_key("ret")
    verdict = pc.wait_for_line(f"{emulated_pc.KEYBOARD_OK}|{emulated_pc.KEYBOARD_MISMATCH}")
    assert verdict.group(0) == emulated_pc.KEYBOARD_OK


SETUP_ENTERED = r"graphical setup: 1024 x 768"
RETURNING = "Vorn test OS loader: returning"


def _blank_disk(pc) -> None:
    with open(pc.drives.disk, "r+b") as disk:
        size = disk.seek(0, 2)
        disk.truncate(0)
        disk.truncate(size)


def _returning_loader(pc) -> None:
    """The disk's loader says it started, then returns to the firmware."""
    target = emulated_pc.fat_target(pc.drives.disk)
    config = emulated_pc.loader_config().split("while true", 1)[0] + f"echo {RETURNING}\nexit\n"
    with tempfile.TemporaryDirectory() as scratch:
        workdir = Path(scratch)
        loader = workdir / "BOOTX64.EFI"
        subprocess.run(["grub-mkimage", "-O", "x86_64-efi", "-p", "/EFI/BOOT", "-o", str(loader),
                        *emulated_pc.GRUB_MODULES, "minicmd"], check=True, capture_output=True)
        emulated_pc._put_file(target, "EFI/BOOT/BOOTX64.EFI", loader.read_bytes(), workdir)
        emulated_pc._put_file(target, "EFI/BOOT/grub.cfg", config.encode(), workdir)


def test_without_a_loader_post_opens_setup(make_pc):
    pc = make_pc()
    _blank_disk(pc)
    pc.start()
    pc.wait_for_line(r"POST flow: waiting (\d+) x 100 ms")
    pc.wait_for_line(SETUP_ENTERED)


def test_a_missing_loader_file_fails_its_option_and_setup_opens(make_pc):
    pc = make_pc().start()
    started = pc.wait_for_line(r"Boot: starting (Boot[0-9A-F]{4})")
    pc.wait_for_line(emulated_pc.LOADER_STARTED)  # the first start stores the disk's option
    pc.power_off()
    subprocess.run(["mdel", "-i", emulated_pc.fat_target(pc.drives.disk), "::/EFI/BOOT/BOOTX64.EFI"],
                   env=emulated_pc._mtools_env(), check=True, capture_output=True)
    option = pc.variable(started.group(1))
    pc.start()
    pc.wait_for_line(rf"Boot: starting {started.group(1)}")
    pc.wait_for_line(SETUP_ENTERED)
    kept = pc.variable(started.group(1))
    assert kept is not None and (kept.attributes, kept.data) == (option.attributes, option.data), "the option changed"


def test_a_loader_that_returns_is_left_and_setup_opens(make_pc):
    pc = make_pc()
    _returning_loader(pc)
    pc.start()
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    pc.wait_for_line(SETUP_ENTERED)


LEGACY_DEV_ORDER_GUID = uuid.UUID("a56074db-65fe-45f7-bd21-2d2bdd8e9652")
NV_BS_RT = varstore.ATTR_NON_VOLATILE | varstore.ATTR_BOOTSERVICE_ACCESS | varstore.ATTR_RUNTIME_ACCESS


def _hostile_boot_variables() -> list[tuple[str, uuid.UUID, bytes]]:
    active = struct.pack("<I", 1)
    description = "Lies\0".encode("utf-16-le")
    return [
        # A path list said to be far longer than the option.
        ("Boot0007", varstore.EFI_GLOBAL_VARIABLE_GUID, active + struct.pack("<H", 0xFFF0) + description + b"\x7f\xff"),
        # A description without its terminator.
        ("Boot0008", varstore.EFI_GLOBAL_VARIABLE_GUID, active + struct.pack("<H", 4) + "Open".encode("utf-16-le")),
        # A device path whose first node claims 2 bytes.
        ("Boot0009", varstore.EFI_GLOBAL_VARIABLE_GUID,
         active + struct.pack("<H", 8) + description + bytes([4, 4, 2, 0, 0x7F, 0xFF, 4, 0])),
        # A hot key that names three keys and holds none.
        ("Key0000", varstore.EFI_GLOBAL_VARIABLE_GUID, struct.pack("<IIH", 0xC0000000, 0, 7)),
        # A legacy group whose length runs past the variable.
        ("LegacyDevOrder", LEGACY_DEV_ORDER_GUID, struct.pack("<IH", 2, 0x400) + struct.pack("<H", 1)),
    ]


def test_hostile_boot_variables_are_passed_over_and_the_disk_still_boots(make_pc):
    pc = make_pc().start()
    pc.wait_for_line(emulated_pc.LOADER_STARTED)  # the first start formats the store
    pc.power_off()
    for name, guid, data in _hostile_boot_variables():
        put_variable(pc.drives.flash, name, guid, NV_BS_RT, data)
    pc.start()
    skipped = {pc.wait_for_line(r"Boot options: (Boot000[789]) is malformed, skipped").group(1) for _ in range(3)}
    assert skipped == {"Boot0007", "Boot0008", "Boot0009"}
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
