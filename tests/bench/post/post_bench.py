#!/usr/bin/python3
"""POST's part of the start on the emulated PC, with the boot time-out at 0: from the setup driver's entry, and from
the start of the POST flow, to the moment the board is told that a loader is about to start. Between the two the
other drivers of our volume are dispatched and the board connects the devices again, so the setup driver's own time
is its entry plus its POST flow.

The times are taken on the host as the debug-console lines arrive, so each figure carries a millisecond or so of
transport. The PC's first start formats the variable store; the time-out is then set to 0 and the PC started again.
"""
import struct
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path("@VORN_ROOT@")
sys.path[:0] = [str(ROOT / "tests" / "system"), str(ROOT / "tools")]

import emulated_pc  # noqa: E402
import varstore  # noqa: E402
from harness import PC, make_images  # noqa: E402
from test_passwords import put_variable  # noqa: E402

ENTRY = r"vorn: engine strings and font registered"
ENTRY_DONE = r"vorn: engine entry: "
POST_FLOW = r"VornBootManager: running the POST flow"
BEFORE_BOOT = r"VornBoard: board: before boot"
ALL_ACCESS = varstore.ATTR_NON_VOLATILE | varstore.ATTR_BOOTSERVICE_ACCESS | varstore.ATTR_RUNTIME_ACCESS


def main() -> int:
    if not (ROOT / "build" / "firmware.fd").exists():
        print("post_bench: build/firmware.fd is not built", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory(prefix="vorn-bench-") as scratch:
        folder = Path(scratch)
        images = make_images(folder / "images")
        (folder / "pc").mkdir()
        pc = PC(folder / "pc", images.firmware, images.disk, images.usb, emulated_pc.accelerator())
        try:
            pc.start()
            pc.wait_for_line(emulated_pc.LOADER_STARTED)
            pc.power_off()
            put_variable(pc.drives.flash, "Timeout", varstore.EFI_GLOBAL_VARIABLE_GUID, ALL_ACCESS,
                         struct.pack("<H", 0))
            pc.start()
            pc.wait_for_line(ENTRY)
            entry = time.monotonic()
            pc.wait_for_line(ENTRY_DONE)
            entered = time.monotonic()
            pc.wait_for_line(POST_FLOW)
            flow = time.monotonic()
            pc.wait_for_line(BEFORE_BOOT)
            boot = time.monotonic()
        finally:
            pc.close()
    print(f"post_entry_to_boot {round((boot - entry) * 1000)} ms")
    print(f"post_driver_entry {round((entered - entry) * 1000)} ms")
    print(f"post_flow_to_boot {round((boot - flow) * 1000)} ms")
    print(f"post_driver_own_to_boot {round((entered - entry + boot - flow) * 1000)} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
