#!/usr/bin/python3
"""The graphical setup on the emulated PC: from the run's start to its first whole frame, and what a focus move (the
Down and Up keys among rows already on the screen) costs: the time from the key's arrival to the end of the last
transfer it causes, and the pixels it copies to the screen.

The driver stamps these with the time-stamp counter and writes them on the debug console once the screen is still
("vorn: start <step> <us> us, <n> ticks" for each step of the start, "vorn: first frame ...", and "vorn: key painted
<us> us, <n> ticks, <n> transfers, <n> pixels, key at <counter>" before the idle line that follows a key), so neither
the serial transport nor the idle report's 100 ms look enter the figures. The driver's own rate of the counter comes
from a 2 ms stall at boot, which a busy host throws off; the bench times the counter itself, from the counter at each
key against the moment it sent the key (seconds apart, so the keyboard's polling jitter is lost in it), and gives
the figures in that rate; the times to the idle line, as seen from outside, are given beside them. The changed share
counts the 16 x 16 tiles in which the screens before and after a move differ, a floor under what must be transferred.
A move that scrolls the page (its rows slide for a few frames) is reported on its own: the same PC boots again with
four more boot options, which make the Boot tab taller than the page area, and Down moves the focus from its first row
until the driver's trace of a key says that its paint scrolled (", scrolled <n> steps over <w> x <h>", the slide's
steps and the viewport they moved in). That move must have transferred at least the viewport; a page that never
scrolls, or a scroll that transferred less, fails the bench instead of giving a figure. SETUP_BENCH_RUNS=N does all
this N times (default 1); each figure is then the fastest (or largest) over all runs, the first frame also as the
median and the slowest, and the per-run figures go to standard error.
"""
import os
import re
import statistics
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
from PIL import ImageChops  # noqa: E402
from test_passwords import put_variable  # noqa: E402

ENTERED = r"graphical setup: 1024 x 768"
START_STEP = re.compile(r"vorn: start (.+) (\d+) us, (\d+) ticks")
FIRST_FRAME = r"vorn: first frame (\d+) us, (\d+) ticks"
KEY_PAINTED = re.compile(r"vorn: key painted (\d+) us, (\d+) ticks, (\d+) transfers, (\d+) pixels, key at (\d+)"
                         r"(?:, scrolled (\d+) steps over (\d+) x (\d+))?")
SCREEN_PIXELS = 1024 * 768
# From the first row of the Main tab: moves among its first three rows keep the page where it is.
FOCUS_MOVES = ["down", "down", "up", "up"] * 2
# The boot options the scrolling run adds beside the disk's own, each a copy of it under a name of its own. Each
# brings a row to the Boot tab (its place in the boot order): with the disk's own that tab has 20 rows, three more
# than the page area shows.
EXTRA_BOOT_OPTIONS = [(0x00B1, "Vorn Test Disk, second entry"), (0x00B2, "Vorn Test Disk, third entry"),
                      (0x00B3, "Vorn Test Disk, fourth entry"), (0x00B4, "Vorn Test Disk, fifth entry")]
BOOT_TAB = (514, 91)
MAX_SCROLL_DOWNS = 40  # Downs from the Boot tab's first row before the bench gives up on a scroll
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
    return (painted[-1] if painted else None), idle, pressed


def counter_rate(stamps: list) -> float:
    """Counter ticks per millisecond, from the first and the last key's stamps of one boot against the bench's
    clock (the counter starts afresh at each boot)."""
    (first_sent, first_tick), (last_sent, last_tick) = stamps[0], stamps[-1]
    return (last_tick - first_tick) / ((last_sent - first_sent) * 1000)


def enter_setup(pc: PC):
    """From power-on: DEL at POST, then the graphical setup's first still screen. Gives the moment it entered."""
    pc.start()
    pc.wait_idle()
    pc.send_key("del")
    pc.wait_for_line(ENTERED)
    return time.monotonic()


