"""Tests of the NVAR writer: its images read back, record by record, with the reader's own rules."""

import os
import struct
import subprocess
import sys
import uuid

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import menuc  # noqa: E402
import nvar  # noqa: E402

SETUP = uuid.UUID("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9").bytes_le
OTHER = uuid.UUID("C811FA38-42C8-4579-A9BB-60E94EDDFB34").bytes_le


def valid(image, at):
    """A record the firmware's reader takes: signature, size, inside the image, checksum right."""
    if image[at:at + 4] != b"NVAR" or at + 10 > len(image):
        return False
    size = struct.unpack_from("<H", image, at + 4)[0]
    attributes = image[at + 9]
    if attributes == 0xFF or size == 0xFFFF or size <= 10 or at + size > len(image):
        return False
    record = image[at:at + size]
    if attributes & 0x90 == 0x90 and record[-struct.unpack_from("<H", record, size - 2)[0]] & 1:
        if (record[4] + record[5] + record[9] + sum(record[10:])) & 0xFF:
            return False
    return True


def read(image, name, guid):
    """The data of a variable, or None: head records by GUID (own or table index) and name."""
    at = 0
    while at + 10 <= len(image) and image[at:at + 4] == b"NVAR":
        size = struct.unpack_from("<H", image, at + 4)[0]
        attributes = image[at + 9]
        if valid(image, at) and attributes & 0x80 and not attributes & 0x08:
            if attributes & 0x04:
                record_guid, name_at = image[at + 10:at + 26], at + 26
            else:
                index = image[at + 10]
                record_guid = image[len(image) - 16 - 16 * index:len(image) - 16 * index]
                name_at = at + 11
            if attributes & 0x02:
                end = image.index(b"\0", name_at)
                record_name, data_at = image[name_at:end].decode("latin-1"), end + 1
            else:
                end = name_at
                while image[end:end + 2] != b"\0\0":
                    end += 2
                record_name, data_at = image[name_at:end].decode("utf-16-le"), end + 2
            if record_guid == guid and record_name == name:
                trailer = struct.unpack_from("<H", image, at + size - 2)[0] if attributes & 0x10 else 0
                return image[data_at:at + size - trailer]
        at += size
    return None


def test_every_variable_reads_back_by_name_and_guid():
    variables = [("Setup", SETUP, bytes(range(200)) * 2), ("DFan", SETUP, b"\x01\x02"),
                 ("ZYMQRXSetup", OTHER, bytes(81)), ("Empty", OTHER, b""), ("Réglage", SETUP, b"\x07")]
    image = nvar.build_image(variables)
    assert len(image) % 16 == 0
    assert image[-16:] == SETUP and image[-32:-16] == OTHER  # GUID 0 at the end, the table grows downward
    for name, guid, data in variables:
        assert read(image, name, guid) == data, name
    assert read(image, "Setup", OTHER) is None
    assert read(image, "Setu", SETUP) is None


def test_a_changed_byte_breaks_the_checksum_and_the_walk_goes_on():
    image = bytearray(nvar.build_image([("A", SETUP, b"\x10\x20"), ("B", SETUP, b"\x30")]))
    image[12] ^= 0x40  # a data byte of A
    assert read(bytes(image), "A", SETUP) is None
    assert read(bytes(image), "B", SETUP) == b"\x30"


@pytest.mark.parametrize("variables,message", [
    ([("", SETUP, b"")], "empty"),
    ([("Big", SETUP, bytes(0xFFF0))], "do not fit"),
    ([(f"V{i}", uuid.uuid4().bytes_le, b"") for i in range(257)], "more than 256"),
])
def test_what_no_record_can_hold_is_refused(variables, message):
    with pytest.raises(nvar.NvarError) as e:
        nvar.build_image(variables)
    assert message in str(e.value)


def test_board_menu_defaults_round_trip(tmp_path):
    menu = os.path.join(ROOT, "data", "board_menu", "board.menu")
    stores = tmp_path / "stores.json"
    assert menuc.main([menu, "--defaults", str(stores)]) == 0
    standard, manufacturing = tmp_path / "std.bin", tmp_path / "mfg.bin"
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "nvar.py"), "--stores", str(stores), "--standard",
                    str(standard), "--manufacturing", str(manufacturing)], check=True)
    expected_standard, expected_manufacturing = nvar.load_stores(str(stores))
    for path, expected in ((standard, expected_standard), (manufacturing, expected_manufacturing)):
        image = path.read_bytes()
        for name, guid, data in expected:
            assert read(image, name, guid) == data, name
    setup = read(standard.read_bytes(), "Setup", SETUP)
    assert len(setup) == 451 and setup[5] == 1  # the full-screen logo is on by default
