#!/usr/bin/python3
"""NVAR writer: builds the default-store images that the firmware keeps in "StdDefaults" and "MfgDefaults".

An image is a run of NVAR records from its first byte, erased bytes (0xFF) behind them, and the GUID table at its
end, growing downward: GUID number i is the 16 bytes at size - 16 - 16 i. Each variable is one head record:

    0  "NVAR"            4  record size (2)     6  next: 0xFFFFFF, the newest version (3)
    9  attributes        10 GUID index (1)      11 name (ASCII, NUL)    data    trailer

The attributes are valid (0x80), ASCII name (0x02) when the name is ASCII (else a UCS-2 name, 0x02 clear) and an
extended trailer (0x10) of 4 bytes: extended attributes (bit 0: checksum present), the checksum byte, and the
trailer's size (2). The checksum makes the 8-bit sum of bytes 4, 5, 9 and 10 to the end of the record 0.

    nvar.py --stores STORES.json --standard OUT --manufacturing OUT

STORES.json is what the menu compiler writes with --defaults: [{"name", "guid", "standard": hex, "manufacturing":
hex}, ...], in store order.
"""

import argparse
import json
import struct
import sys
import uuid

SIGNATURE = b"NVAR"
NEWEST = 0xFFFFFF
ATTRIBUTE_VALID = 0x80
ATTRIBUTE_TRAILER = 0x10
ATTRIBUTE_ASCII_NAME = 0x02
TRAILER_CHECKSUM = 0x01
TRAILER_SIZE = 4
HEADER_SIZE = 10
MAX_RECORD = 0xFFFE  # the size field: 0xFFFF is erased
MAX_GUIDS = 256  # a one-byte index
ERASED = 0xFF
GUID_SIZE = 16


class NvarError(Exception):
    pass


def record(name, guid_index, data):
    """One head record with its checksum trailer."""
    try:
        encoded, attributes = name.encode("ascii") + b"\0", ATTRIBUTE_VALID | ATTRIBUTE_TRAILER | ATTRIBUTE_ASCII_NAME
    except UnicodeEncodeError:
        encoded, attributes = name.encode("utf-16-le") + b"\0\0", ATTRIBUTE_VALID | ATTRIBUTE_TRAILER
    if not name or "\0" in name:
        raise NvarError(f"variable name {name!r} is empty or holds a NUL")
    size = HEADER_SIZE + 1 + len(encoded) + len(data) + TRAILER_SIZE
    if size > MAX_RECORD:
        raise NvarError(f"variable {name}: {size} bytes do not fit one record")
    body = bytearray(SIGNATURE + struct.pack("<H", size) + NEWEST.to_bytes(3, "little") + bytes([attributes]))
    body += bytes([guid_index]) + encoded + bytes(data)
    body += bytes([TRAILER_CHECKSUM, 0]) + struct.pack("<H", TRAILER_SIZE)
    covered = body[4] + body[5] + body[9] + sum(body[10:])
    body[-3] = (-covered) & 0xFF
    return bytes(body)


def build_image(variables, alignment=16):
    """An image of [(name, guid bytes_le, data)]; GUIDs are listed once each, in order of first use."""
    guids = []
    records = bytearray()
    for name, guid, data in variables:
        if guid not in guids:
            guids.append(guid)
        if len(guids) > MAX_GUIDS:
            raise NvarError(f"more than {MAX_GUIDS} GUIDs")
        records += record(name, guids.index(guid), data)
    table = b"".join(reversed(guids))  # number 0 is the last 16 bytes
    gap = (-(len(records) + len(table))) % alignment
    return bytes(records) + bytes([ERASED]) * gap + table


def load_stores(path):
    with open(path, encoding="utf-8") as f:
        stores = json.load(f)
    standard, manufacturing = [], []
    for store in stores:
        guid = uuid.UUID(store["guid"]).bytes_le
        standard.append((store["name"], guid, bytes.fromhex(store["standard"])))
        manufacturing.append((store["name"], guid, bytes.fromhex(store["manufacturing"])))
    return standard, manufacturing


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--stores", required=True)
    parser.add_argument("--standard", required=True)
    parser.add_argument("--manufacturing", required=True)
    args = parser.parse_args(argv)
    try:
        standard, manufacturing = load_stores(args.stores)
        images = {args.standard: build_image(standard), args.manufacturing: build_image(manufacturing)}
    except (NvarError, OSError, ValueError, KeyError) as e:
        print(f"nvar: {e}", file=sys.stderr)
        return 1
    for path, image in images.items():
        with open(path, "wb") as f:
            f.write(image)
    return 0


if __name__ == "__main__":
    sys.exit(main())
