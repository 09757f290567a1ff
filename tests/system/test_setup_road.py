"""The main road on the emulated PC: DEL at POST enters the graphical setup at 1024 x 768, the first page shows,
keys and the pointer move the focus, a changed value goes into the working cache, F10 saves it and the PC resets
with the value stored.

The setup pages are built by modules of the setup driver that arrive one by one; until the driver carries the
Advanced frame, the run finds no page to show, ends, and POST boots on, which the first test checks.
"""

import shutil
import subprocess
import time
import uuid
from pathlib import Path

import emulated_pc
import pytest

ROOT = Path(__file__).resolve().parents[2]
SETUP_ELF = ROOT / "build" / "fw" / "engine" / "core" / "start" / "setup.elf"
ENGINE_SETUP_GUID = uuid.UUID("C811FA38-42C8-4579-A9BB-60E94EDDFB34")
CHANGE_FLAG_GUID = uuid.UUID("2827F36B-ED7A-4013-A21A-A20988110B1C")
DISPLAY_MODE_BYTE = 80  # "Setup Display Mode" on the first page
DISPLAY_MODE_NATIVE = 2
PASSED_LINK_ROW = (600, 390)  # in the "Administrator Password" row, right of its text
USER_PASSWORD_ROW = (600, 418)  # in the "User Password" row, right of its text
DEVICES_TAB = (330, 84)
SUB_PAGE_HEADER = (600, 137)  # the sub-page's back bar, where the tab page has its first row
ACCENT = (0x1C, 0xEC, 0xFE)
OK_SHOWS_WITHIN = 5.0  # seconds
SAVE_REVIEW_OK_X = 625  # inside the review's Ok, left of its text; its height follows the lines the review lists


