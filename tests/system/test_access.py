"""Login levels on the emulated PC: what a user sees in setup, and the setup password on the SendForm road.

A user gets into setup only when POST leaves the user password to setup entry: the board's boot password policy,
off by default, is turned on by its board setting. The user password then gives the user's login level, and the
board menu's questions marked for users show as they are marked: "Tuning Profile" grayed, "Network Stack" gone.
A program that opens a formset through the form browser meets the administrator password as every other road in.
"""

import os
import subprocess
import time
import uuid

import emulated_pc
import pytest
from test_passwords import NV_BS, SETUP_ENTERED, _until_rows, _with_passwords, put_variable
from test_runtime_forms import SENDFORM_CHECK

BOARD_SETTINGS_GUID = uuid.UUID("6d1c92e4-8b7a-4f35-9e02-3c5b71a4d6f8")
PASSWORD_POLICY_SETTING = "PasswordPolicyStandIn"

TEXT = (0xE8, 0xEE, 0xF4)  # theme::Text
TEXT_DISABLED = (0x88, 0x94, 0xA1)  # theme::TextDisabled
FIRST_ROW_Y, ROW_PITCH = 167, 28
LABEL_LEFT, LABEL_RIGHT = 20, 420
NETWORK_STACK_LINK = (82, 275)  # the Devices page's fifth link, two above Drive Security
TUNING_PROFILE_ROW = 1  # under the "Processor" subtitle
CORE_RATIO_ROW = 2  # grayed for everyone while the profile is not Manual


def _label_colours(screen, row: int) -> set[tuple[int, int, int]]:
    y = FIRST_ROW_Y + row * ROW_PITCH
    strip = screen.convert("RGB").crop((LABEL_LEFT, y - 7, LABEL_RIGHT, y + 7))
    return {colour for _, colour in strip.getcolors(strip.width * strip.height)}


def _until(pc, shows, timeout: float = 15.0):
    """The screen once it shows what is asked for, or the last one when the time is up."""
    deadline = time.monotonic() + timeout
    while True:
        screen = pc.screenshot()
        if shows(screen) or time.monotonic() > deadline:
            return screen
        time.sleep(0.3)


def _logged_in(pc, password: str, level: int) -> None:
    pc.wait_for_line(SETUP_ENTERED)
    pc.wait_for_line(r"Password prompt: asking")
    pc.wait_idle()
    pc.type_text(password)
    pc.send_key("ret")
    pc.wait_for_line(rf"Password prompt: login level {level}")
    pc.wait_idle()


@pytest.mark.screens
def test_a_user_login_sees_the_questions_marked_for_users_grayed_and_hidden(make_pc, screens):
    pc = _with_passwords(make_pc, "abc", "root")
    put_variable(pc.drives.flash, PASSWORD_POLICY_SETTING, BOARD_SETTINGS_GUID, NV_BS, b"\x01")
    pc.start()
    # The policy leaves the user password to setup entry: POST asks nothing and waits for keys as usual.
    pc.wait_idle()
    assert not any("Password prompt: asking" in line for line in pc.debug.lines), "POST asked for a password"
    pc.send_key("del")
    _logged_in(pc, "abc", 1)

    pc.send_key("right")  # from Main to Tuning
    pc.wait_idle()
    # The page may still slide in when setup says it is idle: the Core Ratio row, grayed for everyone, says when
    # the rows stand where they belong.
    screen = _until(pc, lambda shown: TEXT_DISABLED in _label_colours(shown, CORE_RATIO_ROW))
    assert TEXT_DISABLED in _label_colours(screen, CORE_RATIO_ROW), "the row layout moved: no grayed Core Ratio row"
    screens.save(pc, "setup-user-tuning")
    profile = _label_colours(screen, TUNING_PROFILE_ROW)
    assert TEXT_DISABLED in profile and TEXT not in profile, "Tuning Profile is not grayed for a user"

    pc.send_key("right")  # to Devices
    pc.wait_idle()
    pc.click(*NETWORK_STACK_LINK)
    pc.wait_idle()
    _, rows = _until_rows(pc, 5)
    screens.save(pc, "setup-user-network-stack")
    # Six questions on the page; the user sees the five network-boot rows without the switch above them.
    assert rows == [True] * 5 + [False] * 3, f"Network Stack page rows for a user: {rows}"


