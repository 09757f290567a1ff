#!/usr/bin/python3
"""Firmware files, sections and volumes: building them and reading them back.

The layouts are those of the platform initialisation's firmware file system (FFS2, FFS3 for large files). Every
builder returns bytes; every parser takes bytes and raises FvError with the reason when a length or a checksum
does not hold, since images come from the build as well as from outside (a repacked platform image, an update).

Run as a program it lists a volume's files: fv.py list IMAGE
"""

import lzma
import struct
import sys
import uuid
from dataclasses import dataclass, field


class FvError(Exception):
    """A volume, file or section that cannot be built or does not parse."""


def guid_bytes(text):
    """A GUID in its usual text form as the 16 bytes of its in-memory layout."""
    return uuid.UUID(text).bytes_le


def guid_text(raw):
    return str(uuid.UUID(bytes_le=bytes(raw))).upper()


# Volume file systems: FFS2 holds files up to 16 MiB, FFS3 also large files with a 64-bit size.
FFS2_GUID = "8C8CE578-8A3D-4F1C-9935-896185C32DD3"
FFS3_GUID = "5473C07A-3DCB-4DCA-BD6F-1E9689E7349A"
# The GUID-defined section whose body is an LZMA stream; the platform's extractor recognises it.
LZMA_SECTION_GUID = "EE4E5898-3914-4259-9D6E-DC7BD79403CF"

FV_SIGNATURE = b"_FVH"
FV_HEADER_SIZE = 56  # up to the block map
FV_REVISION = 2
# Readable, writable, lockable, memory mapped, sticky writes, erase polarity 1, 8-byte alignment.
FV_ATTRIBUTES_DEFAULT = 0x0004FEFF
FV_ATTR_ERASE_POLARITY = 0x00000800
FV_EXT_HEADER_SIZE = 20

# File types.
FILE_RAW = 0x01
FILE_FREEFORM = 0x02
FILE_DXE_CORE = 0x05
FILE_DRIVER = 0x07
FILE_APPLICATION = 0x09
FILE_FV_IMAGE = 0x0B
FILE_PAD = 0xF0

# File attributes.
FFS_ATTRIB_LARGE_FILE = 0x01
FFS_ATTRIB_DATA_ALIGNMENT_2 = 0x02
FFS_ATTRIB_FIXED = 0x04
FFS_ATTRIB_DATA_ALIGNMENT = 0x38
FFS_ATTRIB_CHECKSUM = 0x40
FFS_FIXED_CHECKSUM = 0xAA  # the file checksum byte of a file whose data is not summed

# File states as set bits; a volume of erase polarity 1 stores them inverted.
FILE_HEADER_CONSTRUCTION = 0x01
FILE_HEADER_VALID = 0x02
FILE_DATA_VALID = 0x04
FILE_MARKED_FOR_UPDATE = 0x08
FILE_DELETED = 0x10
FILE_HEADER_INVALID = 0x20
FILE_STATE_VALID = FILE_HEADER_CONSTRUCTION | FILE_HEADER_VALID | FILE_DATA_VALID

FFS_HEADER_SIZE = 24
PAD_FILE_NAME = "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"
FFS_LARGE_HEADER_SIZE = 32
FFS_MAX_SMALL_SIZE = 0xFFFFFF
FILE_ALIGNMENT = 8  # files start on 8-byte boundaries in a volume

# Section types.
SECTION_COMPRESSION = 0x01
SECTION_GUID_DEFINED = 0x02
SECTION_PE32 = 0x10
SECTION_TE = 0x12
SECTION_DXE_DEPEX = 0x13
SECTION_VERSION = 0x14
SECTION_USER_INTERFACE = 0x15
SECTION_FV_IMAGE = 0x17
SECTION_FREEFORM_SUBTYPE_GUID = 0x18
SECTION_RAW = 0x19

SECTION_HEADER_SIZE = 4
SECTION_LARGE_HEADER_SIZE = 8
SECTION_ALIGNMENT = 4  # sections start on 4-byte boundaries inside a file
SECTION_MAX_SMALL_SIZE = 0xFFFFFF

GUIDED_PROCESSING_REQUIRED = 0x01
GUIDED_AUTH_STATUS_VALID = 0x02

COMPRESSION_NONE = 0x00
COMPRESSION_STANDARD = 0x01

