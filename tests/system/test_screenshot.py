"""F12 on the emulated PC: the chooser lists the USB stick, choosing it writes a BMP named from the clock to the
stick's root, and the file, read back with mtools, opens in ImageMagick and shows the screen as it was when F12
was pressed.

F12 is a key of the graphical setup's pages; until the setup driver builds them, the run ends before any page
shows, and this test waits for them.
"""

import io
import re
import shutil
import subprocess

import pytest
from PIL import Image, ImageChops

from test_setup_road import HAS_PAGES, _enter_setup, needs_driver

SCREENSHOT_NAME = re.compile(r"^\d{12}\.BMP$", re.IGNORECASE)
BMP_SIZE_1024_768 = 54 + 4 * 1024 * 768
# The clocks on the screen (top right, the System Time row) may tick between the picture taken here and F12: a few
# digits may differ, nothing more.
MAX_CHANGED_PIXELS = 4000


@needs_driver
@pytest.mark.skipif(not HAS_PAGES, reason="the setup driver does not build the Advanced pages yet")
@pytest.mark.screens
def test_f12_writes_the_screen_to_the_usb_stick_as_a_bmp(pc, tmp_path, screens):
    _enter_setup(pc)
    pc.wait_idle()
    before = pc.screenshot().convert("RGB")
    old = set(pc.list_files("usb"))
    pc.send_key("f12")
    pc.wait_idle()
    screens.save(pc, "usb-drive-chooser")
    pc.send_key("ret")  # the first drive's row has the focus
    pc.wait_idle()

    added = [name for name in set(pc.list_files("usb")) - old if SCREENSHOT_NAME.match(name.rsplit("/", 1)[-1])]
    assert len(added) == 1, f"no single new screenshot on the stick: {sorted(added)}"
    data = pc.read_file("usb", added[0])
    assert len(data) == BMP_SIZE_1024_768
    saved = tmp_path / "screen.bmp"
    saved.write_bytes(data)
    if shutil.which("identify"):
        described = subprocess.run(["identify", str(saved)], capture_output=True, text=True, check=True).stdout
        assert "1024x768" in described
    picture = Image.open(io.BytesIO(data)).convert("RGB")
    changed = sum(1 for pixel in ImageChops.difference(picture, before).getdata() if pixel != (0, 0, 0))
    assert changed <= MAX_CHANGED_PIXELS, f"the file is not the screen F12 was pressed on ({changed} pixels differ)"
