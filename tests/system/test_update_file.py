"""The firmware update from a file on the emulated PC: an altered capsule on the USB stick is refused and leaves our
volume in the flash as it was; the signed newer capsule is read, checked, flashed with a moving bar, the PC resets
and runs the new firmware, whose update page shows the new version, and a setting changed before the update is
still there.

The update page is entered the way the OS asks for it: "EnterQvUpdate" holds 1 when setup starts; its method pop-up
is answered with the storage devices.
"""

import subprocess
import uuid

import emulated_pc
import pytest
from test_passwords import put_variable
from test_setup_road import _enter_setup, needs_driver

ROOT = emulated_pc.ROOT
CAPSULE = ROOT / "build" / "update.cap"
ENTER_QV_UPDATE = ("EnterQvUpdate", uuid.UUID("96569704-FCF8-4D11-9972-95C0E1FF65B7"))
NV_BS = 0x3
OUR_VOLUME = slice(0, 4 << 20)  # the first 4 MiB of the chip
BOARD_SETUP = ("Setup", uuid.UUID("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"))
PROFILE_SLOT = 230  # "Profile Slot" of the board's "Setup": a setting that changes nothing else on the way
# Reading a 4 MiB file from the emulated USB stick and checking its signature take minutes without KVM.
SLOW = 900


def _put_file(drive, name, data, scratch):
    source = scratch / name
    source.write_bytes(data)
    subprocess.run(["mcopy", "-o", "-i", emulated_pc.fat_target(drive), str(source), "::/" + name], check=True,
                   capture_output=True, env=emulated_pc._mtools_env())


def _press(pc, key):
    """A key that changes the screen, then the driver's word that it settled (keys during a repaint are lost)."""
    pc.send_key(key)
    pc.wait_idle()


@needs_driver
@pytest.mark.skipif(not CAPSULE.exists(), reason="the build made no signed capsule")
@pytest.mark.screens
def test_a_signed_capsule_from_the_stick_is_flashed_and_the_new_firmware_runs(make_pc, screens, tmp_path):
    pc = make_pc()
    good = CAPSULE.read_bytes()
    altered = bytearray(good)
    altered[len(altered) // 2] ^= 0x01
    _put_file(pc.drives.usb, "bad.cap", bytes(altered), tmp_path)
    _put_file(pc.drives.usb, "new.cap", good, tmp_path)
    # A first start fills the variable store, so the flag can be added behind its records.
    pc.start()
    pc.wait_idle()
    pc.power_off()
    put_variable(pc.drives.flash, *ENTER_QV_UPDATE, NV_BS, b"\x01")
    # A setting away from its default, which the update must not touch.
    setup = pc.variable(*BOARD_SETUP)
    assert setup is not None and len(setup.data) > PROFILE_SLOT
    settings = bytearray(setup.data)
    settings[PROFILE_SLOT] ^= 0x01
    put_variable(pc.drives.flash, *BOARD_SETUP, setup.attributes, bytes(settings))
    volume_before = pc.drives.flash.read_bytes()[OUR_VOLUME]
    pc.start()

    _enter_setup(pc)
    assert pc.wait_for_line(r"update: running firmware .* (\d+)$").group(1) == "4204"
    pc.wait_for_line(r"update: page shown")
    pc.wait_idle()
    screens.save(pc, "update-page")
    # The board offers the Internet too, so the method pop-up comes first: "via Storage Devices(s)" is focused,
    # the first Enter marks it and the second takes it.
    _press(pc, "ret")
    _press(pc, "ret")

    # The altered image: the resident driver refuses it, nothing of it runs, nothing is written.
    # The stick's root lists its folder, then the two capsules in the order they were copied.
    _press(pc, "right")  # from the drive list to the folder list
    _press(pc, "down")
    _press(pc, "ret")
    _press(pc, "ret")  # the encryption notice (the stored "Update Notice" is on): Yes
    pc.send_key("ret")  # read the file: Yes
    pc.wait_for_line(r"update: read \d+ bytes", timeout=SLOW)
    pc.wait_for_line(r"flash: image refused", timeout=SLOW)
    pc.wait_for_line(r"update: the image's flash driver did not start", timeout=SLOW)
    pc.wait_idle()
    screens.save(pc, "update-refused")
    pc.send_key("ret")
    pc.wait_idle()
    assert pc.drives.flash.read_bytes()[OUR_VOLUME] == volume_before

    # The signed one: read, the image's own driver starts and checks, the question names the new version.
    _press(pc, "right")
    _press(pc, "end")
    _press(pc, "ret")
    _press(pc, "ret")  # the notice
    pc.send_key("ret")  # read the file
    pc.wait_for_line(r"update: read \d+ bytes", timeout=SLOW)
    pc.wait_for_line(r"flash: carried driver EFI_SUCCESS", timeout=SLOW)
    pc.wait_idle()
    screens.save(pc, "update-question")
    pc.send_key("ret")  # update: Yes
    pc.wait_for_line(r"update: flashing \d+ blocks")
    pc.wait_for_line(r"update: progress [3-6]\d%")
    screens.save(pc, "update-progress")
    pc.wait_for_line(r"update: flash done", timeout=SLOW)
    pc.wait_for_line(r"VornBootManager: ", timeout=300)  # the reset came, by the timer or the message

    # The new firmware runs: its resident driver reads the new identity from the chip.
    assert pc.wait_for_line(r"flash: resident driver .*4301").group(0)
    pc.wait_idle()
    pc.power_off()
    assert pc.drives.flash.read_bytes()[OUR_VOLUME] == good[512:]

    # Setup of the new firmware: its update page names the new version, and the settings are those of before.
    put_variable(pc.drives.flash, *ENTER_QV_UPDATE, NV_BS, b"\x01")
    pc.start()
    _enter_setup(pc)
    assert pc.wait_for_line(r"update: running firmware .* (\d+)$").group(1) == "4301"
    pc.wait_for_line(r"update: page shown")
    pc.wait_idle()
    screens.save(pc, "update-new-version")
    kept = pc.variable(*BOARD_SETUP)
    assert kept is not None and kept.data == bytes(settings), "the update changed the stored settings"


TOOLS_TAB = (605, 91)
TOOLS_PAGE = (8, 120, 740, 500)
# The Tools tab opens on its first row; the update tool's row is the third.
ROWS_TO_UPDATE_TOOL = 2


@needs_driver
@pytest.mark.screens
def test_the_tools_tab_opens_the_update_tool_and_leaving_it_comes_back(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    first = pc.screenshot().crop(TOOLS_PAGE).tobytes()
    for _ in range(3):  # a click that lands during a repaint is lost
        pc.click(*TOOLS_TAB)
        pc.wait_idle()
        if pc.screenshot().crop(TOOLS_PAGE).tobytes() != first:
            break
    for _ in range(ROWS_TO_UPDATE_TOOL):
        _press(pc, "down")
    tools = pc.screenshot().crop(TOOLS_PAGE)
    screens.save(pc, "tools-tab")
    pc.send_key("ret")
    pc.wait_for_line(r"update: page shown")
    pc.wait_idle()
    screens.save(pc, "update-from-tools-tab")
    # The board offers the Internet too: "via Storage Devices(s)" is marked and taken, then ESC and Yes leave.
    for key in ("ret", "ret", "esc", "ret"):
        _press(pc, key)
    back = pc.screenshot().crop(TOOLS_PAGE).tobytes()
    assert back == tools.tobytes(), "leaving did not come back to the Tools tab and its row"
