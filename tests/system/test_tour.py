"""A new user's tour on one emulated PC: every screen and key that the README and the user's guide name is
reached the way a person reaches it, and each one shows. POST's logo with its hint, Tab's text screen and F8's
boot menu; in setup the Advanced tabs, F1 to F12 and ESC, the bar's buttons and the clock, QV Mode with its
boot menu, the update tool from a USB drive and over the Internet, the profile page, the EFI shell, and the
Start page with its Boot and BBS menu pages; then the OS boots.

The PC keeps the flash between the steps: the Internet update switches the network stack on and resets, and
the tour goes on after it. What a step shows is told by the debug console where the driver says it (the page
shown, the shell's return) and otherwise by the screen: a pop-up's band, a changed page area, a file on the
USB drive. `make screenshots` keeps a picture of each screen."""

import time

import emulated_pc
import pytest

from harness.screen import ink_fraction
from test_boot_menu import PAGE_AREA, _page_changed
from test_frame_popups import PAGE_PROMPTS
from test_post_screen import MIN_BANNER_ACCENT_PIXELS, MIN_HINT_PIXELS, _banner_accent_pixels, _hint_pixels
from test_setup_road import ACCENT, HAS_PAGES, needs_driver

pytestmark = [needs_driver, pytest.mark.skipif(not HAS_PAGES, reason="the setup driver builds no Advanced pages")]

POST_WAITS = r"POST flow: waiting (\d+) x 100 ms for hot keys"
SHELL_RETURNED = r"setup: the firmware application returned (\S+)"

# The Advanced frame at 1024 x 768.
TABS = {"Favorites": (53, 91), "Main": (145, 91), "Tuning": (237, 91), "Devices": (329, 91), "Monitor": (421, 91),
        "Boot": (514, 91), "Tools": (605, 91), "Exit": (697, 91)}
LANGUAGE_BUTTON = (261, 53)
LAST_MODIFIED_BUTTON = (523, 752)
HOT_KEYS_BUTTON = (809, 752)
CLOCK = (950, 20)
RESTING_PLACE = (1000, 740)  # over the bottom bar's right end, where the pointer hovers nothing
LOGO = (22, 7, 111, 42)  # the frame's logo: a full-screen page or a pop-up's shade changes it
LED_POPUP = (720, 75, 872, 122)  # below the bar, left of the monitor
SEARCH_RESULTS = (212, 280, 812, 710)  # the search pop-up's list below its field
# A confirmation pop-up is a band across the screen under a line of the accent colour.
BAND_ACCENT_Y = 230
TALL_BAND_ACCENT_Y = 160  # the general help's taller band, for its key list
MIN_BAND_ACCENT = 0.9  # of the line's pixels
# Above a question's band, right of the Boot and BBS menu pages' Back button, whose focus the question takes.
PAGE_UNDER_QUESTION = (240, 0, 1024, BAND_ACCENT_Y - 2)
# The boot menu pop-up of POST and of QV Mode, and its focused row.
BOOT_MENU_AREA = (232, 160, 792, 608)
QV_BOOT_MENU_AREA = (240, 290, 790, 480)
MIN_FOCUS_PIXELS = 2000  # an accent row of a list is some 500 x 20 pixels
# The Exit page's rows by keys from its first row: "Start Screens" is the fifth; behind the two groups and the
# disk's boot override row comes the shell.
START_SCREENS_ROWS = 4
SHELL_ROWS = 11
TOOLS_UPDATE_ROWS = 2  # the Tools tab's third row opens the update tool
PROFILE_ROWS = 3  # the Profiles page: its back bar, "Profile Slot", "Profile Name", then "VORN User Profile"
SHELL_INK = 0.05  # the shell's text on black; a setup page has far more
MESSAGE_LINES = (200, 276, 900, 330)  # a confirmation's message, below its title
POPUP_SETTLE = 5.0  # seconds for a pop-up that slides or fades in to hold still


def _accent_pixels(screen, box) -> int:
    return sum(1 for pixel in screen.crop(box).getdata() if pixel == ACCENT)


def _band_shows(screen) -> bool:
    return any(_accent_pixels(screen, (0, y, screen.width, y + 1)) >= MIN_BAND_ACCENT * screen.width
               for y in (BAND_ACCENT_Y, TALL_BAND_ACCENT_Y))


def _still(pc, box=None):
    """The screen once it holds still: pop-ups fade in and pages slide after the idle line of their key."""
    deadline = time.monotonic() + POPUP_SETTLE
    last = pc.screenshot()
    while time.monotonic() < deadline:
        time.sleep(0.3)
        now = pc.screenshot()
        if (now.crop(box) if box else now).tobytes() == (last.crop(box) if box else last).tobytes():
            return now
        last = now
    return last


