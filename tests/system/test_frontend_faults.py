"""Front-end faults seen on the emulated PC: the Main tab's language row, in English and once German is chosen."""

import pytest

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


# The rows between the clock and the page's foot: they scroll up by one whenever a row is added at the end.
ROWS_UNDER_THE_CLOCK = (16, 265, 700, 490)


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
