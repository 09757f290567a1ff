"""The build-time writer of NVAR default-store images: layout, GUID table and checksums, and what it refuses.
The engine's reader reads the writer's images in engine_nvar_test."""

import struct
import subprocess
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


def read(image, name, guid):
    """The data of a variable, or None: head records by GUID (own or table index) and name, checksums checked."""
    want = nvar.guid_bytes(guid)
    at = 0
    while at + 10 <= len(image) and image[at:at + 4] == b"NVAR":
        size = struct.unpack_from("<H", image, at + 4)[0]
        attributes = image[at + 9]
        if size <= 10 or at + size > len(image):
            return None
        raw = image[at:at + size]
        balanced = not attributes & nvar.ATTR_TRAILER or (raw[4] + raw[5] + raw[9] + sum(raw[10:])) & 0xFF == 0
        if balanced and attributes & nvar.ATTR_VALID:
            if attributes & nvar.ATTR_GUID:
                record_guid, name_at = raw[10:26], 26
            else:
                index = raw[10]
                record_guid, name_at = image[len(image) - 16 - 16 * index:len(image) - 16 * index], 11
            if attributes & nvar.ATTR_ASCII_NAME:
                end = raw.index(b"\0", name_at)
                record_name, data_at = raw[name_at:end].decode("latin-1"), end + 1
            else:
                end = name_at
                while raw[end:end + 2] != b"\0\0":
                    end += 2
                record_name, data_at = raw[name_at:end].decode("utf-16-le"), end + 2
            trailer = nvar.TRAILER_SIZE if attributes & nvar.ATTR_TRAILER else 0
            if record_guid == want and record_name == name:
                return raw[data_at:size - trailer]
        at += size
    return None


def test_board_menu_defaults_round_trip(tmp_path):
    import menuc  # noqa: E402

    root = Path(__file__).resolve().parents[3]
    stores = tmp_path / "stores.json"
    assert menuc.main([str(root / "data" / "board_menu" / "board.menu"), "--defaults", str(stores)]) == 0
    standard, manufacturing = tmp_path / "std.bin", tmp_path / "mfg.bin"
    subprocess.run([sys.executable, str(root / "tools" / "nvar.py"), "--stores", str(stores), "--standard",
                    str(standard), "--manufacturing", str(manufacturing)], check=True)
    expected_standard, expected_manufacturing = nvar.load_stores(str(stores))
    for path, expected in ((standard, expected_standard), (manufacturing, expected_manufacturing)):
        image = path.read_bytes()
        for name, guid, data in expected:
            assert read(image, name, guid) == data, name
    setup = read(standard.read_bytes(), "Setup", SETUP)
    assert len(setup) == 451 and setup[5] == 1  # the full-screen logo is on by default