DEPEX_TRUE = 0x06
DEPEX_END = 0x08

LZMA_HEADER_SIZE = 13  # properties byte, 32-bit dictionary size, 64-bit uncompressed size
LZMA_DICTIONARY_SIZE = 16 << 20  # what the platform's own image uses


def align_up(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def sum8(data):
    return sum(data) & 0xFF


def checksum8(data):
    """The byte that makes data sum to zero."""
    return (0x100 - sum8(data)) & 0xFF


def sum16(data):
    if len(data) % 2:
        raise FvError("a 16-bit checksum needs an even length")
    return sum(struct.unpack_from("<%dH" % (len(data) // 2), data)) & 0xFFFF


# --- sections ---------------------------------------------------------------------------------------------------


def section(kind, body):
    """A section: a 24-bit size and a type, or size 0xFFFFFF and a 32-bit size for a large one."""
    size = SECTION_HEADER_SIZE + len(body)
    if size < SECTION_MAX_SMALL_SIZE:
        return struct.pack("<I", size | (kind << 24)) + body
    size = SECTION_LARGE_HEADER_SIZE + len(body)
    if size > 0xFFFFFFFF:
        raise FvError("section of %d bytes does not fit a 32-bit size" % size)
    return struct.pack("<II", SECTION_MAX_SMALL_SIZE | (kind << 24), size) + body


def join_sections(sections):
    """A section stream: each section 4-byte aligned. The last one is not padded, since the file size must end
    exactly at the end of the last section or the stream is refused."""
    out = bytearray()
    for s in sections:
        out += b"\0" * (align_up(len(out), SECTION_ALIGNMENT) - len(out))
        out += s
    return bytes(out)


def pe32_section(image):
    return section(SECTION_PE32, image)


def raw_section(data):
    return section(SECTION_RAW, data)


def ui_section(name):
    return section(SECTION_USER_INTERFACE, name.encode("utf-16-le") + b"\0\0")


def depex_true_section():
    return section(SECTION_DXE_DEPEX, bytes([DEPEX_TRUE, DEPEX_END]))


def freeform_subtype_section(subtype_guid, data):
    return section(SECTION_FREEFORM_SUBTYPE_GUID, guid_bytes(subtype_guid) + data)


def compression_section(sections):
    """A compression section that stores its stream as it is (no compression). Our own images need no other kind;
    the standard compressed kind is only read, by the platform."""
    stream = join_sections(sections)
    return section(SECTION_COMPRESSION, struct.pack("<IB", len(stream), COMPRESSION_NONE) + stream)


def lzma_compress(data):
    """An LZMA stream in the header-first form, with the true uncompressed size written in the header: the
    platform's decoder sizes its output buffer from it and refuses the unknown-size marker."""
    filters = [{"id": lzma.FILTER_LZMA1, "preset": 9, "dict_size": LZMA_DICTIONARY_SIZE}]
    packed = bytearray(lzma.compress(data, format=lzma.FORMAT_ALONE, filters=filters))
    struct.pack_into("<Q", packed, 5, len(data))
    return bytes(packed)


def lzma_decompress(data):
    if len(data) < LZMA_HEADER_SIZE:
        raise FvError("LZMA stream shorter than its header")
    (size,) = struct.unpack_from("<Q", data, 5)
    try:
        out = lzma.LZMADecompressor(format=lzma.FORMAT_ALONE).decompress(data, max_length=size)
    except lzma.LZMAError as error:
        raise FvError("LZMA stream does not decode: %s" % error) from error
    if len(out) != size:
        raise FvError("LZMA stream gives %d bytes, its header says %d" % (len(out), size))
    return out


def guided_section(guid, body, attributes):
    header_size = SECTION_HEADER_SIZE + 16 + 4
    if header_size + len(body) >= SECTION_MAX_SMALL_SIZE:
        header_size = SECTION_LARGE_HEADER_SIZE + 16 + 4
    return section(SECTION_GUID_DEFINED, guid_bytes(guid) + struct.pack("<HH", header_size, attributes) + body)


def lzma_section(sections):
    """A GUID-defined section holding the LZMA-compressed section stream."""
    return guided_section(LZMA_SECTION_GUID, lzma_compress(join_sections(sections)), GUIDED_PROCESSING_REQUIRED)


@dataclass
class Section:
    kind: int
    body: bytes  # the data behind the header (for a GUID-defined section: behind its data offset)
    offset: int = 0  # of the header in the stream it came from
    size: int = 0  # header and data
    guid: str = ""  # subtype of a freeform section, definition of a GUID-defined one
    attributes: int = 0  # of a GUID-defined section
    children: list = field(default_factory=list)  # sections inside an encapsulation that was opened


def _section_header(stream, offset):
    if offset + SECTION_HEADER_SIZE > len(stream):
        raise FvError("section header at %#x runs past the stream" % offset)
    (word,) = struct.unpack_from("<I", stream, offset)
    size, kind = word & 0xFFFFFF, word >> 24
    header = SECTION_HEADER_SIZE
    if size == SECTION_MAX_SMALL_SIZE:
        if offset + SECTION_LARGE_HEADER_SIZE > len(stream):
            raise FvError("large section header at %#x runs past the stream" % offset)
        (size,) = struct.unpack_from("<I", stream, offset + 4)
        header = SECTION_LARGE_HEADER_SIZE
    if size < header or offset + size > len(stream):
        raise FvError("section at %#x claims %d bytes, the stream has %d" % (offset, size, len(stream) - offset))
    return kind, header, size


def parse_sections(stream, open_encapsulations=True):
    """Splits a section stream. GUID-defined LZMA sections and uncompressed compression sections are opened and
    their sections given as children; other encapsulations are left closed."""
    out = []
    offset = 0
    while offset < len(stream):
        offset = align_up(offset, SECTION_ALIGNMENT)
        if offset >= len(stream):
            break
        kind, header, size = _section_header(stream, offset)
        body = stream[offset + header : offset + size]
        s = Section(kind, body, offset, size)
        if kind == SECTION_FREEFORM_SUBTYPE_GUID:
            if len(body) < 16:
                raise FvError("freeform section at %#x has no subtype GUID" % offset)
            s.guid, s.body = guid_text(body[:16]), body[16:]
        elif kind == SECTION_GUID_DEFINED:
            if len(body) < 20:
                raise FvError("GUID-defined section at %#x is shorter than its header" % offset)
            s.guid = guid_text(body[:16])
            data_offset, s.attributes = struct.unpack_from("<HH", body, 16)
            if data_offset < header + 20 or data_offset > size:
                raise FvError("GUID-defined section at %#x has data offset %d" % (offset, data_offset))
            s.body = stream[offset + data_offset : offset + size]
            if open_encapsulations and s.guid == LZMA_SECTION_GUID:
                s.children = parse_sections(lzma_decompress(s.body))
        elif kind == SECTION_COMPRESSION:
            if len(body) < 5:
                raise FvError("compression section at %#x is shorter than its header" % offset)
            length, method = struct.unpack_from("<IB", body, 0)
            if open_encapsulations and method == COMPRESSION_NONE:
                held = len(body) - 5
                if length != held:
                    raise FvError("compression section at %#x claims %d bytes, holds %d" % (offset, length, held))
                s.children = parse_sections(body[5:])
        out.append(s)
        offset += size
    return out


def walk_sections(sections):
    """Every section, encapsulated ones included, depth first."""
    for s in sections:
        yield s
        yield from walk_sections(s.children)


# --- files ------------------------------------------------------------------------------------------------------


def _stored_state(state, erase_polarity):
    return (~state & 0xFF) if erase_polarity else state


def ffs_file(name_guid, kind, data, attributes=0, erase_polarity=True, alignment=1, large=False):
    """A firmware file. Files over 16 MiB get the large header (FFS3 volumes only), and so does any file asked
    to. alignment, a power of two up to 16 MiB, is written into the attributes; placing the file so that its
    data is aligned is the volume's job."""
    attributes = (attributes & ~FFS_ATTRIB_LARGE_FILE) | _alignment_attributes(alignment)
    large = large or FFS_HEADER_SIZE + len(data) > FFS_MAX_SMALL_SIZE
    header_size = FFS_LARGE_HEADER_SIZE if large else FFS_HEADER_SIZE
    size = header_size + len(data)
    if large:
        attributes |= FFS_ATTRIB_LARGE_FILE
    header = bytearray(header_size)
    header[0:16] = guid_bytes(name_guid)
    header[18] = kind
    header[19] = attributes
    if large:
        header[20:23] = b"\0\0\0"
        struct.pack_into("<Q", header, 24, size)
    else:
        header[20:23] = size.to_bytes(3, "little")
    # The header checksum covers the header with both checksum bytes and the state taken as zero.
    header[16] = checksum8(header)
    header[17] = checksum8(data) if attributes & FFS_ATTRIB_CHECKSUM else FFS_FIXED_CHECKSUM
    header[23] = _stored_state(FILE_STATE_VALID, erase_polarity)
    return bytes(header) + data


_ALIGNMENTS = {1: 0, 16: 1, 128: 2, 512: 3, 1024: 4, 4096: 5, 32768: 6, 65536: 7}
_ALIGNMENTS_2 = {1 << 17: 0, 1 << 18: 1, 1 << 19: 2, 1 << 20: 3, 1 << 21: 4, 1 << 22: 5, 1 << 23: 6, 1 << 24: 7}


def _alignment_attributes(alignment):
    if alignment in (2, 4, 8):
        alignment = 1  # every file is 8-byte aligned anyway
    if alignment in _ALIGNMENTS:
        return _ALIGNMENTS[alignment] << 3
    if alignment in _ALIGNMENTS_2:
        return (_ALIGNMENTS_2[alignment] << 3) | FFS_ATTRIB_DATA_ALIGNMENT_2
    raise FvError("file alignment %d is not one a volume can express" % alignment)


def file_alignment(attributes):
    value = (attributes & FFS_ATTRIB_DATA_ALIGNMENT) >> 3
    table = _ALIGNMENTS_2 if attributes & FFS_ATTRIB_DATA_ALIGNMENT_2 else _ALIGNMENTS
    return next(a for a, v in table.items() if v == value)


def driver_file(name_guid, image, ui_name, extra_sections=()):
    """A DXE driver: dependency TRUE, the PE32 image, its name, then any further sections."""
    sections = [depex_true_section(), pe32_section(image), ui_section(ui_name), *extra_sections]
    return ffs_file(name_guid, FILE_DRIVER, join_sections(sections))


def application_file(name_guid, image, ui_name):
    """An application, its image LZMA-compressed: the platform's extractor opens it when the image is loaded."""
    sections = [lzma_section([pe32_section(image)]), ui_section(ui_name)]
    return ffs_file(name_guid, FILE_APPLICATION, join_sections(sections))


def raw_file(name_guid, data, alignment=1):
    return ffs_file(name_guid, FILE_RAW, data, alignment=alignment)


def pad_file(size, erase_polarity=True):
    """A pad file of exactly size bytes (at least a header); its data is the erased value."""
    if size < FFS_HEADER_SIZE:
        raise FvError("a pad file needs %d bytes, %d given" % (FFS_HEADER_SIZE, size))
    fill = b"\xff" if erase_polarity else b"\0"
    large = size > FFS_MAX_SMALL_SIZE
    header = FFS_LARGE_HEADER_SIZE if large else FFS_HEADER_SIZE
    return ffs_file(PAD_FILE_NAME, FILE_PAD, fill * (size - header), erase_polarity=erase_polarity, large=large)


@dataclass
class File:
    name: str
    kind: int
    attributes: int
    state: int  # as set bits, whatever the polarity
    offset: int  # of the header in the volume
    size: int  # header and data
    header_size: int
    data: bytes

    @property
    def deleted(self):
        return bool(self.state & FILE_DELETED)

    @property
    def has_sections(self):
        return self.kind not in (FILE_RAW, FILE_PAD)

    def sections(self):
        return parse_sections(self.data) if self.has_sections else []

    def ui_name(self):
        for s in self.sections():
            if s.kind == SECTION_USER_INTERFACE:
                return s.body.decode("utf-16-le").rstrip("\0")
        return None


def parse_file(volume, offset, erase_polarity=True):
    if offset + FFS_HEADER_SIZE > len(volume):
        raise FvError("file header at %#x runs past the volume" % offset)
    header = volume[offset : offset + FFS_HEADER_SIZE]
    attributes = header[19]
    header_size = FFS_HEADER_SIZE
    size = int.from_bytes(header[20:23], "little")
    if attributes & FFS_ATTRIB_LARGE_FILE:
        header_size = FFS_LARGE_HEADER_SIZE
        if offset + header_size > len(volume):
            raise FvError("large file header at %#x runs past the volume" % offset)
        (size,) = struct.unpack_from("<Q", volume, offset + 24)
        header = volume[offset : offset + header_size]
    if size < header_size or offset + size > len(volume):
        raise FvError("file at %#x claims %d bytes, the volume has %d" % (offset, size, len(volume) - offset))
    state = _stored_state(header[23], erase_polarity)
    check = bytearray(header)
    check[17] = check[23] = 0
    if sum8(check) != 0:
        raise FvError("file at %#x has a bad header checksum" % offset)
    data = bytes(volume[offset + header_size : offset + size])
    if attributes & FFS_ATTRIB_CHECKSUM:
        if (sum8(data) + header[17]) & 0xFF:
            raise FvError("file at %#x has a bad data checksum" % offset)
    elif header[17] != FFS_FIXED_CHECKSUM:
        raise FvError("file at %#x has data checksum %#x, not the fixed value" % (offset, header[17]))
    return File(guid_text(header[0:16]), header[18], attributes, state, offset, size, header_size, data)


# --- volumes ----------------------------------------------------------------------------------------------------


@dataclass
class Volume:
    data: bytes
    length: int
    attributes: int
    header_length: int
    file_system: str
    ext_header_offset: int
    name: str  # from the extended header, "" without one
    files: list

    @property
    def erase_polarity(self):
        return bool(self.attributes & FV_ATTR_ERASE_POLARITY)

    def first_file_offset(self):
        start = self.header_length
        if self.ext_header_offset:
            (ext_size,) = struct.unpack_from("<I", self.data, self.ext_header_offset + 16)
            start = self.ext_header_offset + ext_size
        return align_up(start, FILE_ALIGNMENT)

    def free_offset(self):
        """Where the next file goes: behind the last file."""
        end = self.first_file_offset()
        for f in self.files:
            end = max(end, f.offset + f.size)
        return align_up(end, FILE_ALIGNMENT)

    def find(self, name):
        return next((f for f in self.files if f.name == name.upper() and not f.deleted), None)


def parse_volume(data):
    """Reads a volume header and walks its files. Raises FvError on any length or checksum that does not hold."""
    data = bytes(data)
    if len(data) < FV_HEADER_SIZE + 8:
        raise FvError("image of %d bytes is too short for a volume header" % len(data))
    if data[40:44] != FV_SIGNATURE:
        raise FvError("no volume signature")
    (length,) = struct.unpack_from("<Q", data, 32)
    attributes, header_length, _, ext_offset, _, revision = struct.unpack_from("<IHHHBB", data, 44)
    if length > len(data) or length < header_length:
        raise FvError("volume claims %d bytes, the image has %d" % (length, len(data)))
    if header_length < FV_HEADER_SIZE + 8 or header_length % 2:
        raise FvError("volume header length %d" % header_length)
    if sum16(data[:header_length]):
        raise FvError("bad volume header checksum")
    if revision != FV_REVISION:
        raise FvError("volume revision %d" % revision)
    data = data[:length]
    name = ""
    if ext_offset:
        if ext_offset < header_length or ext_offset + FV_EXT_HEADER_SIZE > length:
            raise FvError("extended header at %#x lies outside the volume" % ext_offset)
        name = guid_text(data[ext_offset : ext_offset + 16])
    volume = Volume(data, length, attributes, header_length, guid_text(data[16:32]), ext_offset, name, [])
    if volume.file_system not in (FFS2_GUID, FFS3_GUID):
        return volume  # another kind of store (variables, for one): no files to walk
    offset = volume.first_file_offset()
    erased = b"\xff" if volume.erase_polarity else b"\0"
    while offset + FFS_HEADER_SIZE <= length:
        if data[offset : offset + FFS_HEADER_SIZE] == erased * FFS_HEADER_SIZE:
            break  # free space from here on
        f = parse_file(data, offset, volume.erase_polarity)
        volume.files.append(f)
        offset = align_up(offset + f.size, FILE_ALIGNMENT)
    if any(b != erased[0] for b in data[offset:]):
        raise FvError("data in the free space at %#x" % offset)
    return volume


def volume_header(length, block_size, name_guid=None, attributes=FV_ATTRIBUTES_DEFAULT, file_system=FFS2_GUID):
    """A volume header with a one-entry block map; with a name, the extended header follows inside a pad file."""
    if length % block_size:
        raise FvError("volume length %d is not a whole number of %d-byte blocks" % (length, block_size))
    header = bytearray(FV_HEADER_SIZE + 16)
    header[16:32] = guid_bytes(file_system)
    struct.pack_into("<Q", header, 32, length)
    header[40:44] = FV_SIGNATURE
    ext_offset = len(header) + FFS_HEADER_SIZE if name_guid else 0
    struct.pack_into("<IHHHBB", header, 44, attributes, len(header), 0, ext_offset, 0, FV_REVISION)
    struct.pack_into("<IIII", header, FV_HEADER_SIZE, length // block_size, block_size, 0, 0)
    struct.pack_into("<H", header, 50, (0x10000 - sum16(header)) & 0xFFFF)
    if name_guid:
        ext = guid_bytes(name_guid) + struct.pack("<I", FV_EXT_HEADER_SIZE)
        header += ffs_file(PAD_FILE_NAME, FILE_PAD, ext, erase_polarity=bool(attributes & FV_ATTR_ERASE_POLARITY))
    return bytes(header)


def _data_offset(file_bytes):
    return FFS_LARGE_HEADER_SIZE if file_bytes[19] & FFS_ATTRIB_LARGE_FILE else FFS_HEADER_SIZE


def place_file(out, file_bytes, erase_polarity=True):
    """Appends a file at the next 8-byte boundary, with a pad file in front where its data must be aligned."""
    offset = align_up(len(out), FILE_ALIGNMENT)
    fill = b"\xff" if erase_polarity else b"\0"
    alignment = file_alignment(file_bytes[19])
    if alignment > FILE_ALIGNMENT:
        data_at = _data_offset(file_bytes)
        gap = (-(offset + data_at)) % alignment
        if gap:
            while gap < FFS_HEADER_SIZE:
                gap += alignment
            out += fill * (offset - len(out))
            out += pad_file(gap, erase_polarity)
            offset = len(out)
    out += fill * (offset - len(out))
    out += file_bytes


def build_volume(files, length, block_size=0x1000, name_guid=None, attributes=FV_ATTRIBUTES_DEFAULT):
    """A whole volume of length bytes: the header, the files in order, then erased free space."""
    if any(f[19] & FFS_ATTRIB_LARGE_FILE for f in files):
        file_system = FFS3_GUID
    else:
        file_system = FFS2_GUID
    erase_polarity = bool(attributes & FV_ATTR_ERASE_POLARITY)
    out = bytearray(volume_header(length, block_size, name_guid, attributes, file_system))
    for f in files:
        place_file(out, f, erase_polarity)
    if len(out) > length:
        raise FvError("files take %d bytes, the volume has %d" % (len(out), length))
    out += (b"\xff" if erase_polarity else b"\0") * (length - len(out))
    return bytes(out)


# --- in-place edits ---------------------------------------------------------------------------------------------


def mark_deleted(volume_bytes, f, erase_polarity=True):
    """Sets a file's deleted state bit. The state is outside both checksums, so nothing else changes."""
    state = f.state | FILE_DELETED
    volume_bytes[f.offset + 23] = _stored_state(state, erase_polarity)


def _describe(volume, depth=0):
    pad = "  " * depth
    for f in volume.files:
        label = f.ui_name() if f.has_sections else None
        flag = " deleted" if f.deleted else ""
        print("%s%#09x %s type %#04x %8d %s%s" % (pad, f.offset, f.name, f.kind, f.size, label or "", flag))
        if not f.has_sections:
            continue
        for s in walk_sections(f.sections()):
            if s.kind == SECTION_FV_IMAGE:
                _describe(parse_volume(s.body), depth + 1)


def main(argv):
    if len(argv) != 3 or argv[1] != "list":
        print("usage: fv.py list IMAGE", file=sys.stderr)
        return 2
    with open(argv[2], "rb") as stream:
        data = stream.read()
    offset = 0
    while offset + FV_HEADER_SIZE <= len(data):
        volume = parse_volume(data[offset:])
        print("volume at %#x, %d bytes %s" % (offset, volume.length, volume.name))
        _describe(volume, 1)
        offset += volume.length
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except FvError as error:
        print("fv.py: %s" % error, file=sys.stderr)
        sys.exit(1)