@pytest.fixture
def sendform_pc_with_password(make_pc):
    """A PC with an administrator password whose disk boots the form browser check; powered off."""
    if not SENDFORM_CHECK.exists():
        pytest.skip(f"the firmware build lacks {SENDFORM_CHECK} (make firmware)")
    pc = _with_passwords(make_pc, "", "root")
    subprocess.run(["mcopy", "-o", "-i", emulated_pc.fat_target(pc.drives.disk), str(SENDFORM_CHECK),
                    "::/EFI/BOOT/BOOTX64.EFI"],
                   check=True, capture_output=True, env=dict(os.environ, MTOOLS_SKIP_CHECK="1"))  # fmt: skip
    return pc


SECOND_PASSWORD = ("VornSecondPassword", uuid.UUID("6f2a9c31-84d7-4b5e-a1c0-39e7d25b8f46"))
POPUP_OK = (597, 478)


def _type(pc, text: str) -> None:
    """One key at a time, each taken and painted before the next is typed."""
    for character in text:
        pc.type_text(character)
        pc.wait_idle()


@pytest.mark.screens
def test_sendform_meets_the_setup_password_and_a_foreign_password_is_stored_as_typed(sendform_pc_with_password,
                                                                                      screens):
    pc = sendform_pc_with_password.start()
    pc.wait_for_line(r"VornSendForm: call 1$")
    pc.wait_for_line(SETUP_ENTERED)
    pc.wait_for_line(r"Password prompt: asking")
    pc.wait_idle()
    pc.type_text("nobody")
    pc.send_key("ret")
    pc.wait_idle()  # "Invalid Password" waits for Enter while tries are left
    pc.send_key("ret")
    pc.wait_idle()
    pc.type_text("root")
    pc.send_key("ret")
    pc.wait_for_line(r"Password prompt: login level 2")
    pc.wait_idle()
    # Esc on the formset's page asks to quit without saving; Ok ends the call. The login holds for the second.
    pc.send_key("esc")
    pc.wait_idle()
    pc.send_key("ret")
    assert pc.wait_for_line(r"VornSendForm: call 1 returned: (\S+)").group(1) == "EFI_SUCCESS"
    pc.wait_for_line(r"VornSendForm: call 2$")
    pc.wait_for_line(SETUP_ENTERED)
    pc.wait_idle()
    prompts = [line for line in pc.debug.lines if "Password prompt: asking" in line]
    assert len(prompts) == 1, "the second call asked for the password again"

    # The formset's own password question: its text goes to its own variable at the save, as typed, for the
    # formset's driver to read; the setup's upper-casing and scramble belong to its own records only.
    for key in ("down", "down", "ret"):  # from the clock to "Tool Password", and its pop-up
        pc.send_key(key)
        pc.wait_idle()
    _type(pc, "tool9x")
    pc.send_key("down")
    pc.wait_idle()
    _type(pc, "tool9x")
    screens.save(pc, "sendform-password-popup")
    pc.click(*POPUP_OK)
    pc.wait_idle()
    pc.send_key("f10")
    pc.wait_idle()
    pc.send_key("ret")
    # The save inside SendForm gives the caller its return with a reset recommended; the caller resets.
    assert pc.wait_for_line(r"VornSendForm: call 2 returned: (\S+)").group(1) == "EFI_SUCCESS"
    assert pc.wait_for_line(r"VornSendForm: call 2 request: (\S+)").group(1) == "reset"
    assert pc.wait_for_line(r"VornSendForm: done: (\S+)").group(1) == "EFI_SUCCESS"
    pc.wait_for_line(r"POST flow: waiting")
    stored = pc.variable(*SECOND_PASSWORD)
    assert stored is not None, "the formset's password was not stored"
    assert stored.data == "tool9x".encode("utf-16-le").ljust(40, b"\0"), stored.data
    log = "\n".join(pc.debug.lines).lower()
    assert "nobody" not in log and "tool9x" not in log, "a typed password on the debug console"
