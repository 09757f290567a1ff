#!/usr/bin/python3
"""Reads the UEFI variables that the firmware stored in a flash image.

The store is a firmware volume of its own (the non-volatile data volume). After its header comes the
authenticated variable store header, then variable records one after another, each a header with the
start mark 0x55AA, the name in UCS-2 and the data. Flash bits only go from 1 to 0, so a record's life is
written into its state byte by clearing bits: header valid, added, being replaced, deleted.

The firmware wrote these bytes, possibly torn by a power cut, so every length is checked against the store.
`tools/run_pc.py` uses this to keep settings between runs; the system tests use it to see what the firmware saved.

    tools/varstore.py FLASH.fd            lists the live variables
"""

from __future__ import annotations

import struct
import sys
import uuid
from dataclasses import dataclass
from pathlib import Path

NV_DATA_FV_GUID = uuid.UUID("fff12b8d-7696-4c8b-a985-2747075b4f50")
AUTHENTICATED_VARIABLE_GUID = uuid.UUID("aaf32c78-947b-439a-a180-2e144ec37792")
EFI_GLOBAL_VARIABLE_GUID = uuid.UUID("8be4df61-93ca-11d2-aa0d-00e098032b8c")

FV_SIGNATURE = b"_FVH"
FV_ALIGNMENT = 0x1000  # volumes in our flash start on erase-block boundaries

# Firmware volume header: zero vector, file system GUID, length, signature, attributes, header length,
# checksum, extended header offset, reserved, revision; the block map follows.
FV_HEADER = struct.Struct("<16s16sQ4sIHHHBB")
assert FV_HEADER.size == 56

# Variable store header: signature GUID, size, format, state, two reserved fields.
STORE_HEADER = struct.Struct("<16sIBBHI")
assert STORE_HEADER.size == 28
STORE_FORMATTED = 0x5A
STORE_HEALTHY = 0xFE

# Authenticated variable header: start id, state, reserved, attributes, monotonic count, time stamp,
# public key index, name size, data size, vendor GUID. The name and then the data follow it directly.
VARIABLE_HEADER = struct.Struct("<HBBIQ16sIII16s")
assert VARIABLE_HEADER.size == 60
VARIABLE_START_ID = 0x55AA
RECORD_ALIGNMENT = 4

# State bits are cleared one by one as a record goes through its life.
VAR_HEADER_VALID_ONLY = 0x7F
HEADER_PENDING_BIT = 0x80  # still set: the header itself was never completed
VAR_ADDED = 0x3F
VAR_IN_DELETED_TRANSITION = 0xFE
VAR_DELETED = 0xFD
STATE_ADDED_BEING_REPLACED = VAR_ADDED & VAR_IN_DELETED_TRANSITION

ATTR_NON_VOLATILE = 0x01
ATTR_BOOTSERVICE_ACCESS = 0x02
ATTR_RUNTIME_ACCESS = 0x04
ATTR_TIME_BASED_AUTHENTICATED_WRITE_ACCESS = 0x20


class VarStoreError(ValueError):
    """The image holds no readable variable store."""


@dataclass(frozen=True)
class Variable:
    name: str
    guid: uuid.UUID
    attributes: int
    data: bytes
    state: int
    offset: int  # of the record in the image, for messages


@dataclass(frozen=True)
class Region:
    """Where the non-volatile data volume lies in an image (it also holds the fault-tolerant write areas)."""

    start: int
    end: int


def _align(value: int, alignment: int) -> int:
    return (value + alignment - 1) & ~(alignment - 1)


def _fv_header_at(image: bytes, offset: int) -> tuple | None:
    if offset + FV_HEADER.size > len(image):
        return None
    fields = FV_HEADER.unpack_from(image, offset)
    return fields if fields[3] == FV_SIGNATURE else None


def find_variable_region(image: bytes) -> Region:
    """Finds the non-volatile data volume by its file system GUID and checks its header."""
    for offset in range(0, len(image), FV_ALIGNMENT):
        fields = _fv_header_at(image, offset)
        if fields is None or uuid.UUID(bytes_le=fields[1]) != NV_DATA_FV_GUID:
            continue
        length, header_length = fields[2], fields[5]
        # A header that claims more than the image holds is not ours to trust.
        if not FV_HEADER.size <= header_length < length or offset + length > len(image):
            raise VarStoreError(f"variable volume at {offset:#x} has impossible lengths")
        # A torn header write leaves a bad sum; the firmware would not use such a volume either.
        words = struct.unpack_from(f"<{header_length // 2}H", image, offset)
        if sum(words) & 0xFFFF:
            raise VarStoreError(f"variable volume at {offset:#x} has a bad header checksum")
        return Region(offset, offset + length)
    raise VarStoreError("no non-volatile variable volume in the image")


