"""Power-on to a booted PC: it shows something, and what the firmware stores survives a reset and a power cycle."""

import uuid

import pytest

import emulated_pc
import varstore
from harness import BOOTED
from harness.screen import ink_fraction

MONOTONIC_COUNTER_GUID = uuid.UUID("eb704011-1402-11d3-8e77-00a0c969723b")
MIN_INK = 0.001  # a cursor alone is less than this; a line of text is more


@pytest.mark.screens
def test_boot_shows_a_screen(pc, screens):
    pc.wait_for_line(BOOTED)
    screens.save(pc, "boot")
    screen = pc.screenshot()
    assert screen.width >= 640 and screen.height >= 480
    assert ink_fraction(screen) > MIN_INK, "the screen is blank"


def _boot_count(pc) -> int:
    # The firmware keeps the high half of its monotonic counter in MTC and adds one to it on every boot.
    counter = pc.variable("MTC", MONOTONIC_COUNTER_GUID)
    assert counter is not None, f"no MTC variable among {sorted(name for name, _ in pc.variables())}"
    assert counter.attributes == (
        varstore.ATTR_NON_VOLATILE | varstore.ATTR_BOOTSERVICE_ACCESS | varstore.ATTR_RUNTIME_ACCESS
    )
    assert len(counter.data) == 4
    return int.from_bytes(counter.data, "little")


def test_stored_variable_lasts_through_reset_and_power_cycle(pc):
    pc.wait_for_line(BOOTED)
    first = _boot_count(pc)
    pc.reset()
    pc.wait_for_line(BOOTED)
    assert _boot_count(pc) == first + 1
    pc.power_cycle()
    pc.wait_for_line(BOOTED)
    assert _boot_count(pc) == first + 2


def test_typed_keys_reach_the_booted_loader(pc):
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    pc.type_text(emulated_pc.KEYBOARD_PHRASE)
    pc.send_key("ret")
    verdict = pc.wait_for_line(f"{emulated_pc.KEYBOARD_OK}|{emulated_pc.KEYBOARD_MISMATCH}")
    assert verdict.group(0) == emulated_pc.KEYBOARD_OK
