"""What a test can say about a screenshot without a reference picture."""

from __future__ import annotations

from PIL import Image


def ink_fraction(screen: Image.Image) -> float:
    """The share of pixels that differ from the most common colour: 0 for a blank screen."""
    colours = screen.getcolors(maxcolors=screen.width * screen.height)
    background = max(count for count, _ in colours)
    return 1 - background / (screen.width * screen.height)
