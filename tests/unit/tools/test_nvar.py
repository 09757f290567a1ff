"""The build-time writer of NVAR default-store images: layout, GUID table and checksums, and what it refuses.
The engine's reader reads the writer's images in engine_nvar_test."""

import struct
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "tools"))
import nvar  # noqa: E402

SETUP = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"
OTHER = "C811FA38-42C8-4579-A9BB-60E94EDDFB34"


def records(image, count):
    at = 0
    for _ in range(count):
        size = struct.unpack_from("<H", image, at + 4)[0]
        yield image[at:at + size]
        at += size


def test_records_index_a_table_at_the_end():
    image = nvar.build_image([("A", SETUP, b"\x01"), ("B", OTHER, b"\x02"), ("C", SETUP, b"")])
    assert image[-16:] == nvar.guid_bytes(SETUP)  # GUID 0 is the last 16 bytes
    assert image[-32:-16] == nvar.guid_bytes(OTHER)
    indices = [raw[10] for raw in records(image, 3)]
    assert indices == [0, 1, 0]


def test_checksums_balance_every_record():
    for raw in records(nvar.build_image([("Setup", SETUP, bytes(range(40)))]), 1):
        assert raw[:4] == b"NVAR" and raw[6:9] == b"\xff\xff\xff"
        assert raw[9] & nvar.ATTR_TRAILER and raw[-4] & nvar.TRAILER_CHECKSUM
        assert struct.unpack_from("<H", raw, len(raw) - 2)[0] == nvar.TRAILER_SIZE
        assert (raw[4] + raw[5] + raw[9] + sum(raw[10:])) & 0xFF == 0


def test_what_cannot_be_written_is_refused():
    with pytest.raises(nvar.NvarError):
        nvar.build_image([("Big", SETUP, bytes(0x10000))])
    with pytest.raises(nvar.NvarError):
        nvar.build_image([("Caf\u00e9", SETUP, b"")], ascii_names=True)
    many = [(f"V{i}", f"00000000-0000-0000-0000-{i:012X}", b"") for i in range(nvar.MAX_GUIDS + 1)]
    with pytest.raises(nvar.NvarError):
        nvar.build_image(many)
