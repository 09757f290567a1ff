"""The POST screen on the emulated PC: the setup driver, dispatched from our volume, registers its strings and
font with the platform's HII database, shows the logo with the setup hint while it waits for hot keys, and the
boot then goes on to the disk's loader."""

import io
import struct
import uuid

import emulated_pc
import fv
import layout
import pytest
from PIL import Image

from test_passwords import ENGINE_SETUP, NV_BS, put_variable

HINT_GREY = (0x98, 0x98, 0x98)  # the hint line's colour
MIN_HINT_PIXELS = 50
MIN_LOGO_INK = 0.01  # the logo covers far more of its band than this
# The text POST screen: 100 x 31 cells of 8 x 19 pixels, centred; the board's banner stands at its top left and
# is two rows high.
TEXT_AREA_SIZE = (100 * 8, 31 * 19)
BANNER_SIZE = (128, 38)
MIN_BANNER_ACCENT_PIXELS = 40
OUR_VOLUME_SIZE = 4 * 1024 * 1024  # our volume opens the flash


def _hint_pixels(screen) -> int:
    # The hint stands centred near the bottom of the logo screen.
    band = screen.convert("RGB").crop((0, screen.height * 3 // 4, screen.width, screen.height))
    return sum(1 for pixel in band.getdata() if pixel == HINT_GREY)


def _banner_accent_pixels(screen) -> int:
    left = (screen.width - TEXT_AREA_SIZE[0]) // 2
    top = (screen.height - TEXT_AREA_SIZE[1]) // 2
    box = (left, top, left + BANNER_SIZE[0], top + BANNER_SIZE[1])
    band = screen.convert("RGB").crop(box)
    return sum(1 for r, g, b in band.getdata() if r < 0x60 and g > 0xC0 and b > 0xC0)


def _logo_ink(screen) -> float:
    # The scaled logo is centred across with its middle at 38.2 % of the height; the hint is far below it.
    band = screen.convert("RGB").crop((0, screen.height // 5, screen.width, screen.height * 3 // 5))
    pixels = list(band.getdata())
    return sum(1 for pixel in pixels if max(pixel) > 0x40) / len(pixels)


@pytest.mark.screens
def test_the_logo_and_the_setup_hint_show_while_post_waits_for_keys(pc, screens):
    pc.wait_for_line(r"vorn: engine strings and font registered: EFI_SUCCESS")
    pc.wait_for_line(r"vorn: engine entry: EFI_SUCCESS")
    pc.wait_for_line(r"POST flow: waiting (\d+) x 100 ms for hot keys")
    pc.wait_idle()
    screens.save(pc, "post-logo")
    screen = pc.screenshot()
    assert (screen.width, screen.height) == (1024, 768), "the logo is drawn in the board's first mode"
    assert _hint_pixels(screen) > MIN_HINT_PIXELS, "no setup hint on the logo screen"
    assert _logo_ink(screen) > MIN_LOGO_INK, "no logo on the logo screen"


def test_the_boot_goes_on_to_the_disk_loader_after_post(pc):
    # The engine's launcher boots the disk's option itself; the boot manager's fallback serves when POST returns.
    pc.wait_idle()
    pc.wait_for_line(emulated_pc.LOADER_STARTED)


@pytest.mark.screens
def test_tab_drops_the_logo_for_the_text_screen_and_the_boot_goes_on(pc, screens):
    pc.wait_idle()
    pc.send_key("tab")
    pc.wait_for_line(r"POST flow: the logo gave way to the text screen")
    screens.save(pc, "post-text")
    screen = pc.screenshot()
    assert _hint_pixels(screen) == 0, "the setup hint is still on the screen"
    assert _logo_ink(screen) < MIN_LOGO_INK, "the logo is still on the screen"
    assert _banner_accent_pixels(screen) > MIN_BANNER_ACCENT_PIXELS, "no banner over the text POST screen"
    pc.wait_for_line(emulated_pc.LOADER_STARTED)


def _progressive_jpeg() -> bytes:
    # A decoder of baseline pictures only must refuse it, though every byte of it is sound.
    picture = Image.new("RGB", (300, 100), (0x1C, 0xEC, 0xFE))
    out = io.BytesIO()
    picture.save(out, "JPEG", progressive=True, quality=90)
    return out.getvalue()


def _bmp_taller_than_its_file() -> bytes:
    # A sound 24-bit header over a picture whose rows would need some 600 MiB: the file holds none of them.
    width, height, pixels_at = 300, 0x7FFFF, 54
    return (b"BM" + struct.pack("<IHHI", pixels_at, 0, 0, pixels_at)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 0, 0, 0, 0))


def _put_logo(flash, picture: bytes) -> None:
    """Writes the picture over the body of the logo file's raw section in the flash copy, the rest of it zero; the
    file and its section keep their sizes, and the file's data carries no checksum."""
    image = bytearray(flash.read_bytes())
    volume = fv.parse_volume(bytes(image[:OUR_VOLUME_SIZE]))
    logo = volume.find(layout.file_by_key("logo").guid)
    assert logo is not None, "no logo file in our volume"
    (raw,) = [s for s in logo.sections() if s.kind == fv.SECTION_RAW]
    assert len(picture) <= len(raw.body), "the picture does not fit the logo file"
    start = logo.offset + logo.header_size + raw.offset + raw.size - len(raw.body)
    image[start : start + len(raw.body)] = picture + bytes(len(raw.body) - len(picture))
    flash.write_bytes(bytes(image))


@pytest.mark.parametrize("picture", [_progressive_jpeg, _bmp_taller_than_its_file],
                         ids=["progressive-jpeg", "bmp-taller-than-its-file"])
def test_a_logo_that_cannot_be_decoded_is_passed_over_and_the_disk_still_boots(make_pc, picture):
    pc = make_pc()
    _put_logo(pc.drives.flash, picture())
    pc.start()
    pc.wait_for_line(r"POST flow: waiting (\d+) x 100 ms for hot keys")
    pc.wait_idle()
    screen = pc.screenshot()
    assert _hint_pixels(screen) == 0, "a hint line under a logo that was never drawn"
    assert _logo_ink(screen) < MIN_LOGO_INK, "something was drawn where the logo goes"
    pc.wait_for_line(emulated_pc.LOADER_STARTED)


# The board's monitor block: a board setting of two 16-bit numbers, the preferred width and height. Without it the
# display reports no block.
MONITOR_BLOCK_SETTING = "MonitorBlock"
BOARD_SETTINGS_GUID = uuid.UUID("6d1c92e4-8b7a-4f35-9e02-3c5b71a4d6f8")
DISPLAY_MODE_BYTE = 80  # of "ZYMQRXSetup": 2 is the monitor's native size, 1 a fixed 1024 x 768
DISPLAY_MODE_FIXED = 1


def _logo_screen(pc):
    """The POST logo screen of one power-on: the logo is drawn once the display mode is chosen."""
    pc.start()
    pc.wait_for_line(r"POST flow: waiting (\d+) x 100 ms for hot keys")
    pc.wait_idle()
    screen = pc.screenshot()
    pc.power_off()
    return screen


@pytest.mark.screens
def test_the_logo_takes_the_monitors_preferred_size_when_setup_asks_for_the_native_one(make_pc, screens):
    pc = make_pc().start()
    pc.wait_for_line(emulated_pc.LOADER_STARTED)  # the first boot formats the store and seeds "ZYMQRXSetup"
    pc.power_off()
    put_variable(pc.drives.flash, MONITOR_BLOCK_SETTING, BOARD_SETTINGS_GUID, NV_BS, struct.pack("<HH", 1920, 1080))
    # Native is the default choice.
    pc.start()
    pc.wait_for_line(r"POST flow: waiting (\d+) x 100 ms for hot keys")
    pc.wait_idle()
    screens.save(pc, "post-logo-native-1920")
    screen = pc.screenshot()
    assert screen.size == (1920, 1080), "the monitor's preferred size was not taken"
    assert _hint_pixels(screen) > MIN_HINT_PIXELS, "no setup hint on the native logo screen"
    assert _logo_ink(screen) > MIN_LOGO_INK, "no logo on the native logo screen"
    # The mode is chosen again before the boot, and the loader starts in it.
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    assert pc.screenshot().size == (1920, 1080), "the loader did not get the monitor's preferred size"
    pc.power_off()
    # A fixed choice with a monitor block leaves the mode as the platform set it.
    setup = pc.variable(*ENGINE_SETUP)
    data = bytearray(setup.data)
    data[DISPLAY_MODE_BYTE] = DISPLAY_MODE_FIXED
    put_variable(pc.drives.flash, *ENGINE_SETUP, setup.attributes, bytes(data))
    assert _logo_screen(pc).size != (1920, 1080), "the fixed choice still took the monitor's size"