def _store_bounds(image: bytes, region: Region) -> tuple[int, int]:
    header_length = FV_HEADER.unpack_from(image, region.start)[5]
    store = region.start + header_length
    if store + STORE_HEADER.size > region.end:
        raise VarStoreError("variable store header runs past its volume")
    signature, size, store_format, state, _, _ = STORE_HEADER.unpack_from(image, store)
    if uuid.UUID(bytes_le=signature) != AUTHENTICATED_VARIABLE_GUID:
        raise VarStoreError(f"variable store at {store:#x} is not an authenticated variable store")
    # An unformatted store has no records yet; the firmware formats it on first boot.
    if store_format != STORE_FORMATTED or state != STORE_HEALTHY:
        raise VarStoreError(f"variable store at {store:#x} is not formatted and healthy")
    if size < STORE_HEADER.size or store + size > region.end:
        raise VarStoreError(f"variable store at {store:#x} claims {size:#x} bytes, more than its volume")
    return store + STORE_HEADER.size, store + size


def parse_records(image: bytes) -> list[Variable]:
    """Every record with a complete header, in store order, whatever its state."""
    region = find_variable_region(image)
    offset, end = _store_bounds(image, region)
    records = []
    while offset + VARIABLE_HEADER.size <= end:
        start_id, state, _, attributes, _, _, _, name_size, data_size, guid = VARIABLE_HEADER.unpack_from(image, offset)
        # Records are written one after another, so the first place without a start mark is the free space.
        if start_id != VARIABLE_START_ID:
            break
        # A header whose write never finished has sizes that mean nothing, and nothing valid follows it.
        if state & HEADER_PENDING_BIT:
            break
        name_start = offset + VARIABLE_HEADER.size
        data_start = name_start + name_size
        record_end = data_start + data_size
        if record_end > end:
            raise VarStoreError(f"variable record at {offset:#x} runs past the end of the store")
        name = _decode_name(image[name_start:data_start], offset)
        records.append(Variable(name, uuid.UUID(bytes_le=guid), attributes, bytes(image[data_start:record_end]), state,
                                offset))
        offset = _align(record_end, RECORD_ALIGNMENT)
    return records


def _decode_name(raw: bytes, offset: int) -> str:
    # The name is UCS-2 with its terminating zero counted in the size.
    if len(raw) < 2 or len(raw) % 2 or raw[-2:] != b"\0\0":
        raise VarStoreError(f"variable record at {offset:#x} has a malformed name")
    return raw[:-2].decode("utf-16-le", errors="replace")


def read_variables(image: bytes) -> dict[tuple[str, uuid.UUID], Variable]:
    """The live variables, keyed by (name, vendor GUID).

    A record that is being replaced stays live until its replacement is fully added: a power cut between
    the two steps must not lose the variable.
    """
    live: dict[tuple[str, uuid.UUID], Variable] = {}
    for record in parse_records(image):
        key = (record.name, record.guid)
        if record.state == VAR_ADDED:
            live[key] = record
        elif record.state == STATE_ADDED_BEING_REPLACED and (key not in live or live[key].state != VAR_ADDED):
            live[key] = record
    return live


def read_variables_from_file(path: Path) -> dict[tuple[str, uuid.UUID], Variable]:
    return read_variables(Path(path).read_bytes())


def _attribute_text(attributes: int) -> str:
    names = [(ATTR_NON_VOLATILE, "NV"), (ATTR_BOOTSERVICE_ACCESS, "BS"), (ATTR_RUNTIME_ACCESS, "RT"),
             (ATTR_TIME_BASED_AUTHENTICATED_WRITE_ACCESS, "AT")]
    return "|".join(text for bit, text in names if attributes & bit) or "-"


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    try:
        variables = read_variables_from_file(Path(argv[1]))
    except (OSError, VarStoreError) as error:
        print(f"varstore: {argv[1]}: {error}", file=sys.stderr)
        return 1
    for (name, guid), var in sorted(variables.items(), key=lambda item: (str(item[0][1]), item[0][0])):
        print(f"{guid} {name:<24} {_attribute_text(var.attributes):<12} {len(var.data):6} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
