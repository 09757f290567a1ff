#!/usr/bin/python3
"""Builds the flash image: one 8 MiB chip with our volume, the variable store and the platform's code.

    mkfd.py --platform-code CODE.fd [--vars VARS.fd] [--setup-data BLOB] --file KEY=PATH ... OUT
    mkfd.py seed OUT

KEY names a file of the table in tools/layout.py whose volume is ours. "setup" gets the setup-data section behind
its image: the given blob (the build makes it from the board's formset when VORN_STATIC_SETUP_DATA is on), or the
empty setup data below. CODE.fd is the platform's code image as tools/ovmf.py repacked it.

The second form writes the engine's static setup data that the setup-data builder starts from: the empty setup
data with the root formset's GUID-info record, so that the board's formset becomes record 1.
"""

import argparse
import os
import struct
import sys
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fv  # noqa: E402
import layout  # noqa: E402


class ImageError(Exception):
    pass


# The setup data while no build step makes a real one: no pages and no controls, the engine's static variable list,
# and the screen-string record naming the engine's title and version strings.
SETUP_DATA_HEADER_SIZE = 68
SCREEN_STRING_RECORD_SIZE = 12
SETUP_TITLE_STRING = 3
SETUP_VERSION_STRING = 4
VARIABLE_INFO_SIZE = 128
VARIABLE_NAME_CHARS = 40

GLOBAL_VARIABLE_GUID = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"
MAIN_FORMSET_GUID = "7B59104A-C00D-4158-87FF-F04D6396A915"
CHANGE_FLAG_GUID = "2827F36B-ED7A-4013-A21A-A20988110B1C"
LEGACY_ORDER_GUID = "A56074DB-65FE-45F7-BD21-2D2BDD8E9652"
BOOT_SERVICE_ACCESS = 0x2
SETUP_ACTION_GUID = "3E9A7C51-86D2-4B0F-A1C4-5F72D908B6E3"
DELETE_SELECTOR_GUID = "8C1F4B27-5D63-4E9A-B07E-21C9D4A6F358"
BOOT_MANAGER_GUID = "B4909CF3-7B93-4751-9BD8-5BA8220B9BB2"
BOOT_NOW_COUNT_GUID = "052E6EB0-F240-42C5-8309-45874545C6B4"
DRIVER_MANAGER_GUID = "C0B4FB05-15E5-4588-9FE9-B3D39C067715"
VARIABLE_FLAG_NO_WRITE_BACK = 0x2
VARIABLE_FLAG_CACHE_ONLY = 0x4
VARIABLE_FLAG_EFI_STORE = 0x1000
CHANGE_FLAG_VARSTORE_ID = 0xF017
# Indices 1-15, 22-25 and 47-54 are plain UEFI variables whoever declares them: a shorter list would let the
# stores of other drivers' formsets land there and bypass their configuration routing. So the list has every
# index through 54, and a formset's own stores come behind it.
STATIC_VARIABLE_COUNT = 55
UNUSED_VARIABLE_GUID = "5A3C71E2-0B4D-4F86-9C1E-7D2B8A60F493"

