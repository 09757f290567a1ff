"""The Exit and Boot tabs on the emulated PC: every setup action of the Exit page does what it says, the boot
override rows boot what they name, the Boot tab's priorities change the boot order so that the
new first option boots, and a deleted boot option stays deleted after a save and comes back after a discard.

The PC has the test disk's boot option and a second one for the same disk under a name of its own
(test_boot_menu), so that there is an order to change; the debug console names each option as it starts.
The setting changed is "Setup Display Mode" on the first page (test_setup_road), Native by default."""

import struct
import time

import emulated_pc
import pytest

from test_boot_menu import PAGE_AREA, SECOND_NUMBER, SETTLE_LOOK, _page_changed, _with_two_boot_options
from harness.screen import ink_fraction
from test_setup_road import ENGINE_SETUP_GUID, HAS_PAGES, _enter_setup, click_save_review_ok, needs_driver

pytestmark = [needs_driver, pytest.mark.skipif(not HAS_PAGES, reason="the setup driver builds no Advanced pages")]

DISPLAY_MODE_BYTE = 80
FIXED, NATIVE = 1, 2
POST_AGAIN = r"POST flow: waiting (\d+) x 100 ms"
STARTING = r"Boot: starting Boot([0-9A-F]{4})"

# Rows of the Exit page as it opens (its first group, then "Changes"), and the confirmation's Ok.
SAVE_AND_EXIT = (200, 163)
DISCARD_AND_EXIT = (200, 191)
REVIEW = (200, 219)
DISCARD_AND_RESET = (200, 247)
SAVE = (200, 331)
DISCARD = (200, 359)
LOAD_DEFAULTS = (200, 387)
SAVE_USER_DEFAULTS = (200, 415)
RESTORE_USER_DEFAULTS = (200, 443)
# The tabs; a click opens the tab with the focus on its first row.
BOOT_TAB = (514, 84)
TOOLS_TAB = (605, 84)
EXIT_TAB = (697, 84)
# Keyboard rows below the first screen, counted from the first row: the boot override rows, then the shell.
FIRST_BOOT_OVERRIDE_ROW = 10
SHELL_ROW = 12  # with the two boot options
SHELL_INK = 0.05  # the shell's text on black; a setup page has far more
BLACK = (0, 0, 0)
SHELL_RETURNED = r"setup: the firmware application returned (\S+)"


def _stored_display_mode(pc) -> int:
    return pc.variable("ZYMQRXSetup", ENGINE_SETUP_GUID).data[DISPLAY_MODE_BYTE]


def _change_display_mode(pc, to: int) -> None:
    """On the first page as it opens: the display mode row, its choices (Fixed first), the other one."""
    pc.press_settled("down", "down", "ret", "up" if to == FIXED else "down", "ret")


TAB_TRIES = 3
# The same tabs by keys from the first page, for a boot in which the pointer's reports do not arrive.
TAB_KEYS = {BOOT_TAB: ("right",) * 4, TOOLS_TAB: ("left",) * 3, EXIT_TAB: ("left",) * 2}


def _open_tab(pc, tab) -> None:
    """Another tab, from the first page: a click, given again while the page has not changed, and the keys
    take over when the pointer does not answer."""
    before = pc.screenshot().crop(PAGE_AREA).tobytes()
    for _ in range(TAB_TRIES):
        pc.click(*tab)
        pc.wait_idle()
        if _page_changed(pc, before):
            return
    pc.press_settled(*TAB_KEYS[tab])
    assert pc.screenshot().crop(PAGE_AREA).tobytes() != before, f"the tab at {tab} did not open"


MAIN_TAB, DEVICES_TAB = (145, 84), (330, 84)


def test_every_tab_click_opens_its_tab_also_after_a_page_that_rebuilds_its_rows(make_pc):
    """The first page rebuilds its language rows each time it is shown; the tabs must still take the
    next click at once, not only after the clock's next refresh of the frame."""
    pc = make_pc().start()
    _enter_setup(pc)
    pc.wait_idle()
    ignored = []
    for round_ in range(4):
        for tab in (DEVICES_TAB, MAIN_TAB):
            before = pc.screenshot().crop(PAGE_AREA).tobytes()
            pc.click(*tab)
            pc.wait_idle()
            if not _page_changed(pc, before):
                ignored.append((round_, tab))
    assert not ignored, f"tab clicks that opened nothing (round, tab): {ignored}"


LOGO = (22, 7, 111, 42)  # the frame's logo: it changes only under the shade of a pop-up
POPUP_TIMEOUT = 5.0  # seconds for a pop-up to come up and hold still after its click's idle line


