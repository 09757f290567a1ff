#!/usr/bin/python3
"""The graphical setup on the emulated PC: from the run's start (the line with the screen size) to its first whole
frame, a focus move (the Down key) to the frame that shows it, and the share of the screen a focus move changes.

The driver says "vorn: idle" on the debug console once a frame is whole and nothing more is pending; it looks every
100 ms, so each time here is an upper bound that may hold up to 100 ms of that wait (and a millisecond or so of
transport). The changed share counts the 16 x 16 tiles in which the screens before and after the move differ: what the
compositor transfers covers at least those pixels. The key is held down for the harness's 60 ms; its press counts.
"""
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path("@VORN_ROOT@")
sys.path[:0] = [str(ROOT / "tests" / "system"), str(ROOT / "tools")]

import emulated_pc  # noqa: E402
from harness import PC, make_images  # noqa: E402
from PIL import ImageChops  # noqa: E402

ENTERED = r"graphical setup: 1024 x 768"
FOCUS_MOVES = 8


TILE = 16  # the changed share counts 16 x 16 tiles, about the grain of the compositor's dirty rectangles


def changed_share(before, after) -> float:
    difference = ImageChops.difference(before, after).convert("L")
    tiles = changed = 0
    for top in range(0, before.height, TILE):
        for left in range(0, before.width, TILE):
            tiles += 1
            if difference.crop((left, top, left + TILE, top + TILE)).getbbox() is not None:
                changed += 1
    return changed / tiles


def main() -> int:
    if not (ROOT / "build" / "firmware.fd").exists():
        print("setup_bench: build/firmware.fd is not built", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory(prefix="vorn-bench-") as scratch:
        folder = Path(scratch)
        images = make_images(folder / "images")
        (folder / "pc").mkdir()
        pc = PC(folder / "pc", images.firmware, images.disk, images.usb, emulated_pc.accelerator())
        try:
            pc.start()
            pc.wait_idle()
            pc.send_key("del")
            pc.wait_for_line(ENTERED)
            entered = time.monotonic()
            pc.wait_idle()
            first_frame = time.monotonic()
            moves = []
            shares = []
            for _ in range(FOCUS_MOVES):
                before = pc.screenshot()
                pc.mark()
                pressed = time.monotonic()
                pc.send_key("down")
                pc.wait_idle()
                moves.append(time.monotonic() - pressed)
                shares.append(changed_share(before, pc.screenshot()))
        finally:
            pc.close()
    print(f"setup_entry_to_first_frame {round((first_frame - entered) * 1000)} ms")
    print(f"setup_focus_move_fastest {round(min(moves) * 1000)} ms")
    print(f"setup_focus_move_slowest {round(max(moves) * 1000)} ms")
    print(f"setup_focus_move_screen_share_largest {max(shares) * 100:.1f} %")
    return 0


if __name__ == "__main__":
    sys.exit(main())
