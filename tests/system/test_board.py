"""The reference board's base drivers on the emulated PC: the status-code sink's line on the debug console, boot
options for the disk made once, the graphics mode the setup takes, and a key and a click arriving through the
board's own input protocols."""

from __future__ import annotations

import re
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

import emulated_pc
import varstore
from harness import BOOTED, PC

FIRMWARE_BUILD = emulated_pc.ROOT / "build" / "fw"
PYTHON = "/usr/bin/python3"
SINK_LINE = r"VornBoard: status codes reach the debug console"
DISK_OPTION = "UEFI: Vorn Test Disk, Partition 1"
BOOT_OPTION_NAME = re.compile(r"Boot[0-9A-F]{4}")
F2_SCAN_CODE = "0x000C"
LEFT_BUTTON, NO_BUTTON = 6, 0


def _needs_our_flash(images) -> None:
    if images.stock_firmware:
        pytest.skip("build/firmware.fd is missing: the board's drivers are in it (make firmware)")


def _description(option: bytes) -> str:
    # Attributes (4 bytes), the path list's length (2), then the NUL-terminated UCS-2 description.
    text = option[6:]
    end = next((i for i in range(0, len(text) - 1, 2) if text[i : i + 2] == b"\0\0"), len(text))
    return text[:end].decode("utf-16-le")


def _boot_options(pc: PC) -> dict[int, str]:
    return {int(name[4:], 16): _description(v.data) for (name, guid), v in pc.variables().items()
            if guid == varstore.EFI_GLOBAL_VARIABLE_GUID and BOOT_OPTION_NAME.fullmatch(name)}  # fmt: skip


def _boot_order(pc: PC) -> list[int]:
    order = pc.variable("BootOrder")
    assert order is not None, "no BootOrder"
    return [int.from_bytes(order.data[i : i + 2], "little") for i in range(0, len(order.data) - 1, 2)]


def test_the_sink_writes_status_codes_to_the_debug_console(images, pc):
    _needs_our_flash(images)
    pc.wait_for_line(SINK_LINE)


def test_the_disk_gets_one_boot_option_that_lasts(images, pc):
    _needs_our_flash(images)
    pc.wait_for_line(BOOTED)
    options = _boot_options(pc)
    ours = [number for number, description in options.items() if description == DISK_OPTION]
    assert len(ours) == 1, f"boot options: {options}"
    assert ours[0] in _boot_order(pc)
    pc.reset()
    pc.wait_for_line(BOOTED)
    assert _boot_options(pc) == options
    assert _boot_order(pc).count(ours[0]) == 1


# --- the input probe ----------------------------------------------------------------------------------------


@pytest.fixture(scope="session")
def probe_firmware(tmp_path_factory) -> Path:
    """Our flash image with the board and the input probe in our volume, and no setup driver to read input first."""
    parts = {
        "board": FIRMWARE_BUILD / "board" / "base" / "board.efi",
        "boardprobe": FIRMWARE_BUILD / "tests" / "firmware" / "boardprobe.efi",
        "shell": FIRMWARE_BUILD / "image" / "shell.efi",
    }
    platform_code = FIRMWARE_BUILD / "image" / "platform-code.fd"
    missing = [str(p) for p in (*parts.values(), platform_code) if not p.exists()]
    if missing:
        pytest.skip(f"the firmware build lacks {', '.join(missing)} (make firmware)")
    image = tmp_path_factory.mktemp("probe") / "probe.fd"
    files = [argument for key, path in parts.items() for argument in ("--file", f"{key}={path}")]
    subprocess.run([PYTHON, str(emulated_pc.ROOT / "tools" / "mkfd.py"), "--platform-code", str(platform_code),
                    *files, str(image)], check=True, capture_output=True)  # fmt: skip
    return image


@pytest.fixture
def probe_pc(probe_firmware, images, accel):
    workdir = Path(tempfile.mkdtemp(prefix="vorn-pc-"))
    machine = PC(workdir, probe_firmware, images.disk, images.usb, accel)
    try:
        yield machine.start()
    finally:
        machine.close()
        shutil.rmtree(workdir, ignore_errors=True)


def test_the_setup_finds_1024_by_768_first_and_gets_it(probe_pc):
    mode = probe_pc.wait_for_line(r"VornBoardProbe: first 1024-wide mode (.*)")
    assert mode.group(1) == "1024 x 768, set: 1024 x 768 as mode asked"


def test_a_key_and_a_click_arrive_through_the_boards_protocols(probe_pc):
    handles = probe_pc.wait_for_line(r"VornBoardProbe: (no )?key-code protocol on the console-out handle")
    assert handles.group(1) is None, "the key-code protocol is not on the console-out handle"
    probe_pc.wait_for_line(r"VornBoardProbe: ready")
    probe_pc.send_key("f2")
    key = probe_pc.wait_for_line(r"VornBoardProbe: key scan (0x[0-9A-F]{4}) char (0x[0-9A-F]{4})")
    assert key.groups() == (F2_SCAN_CODE, "0x0000")

    probe_pc.click(100, 200)
    press = probe_pc.wait_for_line(rf"VornBoardProbe: pointer (\d+) (\d+) button {LEFT_BUTTON}\b")
    assert (int(press.group(1)), int(press.group(2))) == (100, 200)
    release = probe_pc.wait_for_line(r"VornBoardProbe: pointer (\d+) (\d+) button (\d+)")
    assert (int(release.group(1)), int(release.group(2)), int(release.group(3))) == (100, 200, NO_BUTTON)
    probe_pc.wait_for_line(r"VornBoardProbe: done")