def _click_for_popup(pc, at) -> None:
    """A click that opens a pop-up. The idle line that the click's wait takes may stand for its move or press,
    drawn before the release was taken: the pop-up is waited for on the screen, still, before a key answers it."""
    before = pc.screenshot().crop(LOGO).tobytes()
    pc.click(*at)
    pc.wait_idle()
    deadline = time.monotonic() + POPUP_TIMEOUT
    last = None
    while time.monotonic() < deadline:
        now = pc.screenshot().crop(LOGO).tobytes()
        if now != before and now == last:
            return
        last = now if now != before else None
        time.sleep(SETTLE_LOOK)
    raise AssertionError(f"the click at {at} opened no pop-up")


def _confirmed(pc, row, leaves: bool = False) -> None:
    """A row of the Exit page, then Ok on the question it asks; setup goes idle again unless Ok leaves it."""
    _click_for_popup(pc, row)
    if leaves:
        pc.mark()
        pc.send_key("ret")
    else:
        pc.press_settled("ret")


def test_save_discard_defaults_and_user_defaults_stay_in_setup_until_discard_and_exit(make_pc):
    pc = make_pc().start()
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    pc.reset()
    _enter_setup(pc)
    pc.wait_idle()
    assert _stored_display_mode(pc) == NATIVE
    _change_display_mode(pc, FIXED)
    _open_tab(pc, EXIT_TAB)
    # The user defaults keep Fixed; the standard defaults bring Native back, the user defaults Fixed again.
    _confirmed(pc, SAVE_USER_DEFAULTS)
    _confirmed(pc, LOAD_DEFAULTS)
    _confirmed(pc, RESTORE_USER_DEFAULTS)
    _confirmed(pc, SAVE)
    assert _stored_display_mode(pc) == FIXED, "Save Changes stored nothing, or the user defaults were lost"
    _confirmed(pc, LOAD_DEFAULTS)
    _confirmed(pc, SAVE)
    assert _stored_display_mode(pc) == NATIVE, "the optimized defaults were not loaded"
    # Discard takes back what the user defaults brought; the save after it stores the value as it was.
    _confirmed(pc, RESTORE_USER_DEFAULTS)
    _confirmed(pc, DISCARD)
    _confirmed(pc, SAVE)
    assert _stored_display_mode(pc) == NATIVE, "Discard Changes kept the change"
    # Discard and exit leaves setup with the change unsaved, and the disk boots.
    _confirmed(pc, RESTORE_USER_DEFAULTS)
    _confirmed(pc, DISCARD_AND_EXIT, leaves=True)
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    assert _stored_display_mode(pc) == NATIVE, "Discard Changes and Exit saved the change"


def test_save_and_exit_reset_without_saving_and_the_review_save(make_pc):
    pc = make_pc().start()
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    pc.reset()
    _enter_setup(pc)
    pc.wait_idle()
    _change_display_mode(pc, FIXED)
    _open_tab(pc, EXIT_TAB)
    # The display mode needs no reset: the save leaves setup and the disk boots.
    _confirmed(pc, SAVE_AND_EXIT, leaves=True)
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    assert _stored_display_mode(pc) == FIXED, "Save Changes and Exit stored nothing"

    pc.reset()
    _enter_setup(pc)
    pc.wait_idle()
    _change_display_mode(pc, NATIVE)
    _open_tab(pc, EXIT_TAB)
    _confirmed(pc, DISCARD_AND_RESET, leaves=True)
    pc.wait_for_line(POST_AGAIN)
    assert _stored_display_mode(pc) == FIXED, "Discard Changes and Reset saved the change"

    _enter_setup(pc, wait_for_post=False)
    pc.wait_idle()
    _change_display_mode(pc, NATIVE)
    _open_tab(pc, EXIT_TAB)
    _click_for_popup(pc, REVIEW)
    pc.mark()
    click_save_review_ok(pc)
    pc.wait_for_line(POST_AGAIN)
    assert _stored_display_mode(pc) == NATIVE, "the review's Ok stored nothing"


def _wait_for_shell(pc, timeout: float = 60) -> None:
    """The shell's screen: a little text on black in place of the setup page (a box over it has far more)."""
    deadline = time.monotonic() + timeout
    while True:
        screen = pc.screenshot()
        if ink_fraction(screen) < SHELL_INK and max(screen.getcolors(screen.width * screen.height))[1] == BLACK:
            return
        assert time.monotonic() < deadline, "the shell did not start"
        time.sleep(0.5)