def _only_darkens(over, under, box) -> bool:
    """True when `over` is `under` seen through a shade: no pixel of the box is brighter than it was."""
    brighter = sum(1 for a, b in zip(over.crop(box).getdata(), under.crop(box).getdata())
                   if any(x > y + 8 for x, y in zip(a, b)))
    return brighter == 0


class Tour:
    """The PC and the screens fixture: each step presses, looks once the screen holds still, and keeps the picture."""

    def __init__(self, pc, screens):
        self.pc = pc
        self.screens = screens

    def shot(self, name, box=None, still=True):
        screen = _still(self.pc, box) if still else self.pc.screenshot()
        self.screens.save(self.pc, f"tour-{name}")
        return screen

    def key(self, name, key, box=None):
        self.pc.press_settled(key)
        return self.shot(name, box)

    def click(self, name, at, box=None):
        self.pc.click(*at)
        self.pc.wait_idle()
        screen = self.shot(name, box)
        self.pc.move_pointer(*RESTING_PLACE)
        self.pc.wait_idle()
        return screen

    def popup(self, name, key, frame, band=True):
        """A key that opens a pop-up over the frame (a confirmation's band, or a box under the frame's shade);
        ESC closes it and the page is back as it was."""
        shown = self.key(name, key)
        if band:
            assert _band_shows(shown), f"{key.upper()} showed no pop-up ({name})"
        else:
            assert shown.crop(LOGO).tobytes() != frame.crop(LOGO).tobytes(), f"{key.upper()} showed no pop-up"
        back = self.key(f"{name}-closed", "esc", PAGE_PROMPTS)
        assert back.crop(PAGE_PROMPTS).tobytes() == frame.crop(PAGE_PROMPTS).tobytes(), f"{name} left a trace"
        return shown


def _post(tour):
    pc = tour.pc
    pc.wait_for_line(POST_WAITS)
    pc.wait_idle()
    logo = tour.shot("post-logo")
    assert _hint_pixels(logo) > MIN_HINT_PIXELS, "no setup hint on the logo screen"
    pc.send_key("tab")
    pc.wait_for_line(r"POST flow: the logo gave way to the text screen")
    text = tour.shot("post-text", still=False)  # the boot goes on at once
    assert _hint_pixels(text) == 0 and _banner_accent_pixels(text) > MIN_BANNER_ACCENT_PIXELS, "no text POST screen"
    pc.wait_for_line(emulated_pc.LOADER_STARTED)

    # F8 lists the disk and "Enter Setup" below it; that row opens the Advanced frame.
    pc.reset()
    pc.wait_for_line(POST_WAITS)
    pc.wait_idle()
    pc.send_key("f8")
    pc.wait_idle()
    menu = tour.shot("post-boot-menu")
    assert _accent_pixels(menu, BOOT_MENU_AREA) > MIN_FOCUS_PIXELS, "F8 showed no boot menu"
    pc.press_settled("down")
    pc.send_key("ret")
    pc.wait_for_line(r"forms: formsets changed, page 0 shown")
    pc.wait_idle()
    pc.move_pointer(*RESTING_PLACE)
    pc.wait_idle()
    frame = tour.shot("advanced-mode")
    assert _page_changed(pc, menu.crop(PAGE_AREA).tobytes()), "Enter Setup opened no page"
    return frame


def _frame_keys(tour, frame):
    pc = tour.pc
    help_box = tour.popup("f1-help", "f1", frame)
    previous = tour.popup("f2-previous-values", "f2", frame)
    defaults = tour.popup("f5-optimized-defaults", "f5", frame)
    review = tour.popup("f10-save-review", "f10", frame, band=False)
    quit_box = tour.popup("esc-quit-without-saving", "esc", frame)
    boxes = [box.crop((0, BAND_ACCENT_Y, 1024, 560)).tobytes() for box in (help_box, previous, defaults, quit_box)]
    assert len(set(boxes)) == len(boxes), "two keys showed the same pop-up"
    assert review.tobytes() != help_box.tobytes()

    f11 = tour.key("f11-nothing", "f11", PAGE_PROMPTS)
    assert f11.crop(PAGE_PROMPTS).tobytes() == frame.crop(PAGE_PROMPTS).tobytes(), "F11 did something"

    # F3 and F6 are pages of their own over the whole screen, and ESC comes back.
    for name, key in (("f3-my-favorite", "f3"), ("f6-dfan", "f6")):
        page = tour.key(name, key)
        assert page.crop(LOGO).tobytes() != frame.crop(LOGO).tobytes(), f"{key.upper()} opened no page"
        assert ink_fraction(page) > 0.05, f"{name} is blank"
        tour.key(f"{name}-closed", "esc", PAGE_AREA)
    led = tour.key("f4-led", "f4")
    assert _accent_pixels(led, LED_POPUP) > 0, "F4 showed no lighting list"
    pc.press_settled("esc")
    search = tour.key("f9-search", "f9")
    assert search.crop(LOGO).tobytes() != frame.crop(LOGO).tobytes(), "F9 showed no search"
    pc.press_settled("b", "o", "o", "t")
    typed = tour.shot("f9-search-typed")
    found = tour.key("f9-search-found", "ret", SEARCH_RESULTS)
    assert found.crop(SEARCH_RESULTS).tobytes() != typed.crop(SEARCH_RESULTS).tobytes(), "the search listed nothing"
    pc.press_settled("esc")

    # F12 asks for a drive, writes the screen there and says so.
    before = set(pc.list_files("usb"))
    tour.key("f12-drive", "f12")
    tour.key("f12-saved", "ret")
    pc.press_settled("ret")
    new = set(pc.list_files("usb")) - before
    assert any(name.upper().endswith(".BMP") for name in new), f"F12 saved no picture: {sorted(new)}"