# The engine's fixed indices (name, vendor GUID, size, flags, varstore id[, attributes]); the others are
# placeholders that are never stored.
STATIC_VARIABLES = {
    0: ("Setup", "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9", 451, VARIABLE_FLAG_EFI_STORE, 0),
    1: ("PlatformLang", GLOBAL_VARIABLE_GUID, 0, 0, 0),
    2: ("Timeout", GLOBAL_VARIABLE_GUID, 2, 0, 0),
    5: ("ZYMQRXSetup", "C811FA38-42C8-4579-A9BB-60E94EDDFB34", 81, 0, 0),
    # The drive-security page's record: the engine fills it for the chosen drive, and a save never stores it (the
    # page's password fields go to the drive, not into a variable).
    6: ("IDESecDev", "3DD0DE67-02D7-4129-914A-9F377CC34B0D", 146, VARIABLE_FLAG_NO_WRITE_BACK, 0),
    7: ("BootOrder", GLOBAL_VARIABLE_GUID, 0, 0, 0),
    8: ("LegacyDevOrder", LEGACY_ORDER_GUID, 0, 0, 0),
    # The selectors of the delete-option questions: the front-end acts on the choice at once, and a save never
    # stores them.
    9: ("DelBootOption", DELETE_SELECTOR_GUID, 2, VARIABLE_FLAG_NO_WRITE_BACK | VARIABLE_FLAG_CACHE_ONLY, 0),
    25: ("DelDriverOption", DELETE_SELECTOR_GUID, 2, VARIABLE_FLAG_NO_WRITE_BACK | VARIABLE_FLAG_CACHE_ONLY, 0),
    # The selector of the setup actions (save and exit, load defaults ...): a command, never a setting.
    13: ("SetupAction", SETUP_ACTION_GUID, 2, VARIABLE_FLAG_NO_WRITE_BACK | VARIABLE_FLAG_CACHE_ONLY, 0),
    # The count of legacy groups, which the legacy-order module writes by name.
    14: ("LegacyDev", LEGACY_ORDER_GUID, 2, 0, 0, BOOT_SERVICE_ACCESS),
    # The platform's language list: the language question counts on it, and setup never writes it.
    26: ("PlatformLangCodes", GLOBAL_VARIABLE_GUID, 0, VARIABLE_FLAG_EFI_STORE | VARIABLE_FLAG_NO_WRITE_BACK, 0),
    # The counts the boot-order pages read; the boot module writes them by name at every enumeration.
    11: ("BootManager", BOOT_MANAGER_GUID, 2, 0, 0, BOOT_SERVICE_ACCESS),
    12: ("BootNowCount", BOOT_NOW_COUNT_GUID, 2, 0, 0, BOOT_SERVICE_ACCESS),
    15: ("LegacyGroup", LEGACY_ORDER_GUID, 2, 0, 0, BOOT_SERVICE_ACCESS),
    # The change flag: set when a save stores a setting that needs a reset; the board's menu declares the same store.
    17: ("SetupChangeFlag", CHANGE_FLAG_GUID, 2, VARIABLE_FLAG_EFI_STORE, CHANGE_FLAG_VARSTORE_ID),
    # The count of the formsets parsed at run time, which the merge writes by name.
    18: ("DynamicPageCount", "B63BF800-F267-4F55-9217-E97FB3B69846", 8, VARIABLE_FLAG_EFI_STORE, 0, BOOT_SERVICE_ACCESS),
    22: ("DriverManager", DRIVER_MANAGER_GUID, 2, 0, 0, BOOT_SERVICE_ACCESS),
    23: ("DriverOrder", GLOBAL_VARIABLE_GUID, 0, 0, 0),
    # The secure-boot state that setup shows: written into the browser's copy only, never stored from it.
    47: ("SecureVarPresent", MAIN_FORMSET_GUID, 6, VARIABLE_FLAG_NO_WRITE_BACK, 0),
    48: ("SetupMode", GLOBAL_VARIABLE_GUID, 1, VARIABLE_FLAG_NO_WRITE_BACK, 0),
    49: ("SecureBoot", GLOBAL_VARIABLE_GUID, 1, VARIABLE_FLAG_NO_WRITE_BACK, 0),
    50: ("VendorKeys", GLOBAL_VARIABLE_GUID, 1, VARIABLE_FLAG_NO_WRITE_BACK, 0),
    51: ("AuditMode", GLOBAL_VARIABLE_GUID, 1, VARIABLE_FLAG_NO_WRITE_BACK, 0),
    52: ("DeployedMode", GLOBAL_VARIABLE_GUID, 1, VARIABLE_FLAG_NO_WRITE_BACK, 0),
}


# Special controls: a question whose condition tests a question of a store with one of these GUIDs is a command
# or a list. Compared with 0xFFFF the question stands for one row per position, counted by the first 16 bits of
# that store; compared with another value it runs the command of that value. The engine takes the first record
# whose GUID matches, so a GUID is listed once, and never the "Setup" GUID.
SPECIAL_CONTROL_INFO_SIZE = 128
SPECIAL_FLAG_RUNS_ACTION = 0x1
SPECIAL_FLAG_FV_APPLICATION = 0x2
SPECIAL_KIND_NONE = 0
SPECIAL_KIND_BOOT = 1
SPECIAL_KIND_ACTION = 2
SPECIAL_KIND_LANGUAGE = 5
SPECIAL_KIND_LEGACY_GROUP = 7
SPECIAL_KIND_DRIVE_SECURITY = 8
SPECIAL_KIND_HEALTH_DRIVERS = 16
SPECIAL_KIND_HEALTH_CONTROLLERS = 17
SPECIAL_KIND_DRIVER_ORDER = 18
SPECIAL_KIND_DYNAMIC_PAGES = 14
SPECIAL_CONTROLS = [
    ("3DD0DE67-02D7-4129-914A-9F377CC34B0D", SPECIAL_FLAG_RUNS_ACTION, SPECIAL_KIND_DRIVE_SECURITY),  # "IDESecDev"
    ("6A0F8D2B-43C1-4E5A-9B7D-2C81E4F05A93", SPECIAL_FLAG_RUNS_ACTION, SPECIAL_KIND_HEALTH_DRIVERS),  # "DrvHealthDrvCnt"
    ("58279C2D-FB19-466E-B42E-CD437016DC25", SPECIAL_FLAG_RUNS_ACTION, SPECIAL_KIND_HEALTH_CONTROLLERS),  # "DrvHealthCtrlCnt"
    # Boot priorities (over "BootManager") and the boot-now rows (over "BootNowCount"), which boot their device.
    (BOOT_MANAGER_GUID, SPECIAL_FLAG_RUNS_ACTION, SPECIAL_KIND_BOOT),
    (BOOT_NOW_COUNT_GUID, SPECIAL_FLAG_RUNS_ACTION, SPECIAL_KIND_BOOT),
    # The setup actions: the compared value is the action id.
    (SETUP_ACTION_GUID, SPECIAL_FLAG_RUNS_ACTION, SPECIAL_KIND_ACTION),
    # Legacy groups (over "LegacyDev") and the devices of the chosen group (over "LegacyGroup").
    (LEGACY_ORDER_GUID, SPECIAL_FLAG_RUNS_ACTION, SPECIAL_KIND_LEGACY_GROUP),
    # Driver priorities (over "DriverManager").
    (DRIVER_MANAGER_GUID, SPECIAL_FLAG_RUNS_ACTION, SPECIAL_KIND_DRIVER_ORDER),
    # The language (over "PlatformLangCodes"): a list of the platform's languages, no action.
    (GLOBAL_VARIABLE_GUID, 0, SPECIAL_KIND_LANGUAGE),
    # The shell, started from its file in our volume: the record's GUID is the file's name, and the selector's
    # store carries the same GUID.
    (layout.file_by_key("shell").guid, SPECIAL_FLAG_FV_APPLICATION, SPECIAL_KIND_NONE),
    ("B63BF800-F267-4F55-9217-E97FB3B69846", SPECIAL_FLAG_RUNS_ACTION, SPECIAL_KIND_DYNAMIC_PAGES),  # "DynamicPageCount"
]


