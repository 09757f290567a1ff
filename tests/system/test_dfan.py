"""The DFan page and the bar's pop-ups on the emulated PC: F6 opens the page over the Advanced frame with the
fans' curves; a dragged manual point is applied at once into "DFan", F10 lists the change, and after the reset
the variable holds it. F4 opens the LED pop-up and a chosen row is stored with the next save; the language
pop-up relabels the setup at once."""

import time
import uuid

import pytest

from test_setup_road import HAS_PAGES, _enter_setup, _ink, click_save_review_ok, needs_driver

SETUP_GUID = uuid.UUID("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9")
# "DFan" block of the CPU fan: its control and profile bytes, and the PWM curve's second point.
CONTROL, PROFILE, MANUAL_T2, MANUAL_D2 = 0, 1, 7, 9
PROFILE_MANUAL = 3
# The page's buttons and the CPU fan's chart, in screen pixels at 1024 x 768.
MANUAL_BUTTON = (667, 593)
APPLY_BUTTON = (692, 676)
CHART_X, CHART_Y = 325, 244
POINT_CENTRE = 10  # a point's picture is 21 pixels; its plot position is its top left


def _point_on_screen(degrees: int, percent: int) -> tuple[int, int]:
    x = (degrees * 495 + 50) // 100
    y = ((100 - percent) * 246 + 50) // 100
    return CHART_X + x + POINT_CENTRE, CHART_Y + y + POINT_CENTRE


