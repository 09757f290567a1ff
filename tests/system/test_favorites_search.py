"""My Favorite and the search on the emulated PC: F9 opens the Search pop-up over the Advanced frame, a query
lists its matches and ESC closes it; F3 shows the My Favorite page with the tree map and the favourites list."""

import struct
import uuid

import pytest

from test_menu_languages import _choose_language
from test_setup_road import HAS_PAGES, _enter_setup, _ink, click_save_review_ok, needs_driver


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_f9_searches_and_f3_shows_my_favorite(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    frame = pc.screenshot()

    pc.send_key("f9")
    pc.wait_idle()
    popup = pc.screenshot()
    assert popup.tobytes() != frame.tobytes(), "F9 opened no pop-up"
    # One at a time, each taken and painted before the next.
    for key in ["b", "o", "o", "t", "ret"]:
        pc.send_key(key)
        pc.wait_idle()
    results = pc.screenshot()
    screens.save(pc, "search-results")
    assert results.tobytes() != popup.tobytes(), "the search listed nothing"
    pc.send_key("esc")
    pc.wait_idle()

    pc.send_key("f3")
    pc.wait_idle()
    favorites = pc.screenshot()
    screens.save(pc, "my-favorite")
    assert favorites.tobytes() != frame.tobytes(), "F3 showed no other page"
    assert _ink(favorites) > 0.01, "the My Favorite page is blank"


FAVORITES_GUID = uuid.UUID("4034591C-48EA-4CDC-864F-E7CB61CFD0F2")
FIRST_TREE_FORM_ID = 10004  # F3 opens the tree of the first Advanced page, its first node focused
FAVORITE_ENTRY_BYTES = 6
CHOSEN_LANGUAGE = "de-DE"
TAB_BAR = (100, 78, 700, 104)


def _entries(data: bytes) -> list[tuple[int, int, int]]:
    return [struct.unpack_from("<HHH", data, i) for i in range(0, len(data), FAVORITE_ENTRY_BYTES)]


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_a_new_favourite_and_a_chosen_language_survive_a_save_and_a_reset(pc, screens):
    _enter_setup(pc)
    pc.wait_idle()
    english_tabs = pc.screenshot().crop(TAB_BAR).tobytes()
    assert pc.variable("MyFav", FAVORITES_GUID) is None, "a first boot already has a stored list"

    _choose_language(pc, CHOSEN_LANGUAGE)
    pc.send_key("f3")
    pc.wait_idle()
    pc.send_key("ret")  # adds the focused tree node
    pc.wait_idle()
    screens.save(pc, "my-favorite-added")
    flag = pc.variable("CheckFavDelAll", FAVORITES_GUID)
    assert flag is not None and bytes(flag.data) == b"\0", "adding a favourite did not clear the delete-all flag"
    pc.send_key("esc")
    pc.wait_idle()

    pc.send_key("f10")
    pc.wait_idle()
    click_save_review_ok(pc)
    pc.wait_for_line(r"graphical setup: ended")
    stored = pc.variable("MyFav", FAVORITES_GUID)
    assert stored is not None and len(stored.data) % FAVORITE_ENTRY_BYTES == 0, "the save stored no whole list"
    assert stored.attributes == 7
    entries = _entries(bytes(stored.data))
    assert entries[-1][2] == FIRST_TREE_FORM_ID, f"the new favourite is not the last entry: {entries}"
    assert len(set(entries)) == len(entries), "the list holds an entry twice"

    # After the reset the next entry finds both again.
    _enter_setup(pc)
    pc.wait_idle()
    language = pc.variable("PlatformLang")
    assert language is not None and bytes(language.data).rstrip(b"\0") == CHOSEN_LANGUAGE.encode()
    assert pc.screenshot().crop(TAB_BAR).tobytes() != english_tabs, "the tabs are in English again"
    assert _entries(bytes(pc.variable("MyFav", FAVORITES_GUID).data)) == entries, "the reset changed the list"
    pc.send_key("f3")
    pc.wait_idle()
    screens.save(pc, "my-favorite-after-reset")