def special_control_list():
    header = 4 + 4 * len(SPECIAL_CONTROLS)
    blob = bytearray(struct.pack("<I", len(SPECIAL_CONTROLS)))
    for index in range(len(SPECIAL_CONTROLS)):
        blob += struct.pack("<I", header + index * SPECIAL_CONTROL_INFO_SIZE)
    for guid, flags, kind in SPECIAL_CONTROLS:
        record = bytearray(SPECIAL_CONTROL_INFO_SIZE)
        record[0:16] = uuid.UUID(guid).bytes_le
        struct.pack_into("<II", record, 96, flags, kind)
        blob += record
    return bytes(blob)


def variable_info(name, guid, size, flags, varstore_id=0, attributes=0):
    record = bytearray(VARIABLE_INFO_SIZE)
    record[0:16] = uuid.UUID(guid).bytes_le
    encoded = name.encode("utf-16-le")
    if len(encoded) // 2 >= VARIABLE_NAME_CHARS:
        raise ImageError(f"variable name too long: {name}")
    record[16:16 + len(encoded)] = encoded
    struct.pack_into("<IIIHH", record, 96, attributes, varstore_id, flags, 0, 0)
    struct.pack_into("<H", record, 120, size)
    return bytes(record)


def static_variable_list():
    records = []
    for index in range(STATIC_VARIABLE_COUNT):
        if index in STATIC_VARIABLES:
            records.append(variable_info(*STATIC_VARIABLES[index]))
        else:
            records.append(variable_info(f"Unused{index}", UNUSED_VARIABLE_GUID, 0,
                                         VARIABLE_FLAG_NO_WRITE_BACK | VARIABLE_FLAG_CACHE_ONLY))
    # A count, one offset per record (from the list's start), then the records.
    header = 4 + 4 * len(records)
    blob = bytearray(struct.pack("<I", len(records)))
    for index in range(len(records)):
        blob += struct.pack("<I", header + index * VARIABLE_INFO_SIZE)
    for record in records:
        blob += record
    return bytes(blob)


# The root formset the engine makes for its main menu of formsets: GUID-info record 0 names it, so that the first
# formset parsed over this setup data becomes record 1.
ROOT_FORMSET_GUID = "C2A6E5B1-7D38-4E0F-9B64-1A53D8F27C90"
GUID_INFO_SIZE = 20


def empty_setup_data(root_record=False):
    screen = SETUP_DATA_HEADER_SIZE
    pages = screen + SCREEN_STRING_RECORD_SIZE
    controls = pages + 4  # no control data
    variables = (controls + 7) & ~7
    variable_list = static_variable_list()
    formset_lengths = variables + len(variable_list)
    special = formset_lengths  # the formset length table is empty: it ends where it starts
    special_list = special_control_list()
    guid_info = (special + len(special_list) + 3) & ~3
    if root_record:
        blob = bytearray(guid_info + 8 + GUID_INFO_SIZE)  # a count of 1, its offset, the root's record
        struct.pack_into("<II", blob, guid_info, 1, 8)
        blob[guid_info + 8:guid_info + 24] = uuid.UUID(ROOT_FORMSET_GUID).bytes_le
        blob[20:36] = uuid.UUID(ROOT_FORMSET_GUID).bytes_le
    else:
        blob = bytearray(guid_info + 8)  # a count of 0 and a first offset of 0
    blob[variables:variables + len(variable_list)] = variable_list
    blob[special:special + len(special_list)] = special_list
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


def write_seed(path):
    temporary = path + ".part"
    with open(temporary, "wb") as stream:
        stream.write(empty_setup_data(root_record=True))
    os.replace(temporary, path)
    return 0


def main(argv):
    if len(argv) == 3 and argv[1] == "seed":
        return write_seed(argv[2])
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
