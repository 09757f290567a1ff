#!/usr/bin/python3
"""The one table of the flash chip's layout and of our firmware files' names.

Every tool that builds the flash image reads it, and the board's boot manager gets the same numbers through the
header that `layout.py header OUT` writes at build time. A file GUID, once a flash image with it has shipped, never
changes: an update finds the files of the running image by these names.

    layout.py header OUT   writes the C++ header of the flash layout
    layout.py list         prints the table
    layout.py get NAME     prints one setting (the build reads the platform's image paths this way)
"""

import sys
from dataclasses import dataclass

MiB = 1 << 20
KiB = 1 << 10

# One 8 MiB chip, mapped so that it ends at 4 GiB: our volume, the variable store, the platform's code.
FLASH_SIZE = 8 * MiB
FLASH_BASE = (1 << 32) - FLASH_SIZE
OUR_VOLUME_OFFSET = 0
OUR_VOLUME_SIZE = 4 * MiB
VARS_OFFSET = OUR_VOLUME_OFFSET + OUR_VOLUME_SIZE
VARS_SIZE = 528 * KiB
PLATFORM_CODE_OFFSET = VARS_OFFSET + VARS_SIZE
PLATFORM_CODE_SIZE = FLASH_SIZE - PLATFORM_CODE_OFFSET
BLOCK_SIZE = 4 * KiB  # the chip's erase block, and the block map's unit

# The name of our volume, in its extended header.
OUR_VOLUME_NAME = "5E3B1C7A-9F1D-4C2B-8E55-0A7D3F6B2C91"

# The platform's packages the image is made from.
PLATFORM_CODE_IMAGE = "/usr/share/OVMF/OVMF_CODE_4M.fd"
PLATFORM_VARS_IMAGE = "/usr/share/OVMF/OVMF_VARS_4M.fd"

# Drivers of the platform's code volume that ours replace: its boot manager, its setup and the logo it draws.
PLATFORM_DRIVERS_REMOVED = ("BdsDxe", "UiApp", "DisplayEngine", "SetupBrowser", "LogoDxe",
                            "BootGraphicsResourceTableDxe")

# The platform's shell application in its code volume: our volume carries a copy, and the boot manager falls
# back to this one when our volume cannot be used.
PLATFORM_SHELL_UI = "Shell"
PLATFORM_SHELL_FILE = "7C04A583-9E3E-4F1C-AD65-E05268D0B4D1"

# The section of setup.efi's file that holds the build-time setup data, told by this subtype.
SETUP_DATA_SUBTYPE = "FE612B72-203C-47B1-8560-A66D946EB371"


@dataclass(frozen=True)
class FlashFile:
    key: str  # the name the build uses for it
    guid: str  # the file's name in its volume
    ui: str  # the user-interface section
    volume: str  # "ours", or "platform" for the platform's code volume
    kind: str = "driver"  # "driver" (dependency TRUE, PE32, name), "application" (compressed PE32, name), "raw"
    #                       (a freeform file of one raw section) or "freeform" (PE32 and name, never dispatched)


FILES = (
    FlashFile("setup", "3F1A9C52-7B84-4E0D-A6C3-91D2E85B4F07", "VornSetup", "ours"),
    FlashFile("bootmgr", "C8E04B6D-2A57-4F19-B3D8-6E1F0A94C725", "VornBootManager", "platform"),
    # The reference board's base driver: the stand-ins for what the platform lacks.
    FlashFile("board", "84F9B247-1D95-4CB3-BB5E-D9530F6801BD", "VornBoard", "ours"),
    # The board's network adapters: the IPv4 configuration marker the Internet update's fixed addresses look for.
    FlashFile("netadapters", "9AE69259-F42A-4CBB-BE5A-7C1F0760518B", "VornNetAdapters", "ours"),
    # Only in images that the board's system test makes: reads the board's input protocols and reports them.
    FlashFile("boardprobe", "571CE706-B092-4B37-966A-9935968D28F1", "VornBoardProbe", "ours"),
    FlashFile("testdriver", "6B2D8E91-45C3-4A7F-9E06-D3A1B7C5F248", "VornTestDriver", "ours"),
    # The run-time forms test driver: formsets published, updated and removed by key while setup runs.
    FlashFile("testforms", "E3A95D27-6C41-4B8F-9D06-2F7B18C4A5E9", "VornTestForms", "ours"),
    # Only in images that the update clients' system test makes: runs the clients once over the network stack.
    FlashFile("netcheck", "C5861BDC-32E4-47C8-A390-CA3856891746", "VornNetCheck", "ours"),
    # The platform's shell, taken from its code volume, under the name the setup driver launches it by.
    FlashFile("shell", "C57AD6B7-0515-40A8-9D21-551652854E37", "Shell", "ours", "application"),
    # The board's resident flash-update driver, and the one every update image carries: a freeform file, which the
    # platform does not start; setup starts it from the image in place of the resident one.
    FlashFile("flash", "2E8C4A61-7D3B-4F95-A0C6-58B1E9D27F34", "VornFlash", "ours"),
    FlashFile("flashdriver", "97AF1D95-203C-42DE-8D6B-D13EB7E5A55A", "VornFlashUpdate", "ours", "freeform"),
    # The firmware's identity (model, version parts, date; a raw section) that the resident flash driver reports
    # as the running firmware's. tools/mkcap.py writes it and rewrites it for the version a capsule carries.
    FlashFile("identity", "B6E1D2A4-5C37-4F08-9A6B-3D9E7C1F2A58", "", "ours", "raw"),
    # The boot logo the engine draws at POST (a BMP in a raw section).
    FlashFile("logo", "7BB28B99-61BB-11D5-9A5D-0090273FC14D", "", "ours", "raw"),
    # The banner over the text POST screen (a BMP in a raw section), two text rows high.
    FlashFile("text_picture", "63819805-67BB-46EF-AA8D-1524A19A01E4", "", "ours", "raw"),
    # The graphical setup's TrueType fonts (raw sections): the default face, which covers every language of the
    # setup, then the narrow Latin face and its bold cut.
    FlashFile("font_default", "10131007-9EDD-469F-A07A-6D875C1FF85F", "", "ours", "raw"),
    FlashFile("font_narrow", "5C617E2E-B148-41C2-A6BA-886BC6A09420", "", "ours", "raw"),
    FlashFile("font_narrow_bold", "F1D5B606-ABF8-4DD1-93F3-165EFB07C8A1", "", "ours", "raw"),
)


