#!/usr/bin/python3
"""Turns one of our static-pie ELF images (x86-64, linked with cmake/efi.lds) into a PE32+ UEFI image.

    elf2pe.py [--hii PACKAGE_LIST] [--subsystem N] IN.elf OUT.efi

Each loadable segment becomes one section at the same relative address: code, read-only data and writable data,
each 4 KiB aligned. A segment that is both writable and executable fails the build, and so does any dynamic
relocation other than R_X86_64_RELATIVE: those become the image's base relocations. With --hii, a resource of
type "HII" holds the given string package list, which the firmware's loader publishes on the image handle.
The ELF itself is left as it is, for the debugger.
"""

import argparse
import struct
import sys
from dataclasses import dataclass

PAGE = 0x1000
FILE_ALIGNMENT = 0x200
SUBSYSTEM_BOOT_SERVICE_DRIVER = 11

# ELF
ELF_MAGIC = b"\x7fELF"
ELFCLASS64 = 2
ELFDATA2LSB = 1
EM_X86_64 = 62
PT_LOAD = 1
PT_DYNAMIC = 2
PT_INTERP = 3
PT_TLS = 7
PF_X = 1
PF_W = 2
SHT_RELA = 4
SHT_REL = 9
SHT_RELR = 19
SHF_WRITE = 1
SHF_ALLOC = 2
SHF_EXECINSTR = 4
R_X86_64_NONE = 0
R_X86_64_RELATIVE = 8
RELOCATION_NAMES = {1: "R_X86_64_64", 2: "R_X86_64_PC32", 6: "R_X86_64_GLOB_DAT", 7: "R_X86_64_JUMP_SLOT",
                    16: "R_X86_64_DTPMOD64", 18: "R_X86_64_TPOFF64", 37: "R_X86_64_IRELATIVE"}
# Sections of the dynamic linker that the PE image does not carry.
DYNAMIC_TABLES = {".dynamic", ".rela.dyn", ".dynsym", ".dynstr", ".hash", ".gnu.hash"}

# PE
DOS_HEADER_SIZE = 0x40
PE_SIGNATURE = b"PE\0\0"
COFF_HEADER_SIZE = 20
OPTIONAL_HEADER_SIZE = 240  # PE32+ with 16 data directories
SECTION_HEADER_SIZE = 40
MACHINE_AMD64 = 0x8664
PE32PLUS_MAGIC = 0x20B
CHARACTERISTICS = 0x0002 | 0x0004 | 0x0008 | 0x0020 | 0x0200  # executable, stripped, large addresses
DLL_DYNAMIC_BASE = 0x0040
DLL_NX_COMPAT = 0x0100
DIR_RESOURCE = 2
DIR_BASERELOC = 5
SCN_CODE = 0x00000020
SCN_INITIALIZED_DATA = 0x00000040
SCN_UNINITIALIZED_DATA = 0x00000080
SCN_DISCARDABLE = 0x02000000
SCN_EXECUTE = 0x20000000
SCN_READ = 0x40000000
SCN_WRITE = 0x80000000
REL_BASED_ABSOLUTE = 0
REL_BASED_DIR64 = 10

HII_PACKAGE_LIST_HEADER_SIZE = 20  # GUID, 32-bit length


class ConvertError(Exception):
    """The ELF cannot become a sound PE image; the message says why."""


def align_up(value, alignment):
    return (value + alignment - 1) // alignment * alignment


@dataclass
class Segment:
    vaddr: int
    memsz: int
    flags: int
    data: bytearray  # the file-backed part
    sections: list  # names of the allocated sections inside


@dataclass
class Elf:
    entry: int
    segments: list
    relocations: list  # (offset, type, addend) of every dynamic relocation
    has_dynamic: bool


def _cstring(table, offset):
    end = table.index(b"\0", offset)
    return table[offset:end].decode("ascii", "replace")