@pytest.mark.screens
def test_the_boot_override_rows_boot_their_device(make_pc, screens):
    pc, _ = _with_two_boot_options(make_pc)
    pc.start()
    _enter_setup(pc)
    pc.wait_idle()
    _open_tab(pc, EXIT_TAB)
    screens.save(pc, "exit-tab")
    pc.press_settled(*["down"] * (FIRST_BOOT_OVERRIDE_ROW + 1))
    screens.save(pc, "exit-tab-boot-override")
    pc.mark()
    pc.send_key("ret")
    assert pc.wait_for_line(STARTING).group(1) == f"{SECOND_NUMBER:04X}", "another device booted"
    pc.wait_for_line(emulated_pc.LOADER_STARTED)


# The row starts the shell's image (the board's before-boot and after-boot hooks run); setup comes back when it
# ends. Setup's graphics mode is smaller than the text mode the console had: the shell gets one that fits.
@pytest.mark.screens
def test_the_shell_row_starts_the_shell_and_setup_comes_back(make_pc, screens):
    pc, _ = _with_two_boot_options(make_pc)
    pc.start()
    _enter_setup(pc)
    pc.wait_idle()
    _open_tab(pc, EXIT_TAB)
    pc.press_settled(*["down"] * SHELL_ROW)
    pc.send_key("ret")
    _wait_for_shell(pc)
    screens.save(pc, "exit-tab-shell")
    # Esc skips the start-up script; "exit" ends the shell, and setup shows its page again.
    pc.send_key("esc")
    pc.type_text("exit")
    pc.send_key("ret")
    assert pc.wait_for_line(SHELL_RETURNED).group(1) == "EFI_SUCCESS"
    pc.wait_idle()
    assert ink_fraction(pc.screenshot()) > SHELL_INK, "setup did not come back after the shell"


@pytest.mark.screens
def test_a_new_first_boot_priority_is_stored_and_boots(make_pc, screens):
    pc, first = _with_two_boot_options(make_pc)
    pc.start()
    _enter_setup(pc)
    pc.wait_idle()
    _open_tab(pc, BOOT_TAB)
    screens.save(pc, "boot-tab")
    # "Boot Option #1" lists the disk's option, the second entry and "Disabled": the second entry.
    pc.press_settled("ret")
    screens.save(pc, "boot-tab-priority-list")
    pc.press_settled("down", "ret")
    screens.save(pc, "boot-tab-priority-changed")
    pc.press_settled("f10")
    pc.mark()
    click_save_review_ok(pc)
    pc.wait_for_line(POST_AGAIN)
    order = pc.variable("BootOrder").data
    assert struct.unpack_from("<H", order)[0] == SECOND_NUMBER, f"BootOrder {order.hex()}"
    assert first in struct.unpack(f"<{len(order) // 2}H", order), "the former first option left the order"
    assert pc.wait_for_line(STARTING).group(1) == f"{SECOND_NUMBER:04X}", "the new first option did not boot"
    pc.wait_for_line(emulated_pc.LOADER_STARTED)


def _delete_second_option(pc, screens=None) -> None:
    """From the first page: the Boot tab, its "Delete Boot Option" row (behind the two priorities), the second
    entry of its list ("Select One" leads it), and Ok on the message that it went."""
    _open_tab(pc, BOOT_TAB)
    pc.press_settled("down", "down", "ret")
    if screens is not None:
        screens.save(pc, "boot-tab-delete-list")
    pc.press_settled("down", "down", "ret")
    if screens is not None:
        screens.save(pc, "boot-tab-deleted")
    pc.press_settled("ret")


@pytest.mark.screens
def test_a_deleted_boot_option_comes_back_after_a_discard_and_stays_deleted_after_a_save(make_pc, screens):
    pc, first = _with_two_boot_options(make_pc)
    pc.start()
    _enter_setup(pc)
    pc.wait_idle()
    _delete_second_option(pc, screens)
    screens.save(pc, "boot-tab-after-delete")
    # Esc and Ok: leave without saving. The option is still there, and still in the order.
    pc.press_settled("esc")
    pc.mark()
    pc.send_key("ret")
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    assert pc.variable(f"Boot{SECOND_NUMBER:04X}") is not None, "a discard lost the option"
    assert pc.variable("BootOrder").data == struct.pack("<HH", first, SECOND_NUMBER)

    pc.reset()
    _enter_setup(pc)
    pc.wait_idle()
    _delete_second_option(pc)
    pc.press_settled("f10")
    pc.mark()
    click_save_review_ok(pc)
    pc.wait_for_line(POST_AGAIN)
    assert pc.variable(f"Boot{SECOND_NUMBER:04X}") is None, "the saved deletion left the option's variable"
    assert pc.variable("BootOrder").data == struct.pack("<H", first)
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
