#!/usr/bin/python3
"""Signed capsules for the flash driver's tests: a volume of our volume's size with a pattern, signed for this
board, and the same volume signed for another model. Run: make_capsules.py KEY OUT_DIR"""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools"))
import fv  # noqa: E402
import layout  # noqa: E402
import mkcap  # noqa: E402


def test_volume():
    volume = bytearray(b"\xff" * layout.OUR_VOLUME_SIZE)
    volume[0:72] = bytes(72)
    struct.pack_into("<Q", volume, 32, len(volume))
    volume[40:44] = b"_FVH"
    struct.pack_into("<H", volume, 48, 72)
    for block in range(0, len(volume) // 2, 4096):  # the first half holds data, the rest is erased
        volume[block + 100:block + 164] = bytes((block // 4096 + i) & 0xFF for i in range(64))
    return bytes(volume)


def main(key, out):
    volume = test_volume()
    with open(os.path.join(out, "volume.bin"), "wb") as f:
        f.write(volume)
    with open(os.path.join(out, "good.cap"), "wb") as f:
        f.write(mkcap.build_capsule(volume, key, version=("43", "01"), date="12/24/2026"))
    with open(os.path.join(out, "other_model.cap"), "wb") as f:
        f.write(mkcap.build_capsule(volume, key, model="VORN B550 LITE"))
    # A volume of our layout with its identity record, and a capsule of it for another version.
    identity = fv.ffs_file(layout.file_by_key("identity").guid, fv.FILE_FREEFORM,
                           fv.raw_section(mkcap.identity_record(version=("43", "07"), date="03/01/2027")))
    named = fv.build_volume([identity], layout.OUR_VOLUME_SIZE)
    with open(os.path.join(out, "identity_volume.bin"), "wb") as f:
        f.write(named)
    with open(os.path.join(out, "identity.cap"), "wb") as f:
        f.write(mkcap.build_capsule(named, key, version=("44", "02"), date="04/05/2027"))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