def click_save_review_ok(pc) -> None:
    """Clicks the save review's Ok where it stands: the review opens with it focused, so it is the lowest
    accent on its column (the panel is as tall as its list)."""
    deadline = time.monotonic() + OK_SHOWS_WITHIN
    while True:  # a pop-up may still fade in after the idle line of its key
        screen = pc.screenshot().convert("RGB")
        lit = {y for y in range(screen.height) if screen.getpixel((SAVE_REVIEW_OK_X, y)) == ACCENT}
        if lit or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    assert lit, "the save review shows no focused Ok"
    bottom = max(lit)
    top = bottom
    while top - 1 in lit:
        top -= 1
    pc.click(SAVE_REVIEW_OK_X, (top + bottom) // 2)


ENTERED = r"graphical setup: 1024 x 768"
ENDED = r"graphical setup: ended: (\S+)"


def _defined(symbol: str) -> bool:
    if not SETUP_ELF.exists() or shutil.which("nm") is None:
        return False
    listing = subprocess.run(["nm", "-C", str(SETUP_ELF)], capture_output=True, text=True, check=True).stdout
    return any(line.split(" ", 2)[2].startswith(symbol + "(") for line in listing.splitlines()
               if len(line.split(" ", 2)) == 3 and line.split(" ", 2)[1] in "TtW")


HAS_PAGES = _defined("InitAdvancedMode") and _defined("CreateNodeWidgets")
needs_driver = pytest.mark.skipif(not _defined("RunGuiSession"), reason="the setup driver has no graphical setup")


def _enter_setup(pc, wait_for_post=True):
    if wait_for_post:
        pc.wait_idle()
    pc.send_key("del")
    pc.wait_for_line(ENTERED)
    # The pointer is set up for the screen: its area, the arrow shape, the normal cursor state.
    pc.wait_for_line(r"VornBoard: pointer area 0 0 1024 768")
    pc.wait_for_line(r"VornBoard: pointer cursor shape 3")
    pc.wait_for_line(r"VornBoard: pointer cursor state 2")
    # The GUI's pictures: their set is opened for the run.
    pc.wait_for_line(r"VornBoard: image set opened")
    # The three TrueType faces of the setup come from our volume.
    assert pc.wait_for_line(r"graphical setup: (\d+) fonts").group(1) == "3"


def _ink(screen) -> float:
    pixels = list(screen.convert("RGB").getdata())
    return sum(1 for pixel in pixels if max(pixel) > 0x30) / len(pixels)


@needs_driver
@pytest.mark.skipif(HAS_PAGES, reason="the setup driver builds its pages: the road goes on into them")
def test_del_enters_the_graphical_setup_and_without_pages_post_boots_on(pc):
    _enter_setup(pc)
    assert pc.wait_for_line(ENDED).group(1) == "EFI_NOT_FOUND", "a run without pages ends with no page found"
    pc.wait_for_line(emulated_pc.LOADER_STARTED)


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_del_shows_the_first_page_and_keys_and_the_pointer_move_the_focus(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    first = pc.screenshot()
    screens.save(pc, "setup-first-page")
    assert (first.width, first.height) == (1024, 768)
    assert _ink(first) > 0.05, "the first page is blank"
    pc.send_key("down")
    pc.wait_idle()
    moved = pc.screenshot()
    screens.save(pc, "setup-focus-moved")
    assert moved.tobytes() != first.tobytes(), "Down moved no focus"
    pc.click(512, 300)
    pc.wait_idle()
    assert pc.screenshot().tobytes() != moved.tobytes(), "a click moved no focus"


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_a_changed_value_is_saved_with_f10_and_stored_after_the_reset(pc, screens):
    pc.wait_idle()
    before = pc.variable("ZYMQRXSetup", ENGINE_SETUP_GUID)
    assert before is not None and before.data[DISPLAY_MODE_BYTE] == DISPLAY_MODE_NATIVE
    _enter_setup(pc, wait_for_post=False)
    pc.wait_idle()
    # The first page's "Setup Display Mode", two rows below the first focused one: open its choices (the list
    # opens above it, the current choice last), take the one before.
    for key in ("down", "down", "ret", "up", "ret"):
        pc.send_key(key)
        pc.wait_idle()
    screens.save(pc, "setup-value-changed")
    # The rows the focus passed on its way (the two password links) are plain again, not left filled.
    assert pc.screenshot().convert("RGB").getpixel(PASSED_LINK_ROW) != ACCENT, "a focus fill stayed behind"
    pc.send_key("f10")
    pc.wait_idle()
    screens.save(pc, "setup-save-review")
    click_save_review_ok(pc)
    # The run closes the pictures' set before its reset; then POST starts again.
    pc.wait_for_line(r"VornBoard: image set closed")
    pc.wait_for_line(r"POST flow: waiting (\d+) x 100 ms")
    after = pc.variable("ZYMQRXSetup", ENGINE_SETUP_GUID)
    assert after is not None and after.data[DISPLAY_MODE_BYTE] != DISPLAY_MODE_NATIVE, "the change was not stored"
    # The display mode needs no reset, so the save leaves the change flag clear.
    flag = pc.variable("SetupChangeFlag", CHANGE_FLAG_GUID)
    assert flag is not None and flag.data == b"\0\0", f"change flag: {flag}"


def _luminance(pixel) -> float:
    def channel(c: int) -> float:
        v = c / 255.0
        return v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = pixel[:3]
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def _text_contrast(screen, box) -> float:
    """The contrast of a row's text on its ground: the ground is the colour most of the box shows, the text the
    colour that stands out most from it."""
    area = screen.convert("RGB").crop(box)
    counts = area.getcolors(area.width * area.height)
    ground = max(counts)[1]
    lg = _luminance(ground) + 0.05
    return max(max(lg, _luminance(c) + 0.05) / min(lg, _luminance(c) + 0.05) for _, c in counts)


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_a_focus_that_arrives_under_the_resting_pointer_keeps_its_text_readable(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    # The pointer rests on "User Password"; Down brings the focus from the row above.
    pc.move_pointer(*USER_PASSWORD_ROW)
    pc.wait_idle()
    pc.send_key("down")
    pc.wait_idle()
    screen = pc.screenshot()
    screens.save(pc, "setup-focus-under-pointer")
    x, y = USER_PASSWORD_ROW
    assert screen.convert("RGB").getpixel((x, y)) == ACCENT, "the focused row has no focus fill"
    assert _text_contrast(screen, (20, y - 10, 200, y + 10)) >= 4.5, "the focused row's text is hard to read"


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_enter_on_a_submenu_row_opens_it_and_esc_comes_back(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    pc.click(*DEVICES_TAB)
    pc.wait_idle()
    # The devices tab opens on "Processor"; Down reaches "Storage", Enter opens it.
    for key in ("down", "ret"):
        pc.send_key(key)
        pc.wait_idle()
    screens.save(pc, "setup-submenu-by-enter")
    assert pc.screenshot().convert("RGB").getpixel(SUB_PAGE_HEADER) == ACCENT, "Enter opened no sub-page"
    pc.send_key("esc")
    pc.wait_idle()
    assert pc.screenshot().convert("RGB").getpixel(SUB_PAGE_HEADER) != ACCENT, "Esc left the sub-page open"