def read_elf(data):
    if len(data) < 64 or data[:4] != ELF_MAGIC:
        raise ConvertError("not an ELF file")
    if data[4] != ELFCLASS64 or data[5] != ELFDATA2LSB:
        raise ConvertError("not a 64-bit little-endian ELF file")
    (machine,) = struct.unpack_from("<H", data, 18)
    if machine != EM_X86_64:
        raise ConvertError("machine %d is not x86-64" % machine)
    entry, phoff, shoff = struct.unpack_from("<QQQ", data, 24)
    phentsize, phnum, shentsize, shnum, shstrndx = struct.unpack_from("<HHHHH", data, 54)

    sections = []
    for i in range(shnum):
        sections.append(struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize))
    if shstrndx >= len(sections):
        raise ConvertError("no section name table")
    names_at, names_size = sections[shstrndx][4], sections[shstrndx][5]
    names = data[names_at : names_at + names_size]

    segments = []
    has_dynamic = False
    for i in range(phnum):
        kind, flags, offset, vaddr, _, filesz, memsz, _ = struct.unpack_from("<IIQQQQQQ", data, phoff + i * phentsize)
        if kind == PT_INTERP:
            raise ConvertError("the image asks for a program interpreter: link it -static-pie")
        if kind == PT_TLS:
            raise ConvertError("the image has thread-local storage, which firmware does not provide")
        if kind == PT_DYNAMIC:
            has_dynamic = True
        if kind != PT_LOAD or memsz == 0:
            continue
        inside = [_cstring(names, s[0]) for s in sections
                  if s[2] & SHF_ALLOC and s[5] and vaddr <= s[3] < vaddr + memsz]
        segments.append(Segment(vaddr, memsz, flags, bytearray(data[offset : offset + filesz]), inside))

    relocations = []
    for name_at, kind, flags, _, offset, size, _, _, _, entsize in sections:
        name = _cstring(names, name_at)
        if kind in (SHT_REL, SHT_RELR) and flags & SHF_ALLOC:
            raise ConvertError("%s: only RELA dynamic relocations are understood" % name)
        if kind == SHT_RELA and flags & SHF_ALLOC:
            if entsize != 24:
                raise ConvertError("%s: relocation entries of %d bytes" % (name, entsize))
            for at in range(offset, offset + size, 24):
                r_offset, r_info, r_addend = struct.unpack_from("<QQq", data, at)
                relocations.append((r_offset, r_info & 0xFFFFFFFF, r_addend))
        if flags & SHF_ALLOC and flags & SHF_WRITE and flags & SHF_EXECINSTR:
            raise ConvertError("section %s is both writable and executable" % name)
    return Elf(entry, segments, relocations, has_dynamic)


def check_layout(elf):
    """The properties the firmware's loader and its memory protection rely on."""
    if not elf.has_dynamic:
        raise ConvertError("the image is not position independent: link it -static-pie")
    previous_end = PAGE  # the first page holds the PE headers
    for seg in elf.segments:
        if seg.flags & PF_W and seg.flags & PF_X:
            raise ConvertError("segment at %#x is both writable and executable" % seg.vaddr)
        if seg.vaddr % PAGE:
            raise ConvertError("segment at %#x does not start on a page" % seg.vaddr)
        if seg.vaddr < previous_end:
            raise ConvertError("segment at %#x shares a page with the one before it" % seg.vaddr)
        previous_end = align_up(seg.vaddr + seg.memsz, PAGE)


def image_segments(elf):
    """The segments the PE image carries: all but the one of dynamic-linking tables."""
    return [seg for seg in elf.segments if not (seg.sections and set(seg.sections) <= DYNAMIC_TABLES)]


def apply_relocations(elf, segments):
    """Writes each relative relocation's value (image base 0 plus the addend) into the image and returns the
    sorted relative addresses of the 64-bit words to fix up."""
    fixups = []
    for offset, kind, addend in elf.relocations:
        if kind == R_X86_64_NONE:
            continue
        if kind != R_X86_64_RELATIVE:
            name = RELOCATION_NAMES.get(kind, "type %d" % kind)
            raise ConvertError("dynamic relocation %s at %#x cannot become a base relocation" % (name, offset))
        seg = next((s for s in segments if s.vaddr <= offset and offset + 8 <= s.vaddr + len(s.data)), None)
        if seg is None:
            raise ConvertError("relocation at %#x lies outside the image's initialised data" % offset)
        if seg.flags & PF_X:
            raise ConvertError("relocation at %#x patches code" % offset)
        struct.pack_into("<Q", seg.data, offset - seg.vaddr, addend)
        fixups.append(offset)
    return sorted(fixups)