def _bar_and_tabs(tour, frame):
    pc = tour.pc
    for name, at in (("language", LANGUAGE_BUTTON), ("last-modified", LAST_MODIFIED_BUTTON),
                     ("hot-keys", HOT_KEYS_BUTTON), ("date-and-time", CLOCK)):
        shown = tour.click(name, at)
        assert shown.crop(PAGE_PROMPTS).tobytes() != frame.crop(PAGE_PROMPTS).tobytes(), f"{name} showed nothing"
        pc.press_settled("esc")
    pages = {}
    for name, at in TABS.items():
        before = pc.screenshot().crop(PAGE_AREA).tobytes()
        pc.click(*at)
        pc.wait_idle()
        if name != "Main":  # the frame opens on Main
            assert _page_changed(pc, before), f"the {name} tab opened nothing"
        pages[name] = tour.shot(f"tab-{name.lower()}", PAGE_AREA).crop(PAGE_AREA).tobytes()
    assert len(set(pages.values())) == len(TABS), "two tabs show the same page"


def _qv_mode(tour, frame):
    pc = tour.pc
    qv = tour.key("qv-mode", "f7")
    assert qv.crop(PAGE_AREA).tobytes() != frame.crop(PAGE_AREA).tobytes(), "F7 showed no QV Mode"
    menu = tour.key("qv-boot-menu", "f8")
    assert _accent_pixels(menu, QV_BOOT_MENU_AREA) > MIN_FOCUS_PIXELS, "F8 in QV Mode showed no boot menu"
    pc.press_settled("esc")
    back = tour.key("qv-mode-again", "f7", PAGE_AREA)
    assert back.crop(PAGE_AREA).tobytes() != qv.crop(PAGE_AREA).tobytes(), "F7 did not come back"


def _open_tab(pc, name):
    before = pc.screenshot().crop(PAGE_AREA).tobytes()
    pc.click(*TABS[name])
    pc.wait_idle()
    _page_changed(pc, before)


def _update_and_profiles(tour):
    pc = tour.pc
    _open_tab(pc, "Tools")
    pc.press_settled(*["down"] * TOOLS_UPDATE_ROWS)
    pc.send_key("ret")
    pc.wait_for_line(r"update: page shown")
    pc.wait_idle()
    tour.shot("update-method")
    pc.press_settled("ret", "ret")  # "via Storage Devices(s)" marked, then taken
    tour.shot("update-from-usb")
    tour.key("update-leave", "esc")
    pc.send_key("ret")  # leave the tool: Yes
    pc.wait_idle()
    tour.shot("update-left")

    pc.press_settled("up", "up", "ret", *["down"] * PROFILE_ROWS)
    pc.send_key("ret")
    pc.wait_for_line(r"profile: page shown on fs\d+:\\")
    pc.wait_idle()
    tour.shot("user-profile")
    leave = tour.key("user-profile-leave", "esc")
    pc.send_key("ret")
    pc.wait_for_line(r"profile: page left")
    pc.wait_idle()
    pc.press_settled("esc")  # from the Profiles page back to the tab
    return leave


def _shell(tour):
    pc = tour.pc
    _open_tab(pc, "Exit")
    pc.press_settled(*["down"] * SHELL_ROWS)
    pc.send_key("ret")
    deadline = time.monotonic() + 60
    while ink_fraction(pc.screenshot()) > SHELL_INK:
        assert time.monotonic() < deadline, "the shell did not start"
        time.sleep(0.5)
    time.sleep(1)
    tour.shot("efi-shell")
    # Esc skips the start-up script; "exit" ends the shell, and setup shows its page again.
    pc.send_key("esc")
    pc.type_text("exit")
    pc.send_key("ret")
    assert pc.wait_for_line(SHELL_RETURNED).group(1) == "EFI_SUCCESS"
    pc.wait_idle()
    assert ink_fraction(tour.shot("efi-shell-returned")) > SHELL_INK, "setup did not come back after the shell"


