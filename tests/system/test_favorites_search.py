"""My Favorite and the search on the emulated PC: F9 opens the Search pop-up over the Advanced frame, a query
lists its matches and ESC closes it; F3 shows the My Favorite page with the tree map and the favourites list."""

import pytest

from test_setup_road import HAS_PAGES, _enter_setup, _ink, needs_driver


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
    # Keys that arrive during a repaint are dropped: one at a time.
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
