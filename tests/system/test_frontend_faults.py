"""Front-end faults seen on the emulated PC: the Main tab's language row, in English and once German is chosen;
the platform configuration's resolution list."""

import pytest

from test_driver_forms import (ENTERED, FORMSETS_TAKEN_IN, OTHER_DRIVERS_ROW, _has_ink, _needs_our_flash,
                               _open_devices_tab)
from test_menu_languages import TAB_Y, TABS, _choose_language
from test_setup_road import HAS_PAGES, _enter_setup, needs_driver


def _main_tab_end(pc) -> None:
    for _ in range(2):
        pc.click(TABS["main"], TAB_Y)
        pc.wait_idle()
    # The language row is the page's last: the focus walks down to it.
    for _ in range(14):
        pc.send_key("down")
        pc.wait_idle()


# The rows between the clock and the page's foot, with room for one more: a row added at the end shows there, or
# scrolls them up by one.
ROWS_UNDER_THE_CLOCK = (16, 350, 700, 605)


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_the_main_tab_has_one_language_row_in_the_chosen_language(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    _main_tab_end(pc)
    first = pc.screenshot()
    screens.save(pc, "faults-main-language-en-US")
    _main_tab_end(pc)
    again = pc.screenshot()
    _choose_language(pc, "de-DE")
    _main_tab_end(pc)
    screens.save(pc, "faults-main-language-de-DE")
    assert again.crop(ROWS_UNDER_THE_CLOCK).tobytes() == first.crop(ROWS_UNDER_THE_CLOCK).tobytes(), \
        "a second visit of the Main tab changed its rows"


# The platform configuration's resolution choice: its list has more than ten options, so ten rows show, the tenth
# well below the page's last row (the page's rows once cut the list off after two and a half).
TENTH_LIST_ROW = (410, 420, 480, 442)


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_the_resolution_list_shows_ten_rows_below_the_last_row_of_its_page(images, pc, screens):
    _needs_our_flash(images)
    pc.wait_idle()
    pc.send_key("del")
    pc.wait_for_line(ENTERED)
    pc.wait_for_line(FORMSETS_TAKEN_IN)
    pc.wait_idle()
    _open_devices_tab(pc)
    # Devices > Other Drivers > the platform configuration (the first driver), then its resolution choice.
    pc.press_settled(*["down"] * OTHER_DRIVERS_ROW, "ret")
    pc.press_settled("down", "ret")
    assert not _has_ink(pc, TENTH_LIST_ROW), "the page has rows where the list is to open"
    pc.press_settled("down", "ret")
    screens.save(pc, "faults-platform-resolution-list")
    assert _has_ink(pc, TENTH_LIST_ROW), "the open list does not reach its tenth row"