def base_relocation_table(fixups):
    """Blocks of one page each: page address, block size, then 16-bit entries (type 10, offset in the page),
    padded to a 4-byte multiple with an absolute entry."""
    out = bytearray()
    pages = {}
    for at in fixups:
        pages.setdefault(at & ~(PAGE - 1), []).append(at & (PAGE - 1))
    for page in sorted(pages):
        entries = [(REL_BASED_DIR64 << 12) | off for off in pages[page]]
        if len(entries) % 2:
            entries.append(REL_BASED_ABSOLUTE << 12)
        out += struct.pack("<II", page, 8 + 2 * len(entries))
        out += struct.pack("<%dH" % len(entries), *entries)
    return bytes(out)


def check_package_list(package_list):
    if len(package_list) < HII_PACKAGE_LIST_HEADER_SIZE:
        raise ConvertError("HII package list of %d bytes is shorter than its header" % len(package_list))
    (length,) = struct.unpack_from("<I", package_list, 16)
    if length != len(package_list):
        raise ConvertError("HII package list says %d bytes, the file has %d" % (length, len(package_list)))


def resource_section(rva, package_list):
    """A resource tree of one entry: type "HII" (by name) / name 1 / language 0 / the package list."""
    root, level2, level3, data_entry, name = 0, 24, 48, 72, 88
    payload = align_up(name + 2 + 2 * len("HII"), 8)
    out = bytearray(payload)
    # Directory: characteristics, time stamp, version, named entries, id entries; then entries of 8 bytes.
    struct.pack_into("<IIHHHH", out, root, 0, 0, 0, 0, 1, 0)
    struct.pack_into("<II", out, root + 16, 0x80000000 | name, 0x80000000 | level2)
    struct.pack_into("<IIHHHH", out, level2, 0, 0, 0, 0, 0, 1)
    struct.pack_into("<II", out, level2 + 16, 1, 0x80000000 | level3)
    struct.pack_into("<IIHHHH", out, level3, 0, 0, 0, 0, 0, 1)
    struct.pack_into("<II", out, level3 + 16, 0, data_entry)
    struct.pack_into("<IIII", out, data_entry, rva + payload, len(package_list), 0, 0)
    struct.pack_into("<H", out, name, len("HII"))
    out[name + 2 : name + 8] = "HII".encode("utf-16-le")
    return bytes(out + package_list)


@dataclass
class PeSection:
    name: str
    rva: int
    virtual_size: int
    data: bytes
    characteristics: int


def pe_sections(elf, package_list):
    segments = image_segments(elf)
    fixups = apply_relocations(elf, segments)
    out = []
    for seg in segments:
        if seg.flags & PF_X:
            name, chars = ".text", SCN_CODE | SCN_EXECUTE | SCN_READ
        elif seg.flags & PF_W:
            name, chars = ".data", SCN_READ | SCN_WRITE
            chars |= SCN_INITIALIZED_DATA if seg.data else SCN_UNINITIALIZED_DATA
        else:
            name, chars = ".rdata", SCN_INITIALIZED_DATA | SCN_READ
        out.append(PeSection(name, seg.vaddr, seg.memsz, bytes(seg.data), chars))
    end = align_up(max((s.rva + s.virtual_size for s in out), default=PAGE), PAGE)
    if package_list is not None:
        rsrc = resource_section(end, package_list)
        out.append(PeSection(".rsrc", end, len(rsrc), rsrc, SCN_INITIALIZED_DATA | SCN_READ))
        end = align_up(end + len(rsrc), PAGE)
    if fixups:
        table = base_relocation_table(fixups)
        out.append(PeSection(".reloc", end, len(table), table, SCN_INITIALIZED_DATA | SCN_READ | SCN_DISCARDABLE))
    for s in out:
        if s.characteristics & SCN_WRITE and s.characteristics & SCN_EXECUTE:
            raise ConvertError("section %s would be both writable and executable" % s.name)
    return out