def _drag(pc, start: tuple[int, int], end: tuple[int, int]) -> None:
    """Presses on start, moves in steps, releases on end: each its own report, as a hand would."""
    pc.drag(start, end, steps=4)


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_f6_drag_apply_and_the_curve_is_stored_after_the_reset(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    frame = pc.screenshot()
    pc.send_key("f6")
    pc.wait_idle()
    page = pc.screenshot()
    screens.save(pc, "dfan-page")
    assert page.tobytes() != frame.tobytes(), "F6 opened no page"
    assert _ink(page) > 0.02, "the DFan page is blank"

    pc.click(*MANUAL_BUTTON)
    pc.wait_idle()
    stored = pc.variable("DFan", SETUP_GUID)
    screens.save(pc, "dfan-manual")
    _drag(pc, _point_on_screen(55, 50), _point_on_screen(60, 70))
    pc.wait_idle()
    screens.save(pc, "dfan-dragged")
    pc.click(*APPLY_BUTTON)
    pc.wait_idle()
    # The save keys act on the frame, not on the DFan page: ESC goes back to it first.
    pc.send_key("esc")
    pc.wait_idle()

    pc.send_key("f10")
    pc.wait_idle()
    screens.save(pc, "dfan-save-review")
    click_save_review_ok(pc)
    pc.wait_for_line(r"POST flow: waiting (\d+) x 100 ms")
    after = pc.variable("DFan", SETUP_GUID)
    assert after is not None and len(after.data) == 90
    assert after.data[PROFILE] == PROFILE_MANUAL
    assert 58 <= after.data[MANUAL_T2] <= 62, f"T2 {after.data[MANUAL_T2]} (was {stored and stored.data[MANUAL_T2]})"
    assert 68 <= after.data[MANUAL_D2] <= 72, f"D2 {after.data[MANUAL_D2]} %"


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_f4_led_popup_writes_both_lighting_bytes_and_the_save_keeps_them(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    screens.save(pc, "advanced-frame-bar")
    frame = pc.screenshot()
    before = pc.variable("SetupLedData", SETUP_GUID)
    assert before is not None and before.data[0] == 1 and before.data[3] == 0
    pc.send_key("f4")
    pc.wait_idle()
    screens.save(pc, "led-popup")
    assert pc.screenshot().tobytes() != frame.tobytes(), "F4 opened no pop-up"
    # The list opens on "ON"; choosing it writes the running and the sleeping byte.
    pc.send_key("ret")
    pc.wait_idle()
    pc.send_key("f10")
    pc.wait_idle()
    screens.save(pc, "led-save-review")
    click_save_review_ok(pc)
    pc.wait_for_line(r"POST flow: waiting (\d+) x 100 ms")
    after = pc.variable("SetupLedData", SETUP_GUID)
    assert after is not None and after.data[0] == 1 and after.data[3] == 1


LANGUAGE_BUTTON = (261, 53)


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_the_language_popup_switches_the_setup_language_at_once(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    english = pc.screenshot()
    pc.click(*LANGUAGE_BUTTON)
    pc.wait_idle()
    screens.save(pc, "language-popup")
    assert pc.screenshot().tobytes() != english.tobytes(), "the language button opened no pop-up"
    pc.send_key("down")
    pc.wait_idle()
    pc.send_key("ret")
    pc.wait_idle()
    screens.save(pc, "language-chosen")
    chosen = pc.variable("PlatformLang")
    assert chosen is not None and bytes(chosen.data).rstrip(b"\0") == b"fr-FR"
    assert pc.screenshot().tobytes() != english.tobytes(), "the screen kept its texts"


DFAN_BUTTON = (528, 53)


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_the_dfan_button_shows_its_tooltip_on_hover_and_one_click_opens_the_page(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    frame = pc.screenshot()
    pc.move_pointer(*DFAN_BUTTON)
    pc.wait_idle()
    screens.save(pc, "dfan-button-tooltip")
    hovered = pc.screenshot()
    # The tooltip lies just below the pointer; the tabs stay, so hovering opened nothing.
    tip = (DFAN_BUTTON[0] + 12, DFAN_BUTTON[1] + 40, DFAN_BUTTON[0] + 100, DFAN_BUTTON[1] + 50)
    assert hovered.crop(tip).tobytes() != frame.crop(tip).tobytes(), "no tooltip under the DFan button"
    tabs = (0, 75, 200, 120)
    assert hovered.crop(tabs).tobytes() == frame.crop(tabs).tobytes(), "hovering opened the page"
    pc.click(*DFAN_BUTTON)
    pc.wait_idle()
    assert pc.screenshot().crop(PAGE_TITLE).tobytes() != frame.crop(PAGE_TITLE).tobytes(), "one click opened no page"


CLOCK = (950, 20)
DATE_TIME_SAVE = (596, 514)
CLOCK_READING_WAIT = 5.0  # seconds for the clock's own timer to read the new date


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_the_clock_opens_the_date_and_time_popup(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    frame = pc.screenshot()
    pc.click(*CLOCK)
    pc.wait_idle()
    screens.save(pc, "date-time-popup")
    popup = pc.screenshot()
    # The pop-up's scrim dims the page away from the pointer.
    region = (20, 560, 700, 700)
    assert popup.crop(region).tobytes() != frame.crop(region).tobytes(), "the clock opened no pop-up"
    # Month 2 of a common year: the day follows the month's end, and Save sets the clock.
    for key in ("2", "ret"):
        pc.send_key(key)
        pc.wait_idle()
    screens.save(pc, "date-time-typed")
    pc.click(*DATE_TIME_SAVE)
    pc.wait_idle()
    # The bar's clock shows the date it was set to from its next reading of the clock, which comes
    # on its own timer after the pop-up has gone.
    clock_date = (836, 4, 910, 22)
    old_date = frame.crop(clock_date).tobytes()
    deadline = time.monotonic() + CLOCK_READING_WAIT
    while pc.screenshot().crop(clock_date).tobytes() == old_date and time.monotonic() < deadline:
        time.sleep(0.2)
    screens.save(pc, "date-time-saved")
    assert pc.screenshot().crop(clock_date).tobytes() != old_date, "the clock shows the old date"


CHA1_BUTTON = (180, 327)
OPTIMIZE_ALL = (197, 253)
PAGE_TITLE = (128, 98, 400, 122)
DC_HALF = (802, 216)


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_a_case_fan_in_dc_mode_offers_fan_off_and_esc_leaves_the_page(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    frame = pc.screenshot()
    pc.send_key("f6")
    pc.wait_idle()
    cpu = pc.screenshot()
    pc.click(*CHA1_BUTTON)
    pc.wait_idle()
    pc.send_key("ret")
    pc.wait_idle()
    pc.click(*DC_HALF)
    pc.wait_idle()
    pc.click(*MANUAL_BUTTON)
    pc.wait_idle()
    screens.save(pc, "dfan-case-fan-dc-manual")
    assert pc.screenshot().tobytes() != cpu.tobytes()
    stored = pc.variable("DFan", SETUP_GUID)
    # The working cache is not saved: the stored settings are those of the first start.
    assert stored is not None and stored.data[18 + CONTROL] == 1
    # A calibration reloads the records; the page stays, on the fan it showed.
    pc.click(*OPTIMIZE_ALL)
    pc.wait_idle()
    screens.save(pc, "dfan-optimized")
    assert pc.screenshot().crop(PAGE_TITLE).tobytes() == cpu.crop(PAGE_TITLE).tobytes(), "the page went away"
    pc.send_key("esc")
    pc.wait_idle()
    tabs = (0, 75, 740, 120)
    assert pc.screenshot().crop(tabs).tobytes() == frame.crop(tabs).tobytes(), "ESC left the DFan page up"
