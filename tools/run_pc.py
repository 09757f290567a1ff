#!/usr/bin/python3
"""Starts the emulated PC for a developer (`make run`).

The PC runs from build/run/: a working copy of the flash, so settings last between runs; a GPT boot disk
with the test OS loader; a FAT32 USB drive with a few files and the update capsule of the built image. It
opens a window when there is a display, else it serves VNC on loopback only. The debug console goes to build/run/debug.log, the serial line to
build/run/serial.log. Delete build/run/firmware.fd to start with factory settings.
"""

from __future__ import annotations

import argparse
import os
import socket
import subprocess
import sys
from pathlib import Path

import emulated_pc
from emulated_pc import PcError

RUN = emulated_pc.ROOT / "build" / "run"
UPDATE_CAPSULE = emulated_pc.ROOT / "build" / "update.cap"
VNC_BASE_PORT = 5900
VNC_DISPLAYS = range(0, 100)


def free_vnc_display() -> int:
    for display in VNC_DISPLAYS:
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
            try:
                probe.bind(("127.0.0.1", VNC_BASE_PORT + display))
            except OSError:
                continue
            return display
    raise PcError(f"no free VNC port from {VNC_BASE_PORT} to {VNC_BASE_PORT + VNC_DISPLAYS[-1]}")


def prepare_drives(firmware: Path) -> emulated_pc.Drives:
    drives = emulated_pc.Drives(RUN / "firmware.fd", RUN / "disk.img", RUN / "usb.img")
    if emulated_pc.flash_in_use(drives.flash):
        raise PcError(f"the PC is already running from {drives.flash}")
    print(f"run_pc: {emulated_pc.refresh_working_flash(firmware, drives.flash)}")
    # The drives are made once; what the PC or the developer puts on them stays.
    if not drives.disk.exists():
        emulated_pc.make_boot_disk(drives.disk)
        print(f"run_pc: new boot disk {drives.disk}")
    if not drives.usb.exists():
        emulated_pc.make_usb_drive(drives.usb)
        # The update tool has a file to offer from the start: the capsule of the image that runs.
        if UPDATE_CAPSULE.exists():
            emulated_pc.put_file(drives.usb, UPDATE_CAPSULE.name.upper(), UPDATE_CAPSULE)
        print(f"run_pc: new USB drive {drives.usb}")
    return drives


def display_arguments() -> list[str]:
    if os.environ.get("DISPLAY"):
        return []  # QEMU's own window
    display = free_vnc_display()
    print(f"run_pc: no display; VNC on 127.0.0.1:{VNC_BASE_PORT + display} (display :{display}), loopback only")
    return ["-display", "none", "-vnc", f"127.0.0.1:{display}"]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("--firmware", type=Path, default=emulated_pc.ROOT / "build" / "firmware.fd",
                        help="flash image to run (default: build/firmware.fd)")
    options = parser.parse_args()
    try:
        if not options.firmware.exists():
            raise PcError(f"{options.firmware} is missing: `make firmware` builds it")
        RUN.mkdir(parents=True, exist_ok=True)
        drives = prepare_drives(options.firmware)
        accel = emulated_pc.accelerator()
        argv = [*emulated_pc.qemu_command(drives, accel), *display_arguments(),
                "-debugcon", f"file:{RUN / 'debug.log'}",
                "-global", f"isa-debugcon.iobase={emulated_pc.DEBUG_CONSOLE_PORT:#x}",
                "-serial", f"file:{RUN / 'serial.log'}"]  # fmt: skip
    except (OSError, PcError) as error:
        print(f"run_pc: {error}", file=sys.stderr)
        return 1
    print(f"run_pc: {accel.upper()}; debug console in {RUN / 'debug.log'}; close the window or press Ctrl-C to stop")
    try:
        return subprocess.run(argv, check=False).returncode
    except KeyboardInterrupt:
        return 0  # QEMU got the same Ctrl-C and has stopped


if __name__ == "__main__":
    sys.exit(main())
