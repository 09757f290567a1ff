"""System-test harness: the emulated PC driven the way a user drives it, watched the way a user watches it."""

from .images import Images, firmware_description, make_images
from .pc import BOOTED, IDLE_PATTERN, PC, PcFailure

__all__ = ["BOOTED", "IDLE_PATTERN", "Images", "PC", "PcFailure", "firmware_description", "make_images"]
