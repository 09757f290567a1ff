#!/usr/bin/python3
"""The graphical setup on the emulated PC: from the run's start to its first whole frame, and what a focus move (the
Down and Up keys among rows already on the screen) costs: the time from the key's arrival to the end of the last transfer it causes, and the pixels it copies
to the screen.

The driver stamps these with the time-stamp counter and writes them on the debug console once the screen is still
("vorn: start <step> <us> us" for each step of the start, "vorn: first frame <us> us", and "vorn: key painted <us> us,
<n> transfers, <n> pixels" before the idle line that follows a key), so neither the serial transport nor the idle
report's 100 ms look enter the figures. The changed share counts the 16 x 16 tiles in which the screens before and
after a move differ, a floor under what must be transferred. A move that scrolls the page (its rows slide for a few
frames) is reported on its own. SETUP_BENCH_RUNS=N boots the PC N times (default 1);
each figure is then the fastest (or largest) over all runs, and the per-run figures go to standard error.
"""
import os
import re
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
START_STEP = re.compile(r"vorn: start (.+) (\d+) us")
FIRST_FRAME = r"vorn: first frame (\d+) us"
KEY_PAINTED = re.compile(r"vorn: key painted (\d+) us, (\d+) transfers, (\d+) pixels")
SCREEN_PIXELS = 1024 * 768
# From the first row of the Main tab: moves among its first three rows keep the page where it is; the
# third Down after them reaches a row at the page's lower edge, and the page scrolls to show it.
FOCUS_MOVES = ["down", "down", "up", "up"] * 2
SCROLLING_MOVES = ["down", "down", "down"]
TILE = 16  # about the grain of the compositor's dirty rectangles


def changed_share(before, after) -> float:
    difference = ImageChops.difference(before, after).convert("L")
    tiles = changed = 0
    for top in range(0, before.height, TILE):
        for left in range(0, before.width, TILE):
            tiles += 1
            if difference.crop((left, top, left + TILE, top + TILE)).getbbox() is not None:
                changed += 1
    return changed / tiles


def lines_since(pc: PC, start: int) -> list[str]:
    """The debug-console lines from `start` up to the last one a wait matched."""
    return pc.debug.lines[start:pc._cursor]  # noqa: SLF001  (the harness keeps the lines it has read)


def press(pc: PC, key: str):
    """The key's paint line (or None when it changed nothing on the screen) and the time to the idle line."""
    pc.mark()
    start = len(pc.debug.lines)
    pressed = time.monotonic()
    pc.send_key(key)
    pc.wait_idle()
    idle = time.monotonic() - pressed
    painted = [m for line in lines_since(pc, start) if (m := KEY_PAINTED.search(line))]
    return (painted[-1] if painted else None), idle


def one_run(folder: Path) -> dict:
    images = make_images(folder / "images")
    (folder / "pc").mkdir()
    pc = PC(folder / "pc", images.firmware, images.disk, images.usb, emulated_pc.accelerator())
    run = {"steps": {}, "moves": [], "pixels": [], "transfers": [], "idle": [], "shares": [], "scroll": None}
    try:
        pc.start()
        pc.wait_idle()
        pc.send_key("del")
        pc.wait_for_line(ENTERED)
        start = pc._cursor  # noqa: SLF001
        run["first_frame_us"] = int(pc.wait_for_line(FIRST_FRAME).group(1))
        for line in lines_since(pc, start):
            if step := START_STEP.search(line):
                run["steps"][step.group(1)] = int(step.group(2))
        pc.wait_idle()
        for key in FOCUS_MOVES:
            before = pc.screenshot()
            painted, idle = press(pc, key)
            run["idle"].append(idle)
            if painted:
                run["moves"].append(int(painted.group(1)))
                run["transfers"].append(int(painted.group(2)))
                run["pixels"].append(int(painted.group(3)))
            run["shares"].append(changed_share(before, pc.screenshot()))
        for key in SCROLLING_MOVES:
            painted, _ = press(pc, key)
        if painted:
            run["scroll"] = (int(painted.group(1)), int(painted.group(3)))
    finally:
        pc.close()
    return run


def main() -> int:
    if not (ROOT / "build" / "firmware.fd").exists():
        print("setup_bench: build/firmware.fd is not built", file=sys.stderr)
        return 1
    runs = []
    for index in range(max(1, int(os.environ.get("SETUP_BENCH_RUNS", "1")))):
        with tempfile.TemporaryDirectory(prefix="vorn-bench-") as scratch:
            run = one_run(Path(scratch))
        runs.append(run)
        moves = ", ".join(f"{us / 1000:.1f}" for us in run["moves"])
        print(f"setup_bench: run {index + 1}: first frame {run['first_frame_us'] / 1000:.0f} ms, moves {moves} ms, "
              f"pixels {run['pixels']}", file=sys.stderr)
    if not all(run["moves"] for run in runs):
        print("setup_bench: a focus move reported no transfer", file=sys.stderr)
        return 1
    for name, us in runs[0]["steps"].items():
        print(f"setup_start_{name.replace(' ', '_')} {min(r['steps'].get(name, us) for r in runs) / 1000:.1f} ms")
    print(f"setup_entry_to_first_frame {min(r['first_frame_us'] for r in runs) / 1000:.0f} ms")
    print(f"setup_entry_to_first_frame_slowest {max(r['first_frame_us'] for r in runs) / 1000:.0f} ms")
    moves = [us for r in runs for us in r["moves"]]
    pixels = max(p for r in runs for p in r["pixels"])
    print(f"setup_focus_move_fastest {min(moves) / 1000:.1f} ms")
    print(f"setup_focus_move_slowest {max(moves) / 1000:.1f} ms")
    print(f"setup_focus_move_transfers_largest {max(t for r in runs for t in r['transfers'])} transfers")
    print(f"setup_focus_move_pixels_largest {pixels} pixels")
    print(f"setup_focus_move_screen_transferred_largest {pixels / SCREEN_PIXELS * 100:.1f} %")
    print(f"setup_focus_move_screen_share_largest {max(s for r in runs for s in r['shares']) * 100:.1f} %")
    print(f"setup_focus_move_to_idle_report_slowest {max(i for r in runs for i in r['idle']) * 1000:.0f} ms")
    scrolls = [r["scroll"] for r in runs if r["scroll"] is not None]
    if scrolls:
        print(f"setup_focus_move_scrolling_fastest {min(us for us, _ in scrolls) / 1000:.1f} ms")
        print(f"setup_focus_move_scrolling_pixels_largest {max(p for _, p in scrolls)} pixels")
    return 0


if __name__ == "__main__":
    sys.exit(main())
