"""POST on the emulated PC: the logo with the setup hint, the wait for hot keys, then the boot of the disk's loader.

The POST screen, the boot launcher and the setup data live in modules of the setup driver that are built apart from
the POST flow; until the flash image carries the driver with all of them, these tests say so and skip.
"""

import shutil
import subprocess
import time
import uuid
from pathlib import Path

import emulated_pc
import pytest
import varstore

ROOT = Path(__file__).resolve().parents[2]
SETUP_ELF = ROOT / "build" / "fw" / "engine" / "core" / "start" / "setup.elf"
# A function of each module the main road needs, and the module it stands for.
NEEDED = {"InitPostScreen": "POST screen", "DrawImageAt": "graphics screen", "BootLoadOption": "boot launcher",
          "EnumerateBootOptions": "boot options", "BuildVariableCache": "variable cache"}
HINT_GREY = (0x98, 0x98, 0x98)  # the hint line's colour
TIMEOUT_SECONDS = 3
ENGINE_SETUP = ("ZYMQRXSetup", uuid.UUID("c811fa38-42c8-4579-a9bb-60e94eddfb34"))
ENGINE_SETUP_SIZE = 81
QUIET_BOOT_BYTE, SCALED_LOGO = 80, 2


def _missing_modules() -> list[str]:
    if not SETUP_ELF.exists() or shutil.which("nm") is None:
        return ["the setup driver"]
    symbols = subprocess.run(["nm", "-C", str(SETUP_ELF)], capture_output=True, text=True, check=True).stdout
    defined = {line.split(" ", 2)[2].split("(")[0] for line in symbols.splitlines()
               if len(line.split(" ", 2)) == 3 and line.split(" ", 2)[1] in "TtW"}
    return [module for name, module in NEEDED.items() if name not in defined]


pytestmark = pytest.mark.skipif(bool(_missing_modules()),
                                reason=f"the setup driver is built without: {', '.join(_missing_modules())}")


def _hint_pixels(screen) -> int:
    # The hint stands centred near the bottom of the logo screen.
    band = screen.convert("RGB").crop((0, screen.height * 3 // 4, screen.width, screen.height))
    return sum(1 for pixel in band.getdata() if pixel == HINT_GREY)


def test_logo_hint_then_the_loader_boots_after_the_timeout(pc):
    pc.wait_for_line(r"POST flow: waiting (\d+) x 100 ms")
    waited_from = time.monotonic()
    assert _hint_pixels(pc.screenshot()) > 50, "no hint line on the logo screen"
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    assert time.monotonic() - waited_from >= TIMEOUT_SECONDS


def test_typed_keys_reach_the_loader_booted_by_the_post_flow(pc):
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    pc.type_text(emulated_pc.KEYBOARD_PHRASE)
    pc.send_key("ret")
    verdict = pc.wait_for_line(f"{emulated_pc.KEYBOARD_OK}|{emulated_pc.KEYBOARD_MISMATCH}")
    assert verdict.group(0) == emulated_pc.KEYBOARD_OK


def test_a_blank_store_gets_the_boards_settings_and_the_disk_boots_after_its_time_out(pc):
    # The flash image comes with an empty variable store: this is the PC's first start.
    waiting = pc.wait_for_line(r"POST flow: waiting (\d+) x 100 ms")
    assert int(waiting.group(1)) == TIMEOUT_SECONDS * 10
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    timeout = pc.variable("Timeout")
    assert timeout is not None and timeout.data == TIMEOUT_SECONDS.to_bytes(2, "little")
    setup = pc.variable(*ENGINE_SETUP)
    assert setup is not None and len(setup.data) == ENGINE_SETUP_SIZE
    assert setup.data[QUIET_BOOT_BYTE] == SCALED_LOGO
    assert setup.attributes & varstore.ATTR_RUNTIME_ACCESS == 0, "the OS could read the setup passwords"
    order = pc.variable("BootOrder")
    assert order is not None and len(order.data) >= 2
    first = int.from_bytes(order.data[:2], "little")
    assert pc.variable(f"Boot{first:04X}") is not None, f"BootOrder starts with Boot{first:04X}, which is absent"
    assert pc.variable("BootNext") is None
