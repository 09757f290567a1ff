#!/usr/bin/python3
"""Default-store images in the NVAR record format, for the "StdDefaults" and "MfgDefaults" variables.

An image holds one record per variable: the signature "NVAR", the record size, a link to a newer version (none
here), the attributes, a one-byte index into the GUID table at the end of the image (or the GUID itself), the
name and the data, and optionally a trailer whose checksum makes the driver refuse a damaged record. The engine
reads the images (engine/core/nvar); this writer makes them at build time.

Run as a program, with the variables on the command line or from the menu compiler's store list:

    nvar.py OUTPUT NAME GUID DATAFILE [NAME GUID DATAFILE ...]
    nvar.py --stores STORES.json --standard OUT --manufacturing OUT

STORES.json is what the menu compiler writes with --defaults: [{"name", "guid", "standard": hex, "manufacturing":
hex}, ...], in store order; the two images are the board's standard and manufacturing defaults.
"""

import argparse
import json
import struct
import sys
import uuid

SIGNATURE = b"NVAR"
NO_NEXT = b"\xff\xff\xff"
ATTR_VALID = 0x80
ATTR_TRAILER = 0x10
ATTR_GUID = 0x04
ATTR_ASCII_NAME = 0x02
TRAILER_CHECKSUM = 0x01
TRAILER_SIZE = 4  # extended attributes, checksum byte, the trailer's own size
HEADER_SIZE = 10
MAX_RECORD = 0xFFFE  # 0xFFFF is erased
MAX_GUIDS = 256
GUID_SIZE = 16


class NvarError(Exception):
    """A variable that cannot be put into an image."""


def guid_bytes(text):
    return uuid.UUID(text).bytes_le


def record(name, guid_field, data, *, ascii_name=False, own_guid=False, checksum=True):
    """One head record. guid_field is the one-byte table index, or the 16 GUID bytes with own_guid."""
    attributes = ATTR_VALID | (ATTR_GUID if own_guid else 0) | (ATTR_ASCII_NAME if ascii_name else 0)
    if ascii_name:
        if any(ord(c) > 0x7F for c in name):
            raise NvarError(f"{name!r}: an ASCII name holds only ASCII characters")
        encoded_name = name.encode("ascii") + b"\0"
    else:
        encoded_name = name.encode("utf-16-le") + b"\0\0"
    body = bytes(guid_field) + encoded_name + bytes(data)
    trailer = b""
    if checksum:
        attributes |= ATTR_TRAILER
        trailer = bytes([TRAILER_CHECKSUM, 0]) + struct.pack("<H", TRAILER_SIZE)
    size = HEADER_SIZE + len(body) + len(trailer)
    if size > MAX_RECORD:
        raise NvarError(f"{name!r}: {size} bytes do not fit one record")
    raw = bytearray(SIGNATURE + struct.pack("<H", size) + NO_NEXT + bytes([attributes]) + body + trailer)
    if checksum:
        # The sum covers the size, the attributes and everything from byte 10 on; the checksum byte balances it.
        total = raw[4] + raw[5] + raw[9] + sum(raw[HEADER_SIZE:])
        raw[-3] = (-total) & 0xFF
    return bytes(raw)


def build_image(variables, *, ascii_names=False, checksum=True, free_space=0):
    """An image of (name, GUID text, data) variables: records from the start, the GUID table at the end."""
    guids = []
    records = []
    for name, guid, data in variables:
        raw_guid = guid_bytes(guid)
        if raw_guid not in guids:
            if len(guids) == MAX_GUIDS:
                raise NvarError(f"more than {MAX_GUIDS} vendor GUIDs")
            guids.append(raw_guid)
        records.append(record(name, bytes([guids.index(raw_guid)]), data, ascii_name=ascii_names,
                              checksum=checksum))
    # GUID number i lies 16 x (i + 1) bytes before the end of the image.
    table = b"".join(reversed(guids))
    return b"".join(records) + b"\xff" * free_space + table


def load_stores(path):
    """The standard and manufacturing variables of a store list: two lists of (name, GUID text, data)."""
    with open(path, encoding="utf-8") as f:
        stores = json.load(f)
    standard = [(store["name"], store["guid"], bytes.fromhex(store["standard"])) for store in stores]
    manufacturing = [(store["name"], store["guid"], bytes.fromhex(store["manufacturing"])) for store in stores]
    return standard, manufacturing


def write_store_images(argv):
    parser = argparse.ArgumentParser(prog="nvar.py")
    parser.add_argument("--stores", required=True)
    parser.add_argument("--standard", required=True)
    parser.add_argument("--manufacturing", required=True)
    args = parser.parse_args(argv)
    try:
        standard, manufacturing = load_stores(args.stores)
        images = {args.standard: build_image(standard), args.manufacturing: build_image(manufacturing)}
    except (NvarError, OSError, ValueError, KeyError) as error:
        print(f"nvar: {error}", file=sys.stderr)
        return 1
    for path, image in images.items():
        with open(path, "wb") as out:
            out.write(image)
    return 0


def main(argv):
    if len(argv) > 1 and argv[1] == "--stores":
        return write_store_images(argv[1:])
    if len(argv) < 2 or (len(argv) - 2) % 3 != 0:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    variables = []
    for at in range(2, len(argv), 3):
        name, guid, path = argv[at:at + 3]
        with open(path, "rb") as source:
            variables.append((name, guid, source.read()))
    try:
        image = build_image(variables)
    except (NvarError, ValueError) as error:
        print(f"nvar: {error}", file=sys.stderr)
        return 1
    with open(argv[1], "wb") as out:
        out.write(image)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
