"""User profiles on the emulated PC: the Tools tab's "Profiles" page opens the user profile page; F2 saves the
settings to the USB stick as a profile file, a changed setting is saved and stored, and loading the profile brings
it back: after F10 the stored "Setup" holds the profile's value again. A damaged profile on the stick is refused
with its message and changes nothing.
"""

import subprocess
import uuid

import emulated_pc
import pytest
from test_setup_road import HAS_PAGES, _enter_setup, click_save_review_ok, needs_driver

SETUP = ("Setup", uuid.UUID("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"))
SETUP_SIZE = 451
PROFILE_HEADER_SIZE = 24
PROFILE_MAGIC = b"VPRF"
PROFILE_SLOT = 230  # "Profile Slot" on the Profiles page, the setting the test changes
SLOT_VALUE = (400, 158, 718, 182)  # its value on the screen
TOOLS_TAB = (605, 91)
RESET = r"POST flow: waiting (\d+) x 100 ms"
# The stick's root as the folder list shows it: its folder "VORN", then the profiles in the order they were made,
# the damaged one first. The page opens on the drive list; Right goes to the folder list's first row.
TO_DAMAGED = ("right", "down")
DAMAGED_TO_SAVED = ("down",)


def _put_file(drive, name, data, scratch):
    source = scratch / name
    source.write_bytes(data)
    subprocess.run(["mcopy", "-o", "-i", emulated_pc.fat_target(drive), str(source), "::/" + name], check=True,
                   capture_output=True, env=emulated_pc._mtools_env())


def _press_for_line(pc, key, pattern):
    """A key whose handling writes a line before the driver settles: the line, then the settling."""
    pc.send_key(key)
    found = pc.wait_for_line(pattern)
    pc.wait_idle()
    return found


def _enter(pc):
    """DEL at POST, and the first page settled."""
    _enter_setup(pc)
    pc.wait_idle()


def _open_profile_page(pc):
    """From the first page: the Tools tab, its "Profiles" row, and that page's "VORN User Profile" action."""
    page = (8, 120, 740, 500)
    before = pc.screenshot().crop(page).tobytes()
    for _ in range(3):  # a click that lands during a repaint is lost
        pc.click(*TOOLS_TAB)
        pc.wait_idle()
        if pc.screenshot().crop(page).tobytes() != before:
            break
    # "Profiles" is the tab's first row; its page opens on the back bar, above "Profile Slot" and "Profile Name".
    pc.press_settled("ret", "down", "down", "down")
    _press_for_line(pc, "ret", r"profile: page shown on fs\d+:\\")


def _load(pc, *moves):
    """The moves to a file of the folder list, Enter, Yes to the question: the serializer's answer."""
    pc.press_settled(*moves, "ret")
    return int(_press_for_line(pc, "ret", r"profile: load of \d+ bytes: (-?\d+)").group(1))


def _leave(pc):
    pc.press_settled("esc")
    _press_for_line(pc, "ret", r"profile: page left")  # the exit question: Yes


def _save(pc):
    pc.press_settled("esc")  # from the Profiles page back to the tab
    pc.press_settled("f10")
    click_save_review_ok(pc)
    pc.wait_for_line(RESET)


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_a_saved_profile_brings_the_settings_back_and_a_damaged_one_changes_nothing(make_pc, screens, tmp_path):
    pc = make_pc()
    damaged = PROFILE_MAGIC + bytes(PROFILE_HEADER_SIZE + SETUP_SIZE - len(PROFILE_MAGIC))
    _put_file(pc.drives.usb, "bad.CMO", damaged, tmp_path)
    pc.start()

    # The first run: the profile of the settings as they are, then one setting changed and saved.
    _enter(pc)
    _open_profile_page(pc)
    screens.save(pc, "user-profile-page")
    pc.press_settled("f2", "a")
    assert _press_for_line(pc, "ret", r"profile: save of (\d+) bytes: (\S+)").groups() == (
        str(PROFILE_HEADER_SIZE + SETUP_SIZE), "EFI_SUCCESS")
    screens.save(pc, "user-profile-saved")
    pc.press_settled("ret")  # the message's Ok
    # Saved again under the same name, the profile replaces the file: one file of that name, nothing left beside it.
    pc.press_settled("f2", "a")
    assert _press_for_line(pc, "ret", r"profile: save of \d+ bytes: (\S+)").group(1) == "EFI_SUCCESS"
    pc.press_settled("ret")
    root = [name for name in pc.list_files("usb") if "/" not in name]
    assert sorted(root) == ["README.TXT", "a.CMO", "bad.CMO"], root
    profile = pc.read_file("usb", "a.CMO")
    assert profile[:4] == PROFILE_MAGIC and len(profile) == PROFILE_HEADER_SIZE + SETUP_SIZE
    # Ctrl+F2 writes the readable list of the settings: UTF-16LE with its mark, a time line, one line a setting.
    pc.press_settled("ctrl+f2", "b")
    assert _press_for_line(pc, "ret", r"profile: settings list of \d+ lines: (\S+)").group(1) == "EFI_SUCCESS"
    pc.press_settled("ret")
    listing = pc.read_file("usb", "b_setting.txt")
    assert listing[:2] == b"\xff\xfe"
    text = listing[2:].decode("utf-16-le")
    assert "\0" not in text, "the list carries a terminator"
    lines = text.split("\r\n")
    assert lines[0].startswith("[") and "Profile Slot [Slot 1]" in lines, lines[:12]
    saved_settings = profile[PROFILE_HEADER_SIZE:]

    pc.press_settled("esc")
    _press_for_line(pc, "ret", r"profile: page left")
    slot_shown = pc.screenshot().crop(SLOT_VALUE).tobytes()
    # Back on the Profiles page at "VORN User Profile": up to "Profile Slot", whose choices open on the current
    # one; the next one is taken. Then back to the tab, and the save.
    pc.press_settled("up", "up", "ret", "down", "ret")
    pc.press_settled("esc", "f10")
    click_save_review_ok(pc)
    pc.wait_for_line(RESET)
    changed = pc.variable(*SETUP)
    assert changed is not None and changed.data[PROFILE_SLOT] != saved_settings[PROFILE_SLOT], "nothing was changed"

    # The second run: the damaged profile is refused and loads nothing; the saved one brings the settings back.
    _enter(pc)
    _open_profile_page(pc)
    assert _load(pc, *TO_DAMAGED) == -1
    screens.save(pc, "user-profile-damaged")
    pc.press_settled("ret")
    assert pc.read_file("usb", "bad.CMO") == damaged and pc.read_file("usb", "a.CMO") == profile
    assert _load(pc, *DAMAGED_TO_SAVED) == 0
    pc.press_settled("ret")
    _leave(pc)
    assert pc.screenshot().crop(SLOT_VALUE).tobytes() == slot_shown, "the Profiles page shows the old value"
    _save(pc)
    # The changed setting is the profile's again, and nothing else moved (a save may write bytes of its own, as it
    # did the first time).
    restored = pc.variable(*SETUP)
    expected = bytearray(changed.data)
    expected[PROFILE_SLOT] = saved_settings[PROFILE_SLOT]
    assert restored is not None and restored.data == bytes(expected), "the profile did not bring the settings back"