def load_option(data: bytes, description: str) -> bytes:
    """The same load option under another description."""
    attributes, path_size = struct.unpack_from("<IH", data)
    end = 6
    while data[end:end + 2] != b"\0\0":
        end += 2
    return struct.pack("<IH", attributes, path_size) + (description + "\0").encode("utf-16-le") + data[end + 2:]


def add_boot_options(pc: PC) -> None:
    """While the PC is off: the extra boot options after the disk's own in "BootOrder"."""
    order = pc.variable("BootOrder")
    if order is None or len(order.data) < 2:
        raise RuntimeError("setup_bench: the first boot stored no boot option to copy")
    first = int.from_bytes(order.data[:2], "little")
    option = pc.variable(f"Boot{first:04X}")
    if option is None:
        raise RuntimeError(f"setup_bench: Boot{first:04X} is in the boot order but not stored")
    for number, name in EXTRA_BOOT_OPTIONS:
        put_variable(pc.drives.flash, f"Boot{number:04X}", varstore.EFI_GLOBAL_VARIABLE_GUID, option.attributes,
                     load_option(option.data, name))
    numbers = order.data + b"".join(struct.pack("<H", number) for number, _ in EXTRA_BOOT_OPTIONS)
    put_variable(pc.drives.flash, "BootOrder", varstore.EFI_GLOBAL_VARIABLE_GUID, order.attributes, numbers)


def scrolling_move(pc: PC) -> dict:
    """On the Boot tab, Down from its first row until a key's paint scrolled the page: that key's figures, with
    the stamps of every key pressed on the way (for the counter's rate of this boot)."""
    for _ in range(2):  # the first click may only take the focus to the bar while the page slides in
        pc.click(*BOOT_TAB)
        pc.wait_idle()
    stamps = []
    for _ in range(MAX_SCROLL_DOWNS):
        painted, _, pressed = press(pc, "down")
        if painted is None:
            continue
        stamps.append((pressed, int(painted.group(5))))
        if painted.group(6) is not None:
            return {"ticks": int(painted.group(2)), "pixels": int(painted.group(4)), "steps": int(painted.group(6)),
                    "viewport": (int(painted.group(7)), int(painted.group(8))), "stamps": stamps}
    return {"stamps": stamps}


