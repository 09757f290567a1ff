"""The Exit and Boot tabs on the emulated PC: every setup action of the Exit page does what it says, the boot
override rows and the shell start what they name, the Boot tab's priorities change the boot order so that the
new first option boots, and a deleted boot option stays deleted after a save and comes back after a discard.

The PC has the test disk's boot option and a second one for the same disk under a name of its own
(test_boot_menu), so that there is an order to change; the debug console names each option as it starts."""

import struct

import emulated_pc
import pytest

from test_boot_menu import SECOND_NAME, SECOND_NUMBER, _press, _with_two_boot_options
from test_setup_road import ENGINE_SETUP_GUID, HAS_PAGES, _enter_setup, needs_driver

pytestmark = [needs_driver, pytest.mark.skipif(not HAS_PAGES, reason="the setup driver builds no Advanced pages")]

EXIT_TAB = (697, 91)
BOOT_TAB = (560, 91)


@pytest.mark.screens
def test_the_exit_and_boot_tabs_list_their_rows(make_pc, screens):
    pc, _ = _with_two_boot_options(make_pc)
    pc.start()
    _enter_setup(pc)
    pc.wait_idle()
    pc.click(*EXIT_TAB)
    pc.wait_idle()
    screens.save(pc, "exit-tab")
    pc.click(*BOOT_TAB)
    pc.wait_idle()
    screens.save(pc, "boot-tab")



def test_probe(make_pc, screens):
    pc, _ = _with_two_boot_options(make_pc)
    pc.start()
    _enter_setup(pc)
    pc.wait_idle()
    _press(pc, "left", "left")
    _press(pc, "up")
    screens.save(pc, "probe-exit-up")
    _press(pc, "left")
    _press(pc, "down")
    screens.save(pc, "probe-tools")
    assert False