def build_pe(elf, package_list=None, subsystem=SUBSYSTEM_BOOT_SERVICE_DRIVER):
    check_layout(elf)
    sections = pe_sections(elf, package_list)
    headers_size = align_up(DOS_HEADER_SIZE + 4 + COFF_HEADER_SIZE + OPTIONAL_HEADER_SIZE
                            + SECTION_HEADER_SIZE * len(sections), FILE_ALIGNMENT)
    if headers_size > PAGE:
        raise ConvertError("%d sections do not fit the header page" % len(sections))
    if not any(s.rva <= elf.entry < s.rva + s.virtual_size and s.characteristics & SCN_EXECUTE for s in sections):
        raise ConvertError("entry point %#x is not in code" % elf.entry)
    size_of_image = align_up(max(s.rva + s.virtual_size for s in sections), PAGE)

    raw_at = headers_size
    table = bytearray()
    body = bytearray()
    sizes = {"code": 0, "data": 0, "bss": 0}
    for s in sections:
        raw_size = align_up(len(s.data), FILE_ALIGNMENT)
        pointer = raw_at if raw_size else 0
        name = s.name.encode("ascii").ljust(8, b"\0")
        table += struct.pack("<8sIIIIIIHHI", name, s.virtual_size, s.rva, raw_size, pointer, 0, 0, 0, 0,
                             s.characteristics)
        body += s.data.ljust(raw_size, b"\0")
        raw_at += raw_size
        if s.characteristics & SCN_CODE:
            sizes["code"] += raw_size
        elif s.characteristics & SCN_UNINITIALIZED_DATA:
            sizes["bss"] += align_up(s.virtual_size, FILE_ALIGNMENT)
        else:
            sizes["data"] += raw_size

    code = next(s for s in sections if s.characteristics & SCN_CODE)
    directories = [(0, 0)] * 16
    for s in sections:
        if s.name == ".rsrc":
            directories[DIR_RESOURCE] = (s.rva, s.virtual_size)
        if s.name == ".reloc":
            directories[DIR_BASERELOC] = (s.rva, s.virtual_size)

    dos = bytearray(DOS_HEADER_SIZE)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, DOS_HEADER_SIZE)
    coff = struct.pack("<HHIIIHH", MACHINE_AMD64, len(sections), 0, 0, 0, OPTIONAL_HEADER_SIZE, CHARACTERISTICS)
    optional = struct.pack("<HBBIIIIIQIIHHHHHHIIIIHHQQQQII", PE32PLUS_MAGIC, 0, 0, sizes["code"], sizes["data"],
                           sizes["bss"], elf.entry, code.rva, 0, PAGE, FILE_ALIGNMENT, 0, 0, 0, 0, 0, 0, 0,
                           size_of_image, headers_size, 0, subsystem, DLL_DYNAMIC_BASE | DLL_NX_COMPAT,
                           0, 0, 0, 0, 0, 16)
    optional += b"".join(struct.pack("<II", *d) for d in directories)
    assert len(optional) == OPTIONAL_HEADER_SIZE
    header = bytes(dos) + PE_SIGNATURE + coff + optional + bytes(table)
    return header.ljust(headers_size, b"\0") + bytes(body)


def main(argv):
    parser = argparse.ArgumentParser(description="Turn a static-pie x86-64 ELF into a PE32+ UEFI image.")
    parser.add_argument("--hii", help="HII package list to carry as the image's resource")
    parser.add_argument("--subsystem", type=int, default=SUBSYSTEM_BOOT_SERVICE_DRIVER)
    parser.add_argument("elf")
    parser.add_argument("out")
    args = parser.parse_args(argv[1:])
    with open(args.elf, "rb") as stream:
        elf = read_elf(stream.read())
    package_list = None
    if args.hii:
        with open(args.hii, "rb") as stream:
            package_list = stream.read()
        check_package_list(package_list)
    image = build_pe(elf, package_list, args.subsystem)
    with open(args.out, "wb") as stream:
        stream.write(image)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except ConvertError as error:
        print("elf2pe.py: %s: %s" % (sys.argv[-2] if len(sys.argv) > 2 else "", error), file=sys.stderr)
        sys.exit(1)
