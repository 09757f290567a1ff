"""The images a test PC starts from: our flash image, the boot disk and the USB drive, made once per test worker."""

from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path

import emulated_pc

BUILT_FIRMWARE = emulated_pc.ROOT / "build" / "firmware.fd"
STOCK_VARIABLES = Path("/usr/share/OVMF/OVMF_VARS_4M.fd")
STOCK_CODE = Path("/usr/share/OVMF/OVMF_CODE_4M.fd")
OUR_VOLUME_SIZE = 4 * 1024 * 1024


@dataclass(frozen=True)
class Images:
    firmware: Path
    disk: Path
    usb: Path
    stock_firmware: bool  # True while the FALLBACK below is in use


def firmware_description() -> str:
    if BUILT_FIRMWARE.exists():
        return str(BUILT_FIRMWARE)
    return "stock OVMF (FALLBACK: build/firmware.fd is missing)"


def stock_firmware_image(path: Path) -> Path:
    """FALLBACK while build/firmware.fd does not exist yet: stock OVMF in our flash layout.

    Erased flash where our volume goes, then OVMF's variable store and its code. It boots to the stock boot
    manager, which starts the test OS loader from the disk. Tests that need our driver cannot pass on it.
    """
    image = b"\xff" * OUR_VOLUME_SIZE + STOCK_VARIABLES.read_bytes() + STOCK_CODE.read_bytes()
    emulated_pc.check_flash_image(image, "the stock OVMF image")
    path.write_bytes(image)
    return path


def make_images(folder: Path) -> Images:
    disk, usb = folder / "disk.img", folder / "usb.img"
    emulated_pc.make_boot_disk(disk)
    emulated_pc.make_usb_drive(usb)
    if BUILT_FIRMWARE.exists():
        emulated_pc.check_flash_image(BUILT_FIRMWARE.read_bytes(), str(BUILT_FIRMWARE))
        return Images(BUILT_FIRMWARE, disk, usb, stock_firmware=False)
    return Images(stock_firmware_image(folder / "stock-firmware.fd"), disk, usb, stock_firmware=True)
