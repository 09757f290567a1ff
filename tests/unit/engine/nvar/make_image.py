#!/usr/bin/python3
"""Writes the image the reader test reads back, with the build-time writer: make_image.py TOOLS_DIR OUTPUT."""

import sys

sys.path.insert(0, sys.argv[1])
import nvar  # noqa: E402

SETUP = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"
OTHER = "C811FA38-42C8-4579-A9BB-60E94EDDFB34"

with open(sys.argv[2], "wb") as out:
    out.write(nvar.build_image([
        ("Setup", SETUP, bytes(range(1, 9))),
        ("ZYMQRXSetup", OTHER, b"\x55" * 81),
        ("Empty", SETUP, b""),
    ], free_space=64))