def file_by_key(key):
    for f in FILES:
        if f.key == key:
            return f
    raise KeyError("no flash file named %r in tools/layout.py" % key)


def _check():
    offsets = [(OUR_VOLUME_OFFSET, OUR_VOLUME_SIZE), (VARS_OFFSET, VARS_SIZE),
               (PLATFORM_CODE_OFFSET, PLATFORM_CODE_SIZE)]
    end = 0
    for offset, size in offsets:
        assert offset == end and size % BLOCK_SIZE == 0, "flash regions must be contiguous whole blocks"
        end = offset + size
    assert end == FLASH_SIZE
    guids = [f.guid for f in FILES]
    assert len(set(guids)) == len(guids), "a file GUID is used twice"


_check()


def header_text():
    lines = [
        "// The flash chip's layout and our files' names, written by tools/layout.py from its table.",
        "#pragma once",
        "",
        "#include <cstdint>",
        "",
        '#include "uefi/base.h"',
        "",
        "namespace flash_layout {",
        "",
        "inline constexpr std::uint64_t kFlashBase = 0x%X;" % FLASH_BASE,
        "inline constexpr std::uint64_t kFlashSize = 0x%X;" % FLASH_SIZE,
        "inline constexpr std::uint64_t kOurVolumeBase = 0x%X;" % (FLASH_BASE + OUR_VOLUME_OFFSET),
        "inline constexpr std::uint64_t kOurVolumeSize = 0x%X;" % OUR_VOLUME_SIZE,
        "inline constexpr std::uint64_t kVarsBase = 0x%X;" % (FLASH_BASE + VARS_OFFSET),
        "inline constexpr std::uint64_t kVarsSize = 0x%X;" % VARS_SIZE,
        "",
        'inline constexpr EFI_GUID kOurVolumeName = EfiGuid("%s");' % OUR_VOLUME_NAME,
    ]
    lines.append('inline constexpr EFI_GUID kPlatformShellFile = EfiGuid("%s");' % PLATFORM_SHELL_FILE)
    for f in FILES:
        symbol = "k" + "".join(p.capitalize() for p in f.key.split("_")) + "File"
        lines.append('inline constexpr EFI_GUID %s = EfiGuid("%s");' % (symbol, f.guid))
    lines += ["", "}  // namespace flash_layout", ""]
    return "\n".join(lines)


def main(argv):
    if len(argv) == 3 and argv[1] == "header":
        text = header_text()
        try:
            with open(argv[2], encoding="utf-8") as stream:
                if stream.read() == text:
                    return 0  # unchanged: keep the time stamp, so that nothing rebuilds
        except FileNotFoundError:
            pass
        with open(argv[2], "w", encoding="utf-8") as stream:
            stream.write(text)
        return 0
    if len(argv) == 3 and argv[1] == "get" and argv[2].isupper() and argv[2] in globals():
        print(globals()[argv[2]])
        return 0
    if len(argv) == 2 and argv[1] == "list":
        print("flash %#x, %d bytes" % (FLASH_BASE, FLASH_SIZE))
        for f in FILES:
            print("%-12s %s %-18s %s" % (f.key, f.guid, f.ui, f.volume))
        return 0
    print("usage: layout.py header OUT | layout.py list | layout.py get NAME", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
