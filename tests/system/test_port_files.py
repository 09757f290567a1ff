"""What the graphical setup reads by name through its file port on the emulated PC. With the volume's setup fonts
gone, every text is drawn in the typeface that the driver image carries, so setup stays legible. A picture that
cannot be decoded gives way to the placeholder, which is read from "invalid.png" on a drive; with no such file
there is nothing in its place."""

from pathlib import Path

import emulated_pc
import fv
import layout
import pytest
from PIL import Image

from test_post_screen import OUR_VOLUME_SIZE
from test_setup_road import ENTERED, HAS_PAGES, ROOT, needs_driver

SETUP_FONTS = ("font_default", "font_narrow", "font_narrow_bold")
TAB_TITLES = (0, 80, 750, 105)  # the Advanced frame's tab titles, Favorites to Exit
MIN_TITLE_INK = 400  # light pixels of the titles; with no typeface at all there are none
# The QV tuning panel's "next profile" arrow, a picture of the board's image set.
NEXT_ARROW_PICTURE = ROOT / "build" / "fw" / "board" / "base" / "pictures" / "qv_next.png"
NEXT_ARROW_BOX = (968, 185, 1008, 228)
PLACEHOLDER_COLOUR = (0xFF, 0x00, 0xFF)  # in no artwork of ours
MIN_PLACEHOLDER_PIXELS = 32 * 40 // 2

needs_pages = pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")


def _edit_our_volume(flash: Path, edit) -> None:
    image = bytearray(flash.read_bytes())
    volume = bytearray(image[:OUR_VOLUME_SIZE])
    edit(volume)
    image[:OUR_VOLUME_SIZE] = volume
    flash.write_bytes(bytes(image))


def _delete_setup_fonts(volume: bytearray) -> None:
    parsed = fv.parse_volume(bytes(volume))
    for key in SETUP_FONTS:
        font = parsed.find(layout.file_by_key(key).guid)
        assert font is not None, f"no {key} file in our volume"
        fv.mark_deleted(volume, font, parsed.erase_polarity)


def _spoil_next_arrow(volume: bytearray) -> None:
    """Breaks the PNG signature of the arrow's picture where the board driver carries it: it no longer decodes.
    The driver's file has no data checksum, so the firmware still loads it."""
    picture = NEXT_ARROW_PICTURE.read_bytes()
    at = volume.find(picture)
    assert at >= 0 and volume.find(picture, at + 1) < 0, "the arrow's picture is not in our volume once"
    volume[at + 1 : at + 4] = b"BAD"


def _ink_pixels(screen, box) -> int:
    return sum(1 for pixel in screen.convert("RGB").crop(box).getdata() if max(pixel) > 0x80)


def _accent_pixels(screen, box) -> int:
    return sum(1 for r, g, b in screen.convert("RGB").crop(box).getdata() if r < 0x60 and g > 0xC0 and b > 0xC0)


def _placeholder_pixels(screen, box) -> int:
    return sum(1 for pixel in screen.convert("RGB").crop(box).getdata() if pixel == PLACEHOLDER_COLOUR)


def _enter(pc) -> int:
    """Enters setup at POST; the number of setup fonts found on our volume."""
    pc.wait_idle()
    pc.send_key("del")
    pc.wait_for_line(ENTERED)
    fonts = int(pc.wait_for_line(r"graphical setup: (\d+) fonts").group(1))
    pc.wait_idle()
    return fonts


@needs_driver
@needs_pages
@pytest.mark.screens
def test_without_the_volume_fonts_setup_draws_in_the_built_in_typeface(make_pc, screens):
    pc = make_pc()
    _edit_our_volume(pc.drives.flash, _delete_setup_fonts)
    pc.start()
    assert _enter(pc) == 0, "a setup font was still found"
    screens.save(pc, "setup-built-in-typeface")
    assert _ink_pixels(pc.screenshot(), TAB_TITLES) > MIN_TITLE_INK, "the tab titles are not drawn"


@needs_driver
@needs_pages
@pytest.mark.screens
@pytest.mark.parametrize("on_drive", [True, False], ids=["placeholder-on-drive", "no-placeholder"])
def test_a_picture_that_cannot_be_decoded_shows_the_placeholder_from_a_drive(make_pc, screens, tmp_path, on_drive):
    if not NEXT_ARROW_PICTURE.exists():
        pytest.skip("the board's pictures are not built (make firmware)")
    pc = make_pc()
    _edit_our_volume(pc.drives.flash, _spoil_next_arrow)
    if on_drive:
        placeholder = tmp_path / "invalid.png"
        Image.new("RGB", (24, 24), PLACEHOLDER_COLOUR).save(placeholder)
        emulated_pc.put_file(pc.drives.usb, "invalid.png", placeholder)
    pc.start()
    assert _enter(pc) == 3
    pc.send_key("f7")
    pc.wait_idle()
    screen = pc.screenshot()
    assert _accent_pixels(screen, NEXT_ARROW_BOX) == 0, "the spoilt arrow was drawn all the same"
    if on_drive:
        screens.save(pc, "qv-placeholder-picture")
        assert _placeholder_pixels(screen, NEXT_ARROW_BOX) > MIN_PLACEHOLDER_PIXELS, "no placeholder for the arrow"
    else:
        assert _placeholder_pixels(screen, NEXT_ARROW_BOX) == 0, "a placeholder without its file"