def one_run(folder: Path) -> dict:
    images = make_images(folder / "images")
    (folder / "pc").mkdir()
    pc = PC(folder / "pc", images.firmware, images.disk, images.usb, emulated_pc.accelerator())
    run = {"steps": {}, "moves": [], "pixels": [], "transfers": [], "idle": [], "shares": [], "scroll": None,
           "stamps": []}
    try:
        entered = enter_setup(pc)
        start = pc._cursor  # noqa: SLF001
        first = pc.wait_for_line(FIRST_FRAME)
        run["first_frame_driver_us"] = int(first.group(1))
        run["first_frame_ticks"] = int(first.group(2))
        for line in lines_since(pc, start):
            if step := START_STEP.search(line):
                run["steps"][step.group(1)] = int(step.group(3))
        pc.wait_idle()
        run["entry_to_idle"] = time.monotonic() - entered
        for key in FOCUS_MOVES:
            before = pc.screenshot()
            painted, idle, pressed = press(pc, key)
            run["idle"].append(idle)
            if painted:
                run["moves"].append(int(painted.group(2)))
                run["transfers"].append(int(painted.group(3)))
                run["pixels"].append(int(painted.group(4)))
                run["stamps"].append((pressed, int(painted.group(5))))
            run["shares"].append(changed_share(before, pc.screenshot()))
        pc.power_off()
        add_boot_options(pc)
        enter_setup(pc)
        pc.wait_idle()
        run["scroll"] = scrolling_move(pc)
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
        if len(run["stamps"]) < 2 or len(run["scroll"]["stamps"]) < 2:
            print("setup_bench: too few key stamps to time the counter", file=sys.stderr)
            return 1
        # From here on every time is in milliseconds of the bench's clock.
        rate = counter_rate(run["stamps"])
        run["rate_ratio"] = run["first_frame_ticks"] / run["first_frame_driver_us"] * 1000 / rate
        run["first_frame"] = run["first_frame_ticks"] / rate
        run["steps"] = {name: ticks / rate for name, ticks in run["steps"].items()}
        run["moves"] = [ticks / rate for ticks in run["moves"]]
        scroll = run["scroll"]
        if "steps" in scroll:
            scroll["ms"] = scroll["ticks"] / counter_rate(scroll["stamps"])
        runs.append(run)
        moves = ", ".join(f"{ms:.1f}" for ms in run["moves"])
        print(f"setup_bench: run {index + 1}: first frame {run['first_frame']:.0f} ms, moves {moves} ms, "
              f"pixels {run['pixels']}, the driver's counter rate {run['rate_ratio']:.3f} x the bench's",
              file=sys.stderr)
        if "steps" in scroll:
            width, height = scroll["viewport"]
            print(f"setup_bench: run {index + 1}: Down {len(scroll['stamps'])} on the Boot tab scrolled: "
                  f"{scroll['ms']:.1f} ms, {scroll['pixels']} pixels, {scroll['steps']} steps over {width} x {height}",
                  file=sys.stderr)
    if not all(run["moves"] for run in runs):
        print("setup_bench: a focus move reported no transfer", file=sys.stderr)
        return 1
    for name, ms in runs[0]["steps"].items():
        print(f"setup_start_{name.replace(' ', '_')} {min(r['steps'].get(name, ms) for r in runs):.1f} ms")
    print(f"setup_entry_to_first_frame {min(r['first_frame'] for r in runs):.0f} ms")
    print(f"setup_entry_to_first_frame_median {statistics.median(r['first_frame'] for r in runs):.0f} ms")
    print(f"setup_entry_to_first_frame_slowest {max(r['first_frame'] for r in runs):.0f} ms")
    print(f"setup_entry_to_idle_report_fastest {min(r['entry_to_idle'] for r in runs) * 1000:.0f} ms")
    moves = [us for r in runs for us in r["moves"]]
    pixels = max(p for r in runs for p in r["pixels"])
    print(f"setup_focus_move_fastest {min(moves):.1f} ms")
    print(f"setup_focus_move_slowest {max(moves):.1f} ms")
    print(f"setup_focus_move_transfers_largest {max(t for r in runs for t in r['transfers'])} transfers")
    print(f"setup_focus_move_pixels_largest {pixels} pixels")
    print(f"setup_focus_move_screen_transferred_largest {pixels / SCREEN_PIXELS * 100:.1f} %")
    print(f"setup_focus_move_screen_share_largest {max(s for r in runs for s in r['shares']) * 100:.1f} %")
    print(f"setup_focus_move_to_idle_report_slowest {max(i for r in runs for i in r['idle']) * 1000:.0f} ms")
    print(f"setup_bench_counter_rate_driver_over_bench {max(r['rate_ratio'] for r in runs):.3f} x")
    failure = scroll_failure(runs)
    if failure:
        print(f"setup_bench: {failure}; no scrolling figure", file=sys.stderr)
        return 1
    scrolls = [r["scroll"] for r in runs]
    print(f"setup_focus_move_scrolling_fastest {min(s['ms'] for s in scrolls):.1f} ms")
    print(f"setup_focus_move_scrolling_pixels_largest {max(s['pixels'] for s in scrolls)} pixels")
    print(f"setup_focus_move_scrolling_steps_largest {max(s['steps'] for s in scrolls)} steps")
    return 0


def scroll_failure(runs: list) -> str | None:
    """Why a run's scrolling move is no scroll of the page, or None when every run's is."""
    for index, run in enumerate(runs, 1):
        scroll = run["scroll"]
        if "steps" not in scroll:
            return f"run {index}: {MAX_SCROLL_DOWNS} Downs on the Boot tab never scrolled the page"
        width, height = scroll["viewport"]
        if scroll["pixels"] < width * height:
            return (f"run {index}: the scrolling move transferred {scroll['pixels']} pixels, less than its "
                    f"{width} x {height} viewport")
    return None


if __name__ == "__main__":
    sys.exit(main())
