#!/usr/bin/python3
"""Builds the flash image: one 8 MiB chip with our volume, the variable store and the platform's code.

    mkfd.py --platform-code CODE.fd [--vars VARS.fd] [--setup-data BLOB] --file KEY=PATH ... OUT

KEY names a file of the table in tools/layout.py whose volume is ours. "setup" gets the setup-data section behind
its image: the given blob, or an empty setup data while no build step makes a real one. CODE.fd is the platform's
code image as tools/ovmf.py repacked it.
"""

import argparse
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fv  # noqa: E402
import layout  # noqa: E402


class ImageError(Exception):
    pass


# An empty setup data: the header's list offsets each point at an empty list, the screen-string record names
# the engine's title and version strings.
SETUP_DATA_HEADER_SIZE = 68
SCREEN_STRING_RECORD_SIZE = 12
SETUP_TITLE_STRING = 3
SETUP_VERSION_STRING = 4


def empty_setup_data():
    screen = SETUP_DATA_HEADER_SIZE
    pages = screen + SCREEN_STRING_RECORD_SIZE
    controls = pages + 4  # no control data
    variables = controls
    formset_lengths = variables + 4
    special = formset_lengths  # the formset length table is empty: it ends where it starts
    guid_info = special + 4
    blob = bytearray(guid_info + 8)  # a count of 0 and a first offset of 0
    struct.pack_into("<7I", blob, 40, screen, pages, controls, variables, formset_lengths, special, guid_info)
    struct.pack_into("<HH", blob, screen + 8, SETUP_TITLE_STRING, SETUP_VERSION_STRING)
    return bytes(blob)


def our_file(key, path, setup_data):
    entry = layout.file_by_key(key)
    if entry.volume != "ours":
        raise ImageError("%s belongs in the platform's volume, not in ours" % key)
    with open(path, "rb") as stream:
        data = stream.read()
    if entry.kind == "raw":
        # The setup driver reads pictures as the raw section of a file, as firmware volumes carry them.
        return fv.ffs_file(entry.guid, fv.FILE_FREEFORM, fv.raw_section(data))
    if entry.kind == "application":
        return fv.application_file(entry.guid, data, entry.ui)
    if entry.kind == "freeform":
        return fv.ffs_file(entry.guid, fv.FILE_FREEFORM, fv.join_sections([fv.pe32_section(data), fv.ui_section(entry.ui)]))
    extra = []
    if key == "setup":
        extra.append(fv.freeform_subtype_section(layout.SETUP_DATA_SUBTYPE, setup_data))
    return fv.driver_file(entry.guid, data, entry.ui, extra)


def our_volume(files, setup_data):
    """Our volume: the files in the order given, then erased space up to its full size."""
    built = [our_file(key, path, setup_data) for key, path in files]
    try:
        return fv.build_volume(built, layout.OUR_VOLUME_SIZE, layout.BLOCK_SIZE, layout.OUR_VOLUME_NAME)
    except fv.FvError as error:
        raise ImageError("our volume: %s" % error) from error


def read_region(path, size, what):
    with open(path, "rb") as stream:
        data = stream.read()
    if len(data) != size:
        raise ImageError("%s %s has %d bytes, the flash layout has room for %d" % (what, path, len(data), size))
    if data[40:44] != fv.FV_SIGNATURE:
        raise ImageError("%s %s does not start with a volume" % (what, path))
    return data


def flash_image(volume, variables, code):
    image = volume + variables + code
    assert len(image) == layout.FLASH_SIZE
    return image


def parse_file_argument(text):
    key, sep, path = text.partition("=")
    if not sep or not key or not path:
        raise argparse.ArgumentTypeError("expected KEY=PATH, got %r" % text)
    try:
        layout.file_by_key(key)
    except KeyError as error:
        raise argparse.ArgumentTypeError(str(error)) from error
    return key, path


def main(argv):
    parser = argparse.ArgumentParser(description="Build the 8 MiB flash image.")
    parser.add_argument("--platform-code", required=True, help="the repacked platform code image")
    parser.add_argument("--vars", default=layout.PLATFORM_VARS_IMAGE, help="the initial variable store")
    parser.add_argument("--setup-data", help="the setup-data blob of setup's file")
    parser.add_argument("--file", action="append", type=parse_file_argument, default=[], help="KEY=PATH")
    parser.add_argument("out")
    args = parser.parse_args(argv[1:])
    keys = [key for key, _ in args.file]
    if len(set(keys)) != len(keys):
        raise ImageError("a file is given twice")
    setup_data = empty_setup_data()
    if args.setup_data:
        with open(args.setup_data, "rb") as stream:
            setup_data = stream.read()
    volume = our_volume(args.file, setup_data)
    variables = read_region(args.vars, layout.VARS_SIZE, "variable store")
    code = read_region(args.platform_code, layout.PLATFORM_CODE_SIZE, "platform code")
    image = flash_image(volume, variables, code)
    temporary = args.out + ".part"
    with open(temporary, "wb") as stream:
        stream.write(image)
    os.replace(temporary, args.out)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (ImageError, fv.FvError, OSError) as error:
        print("mkfd.py: %s" % error, file=sys.stderr)
        sys.exit(1)