def _open_start_page(tour, name, moves_to_row):
    """The Exit page's "Start Screens" and Ok on "Quit without saving?": the Start page, its first tile focused."""
    pc = tour.pc
    # The pointer rests below the questions' band, so that it stands on no page that a question is held against.
    pc.move_pointer(*RESTING_PLACE)
    pc.wait_idle()
    pc.press_settled(*moves_to_row, "ret")
    pc.press_settled("ret")
    start = tour.shot(name)
    assert ink_fraction(start) > 0.02, "the Start page is blank"
    return start


def _enter_setup_tile(tour, start):
    """The Start page's first tile enters setup again."""
    frame = tour.key("start-page-enter-setup", "ret")
    assert frame.crop(LOGO).tobytes() != start.crop(LOGO).tobytes(), "Enter Setup showed no setup"


def _boot_and_bbs_pages(tour, start):
    """The Start page's Boot and BBS menu pages; the question that their Back asks opens over them."""
    pc = tour.pc
    for name, moves in (("boot-page", 3), ("bbs-menu-page", 4)):
        pc.press_settled(*["right"] * moves)
        page = tour.key(name, "ret")
        assert page.crop(PAGE_AREA).tobytes() != start.crop(PAGE_AREA).tobytes(), f"no {name}"
        question = tour.key(f"{name}-back", "esc")
        assert _band_shows(question), f"Back on the {name} asked nothing"
        assert _only_darkens(question, page, PAGE_UNDER_QUESTION), f"the question hid the {name}"
        pc.press_settled("esc")  # Cancel: the page again
        pc.press_settled("esc", "ret")  # Back, Ok: the Start page, its first tile focused


def _continue_boot(tour):
    """The Start page's second tile boots the disk."""
    pc = tour.pc
    pc.press_settled("right")
    pc.mark()
    pc.send_key("ret")
    pc.wait_for_line(emulated_pc.LOADER_STARTED)


def _internet(tour):
    """The Internet update switches the network stack on and resets; setup opens the tool again, whose
    connection pop-up then comes up."""
    pc = tour.pc
    _open_tab(pc, "Tools")
    pc.press_settled(*["down"] * TOOLS_UPDATE_ROWS)
    pc.send_key("ret")
    pc.wait_for_line(r"update: page shown")
    pc.wait_idle()
    pc.press_settled("right", "ret")  # "via Internet" marked
    question = tour.key("internet-switch-on", "ret")
    assert _band_shows(question), "no question before the network stack goes on"
    pc.mark()
    pc.send_key("ret")  # Yes: the stack goes on, and the PC resets
    pc.wait_for_line(POST_WAITS)
    pc.wait_for_line(r"update: page shown")
    pc.wait_idle()
    pc.press_settled("right", "ret")
    pc.send_key("ret")
    pc.wait_for_line(r"internet: panel 0")
    pc.wait_idle()
    tour.shot("internet-connection")
    pc.press_settled("esc", "esc")  # the connection pop-up, then the tool: leave?
    pc.send_key("ret")
    pc.wait_idle()
    tour.shot("internet-left")


def _message_text(screen) -> int:
    """Bright pixels in the message lines of a confirmation pop-up, below its title."""
    return sum(1 for pixel in screen.crop(MESSAGE_LINES).getdata() if min(pixel) > 0xC0)


@pytest.mark.screens
def test_a_new_user_reaches_every_screen_and_key(pc, screens):
    tour = Tour(pc, screens)
    frame = _post(tour)
    _frame_keys(tour, frame)
    _bar_and_tabs(tour, frame)
    _qv_mode(tour, frame)
    leave = _update_and_profiles(tour)
    assert _band_shows(leave), "leaving the profile page asked nothing"
    assert _message_text(leave) == 0, "the profile page's exit question shows the update tool's message"
    _shell(tour)
    start = _open_start_page(tour, "start-page", ["up"] * (SHELL_ROWS - START_SCREENS_ROWS))
    _enter_setup_tile(tour, start)
    # The Internet update resets the PC and leaves the tool for the frame's first page.
    _internet(tour)
    _open_tab(pc, "Exit")
    start = _open_start_page(tour, "start-page-again", ["down"] * START_SCREENS_ROWS)
    _boot_and_bbs_pages(tour, start)
    _continue_boot(tour)
