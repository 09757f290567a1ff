"""Firmware files and volumes: what the builders make reads back with every checksum and alignment holding, and
damaged images are refused with the reason."""

import os
import struct

import sys

import pytest

sys.path.insert(0, os.path.join(os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", "..")), "tools"))
import fv  # noqa: E402
import layout  # noqa: E402
import mkfd  # noqa: E402
import ovmf  # noqa: E402

DRIVER = "0F3C2A91-6E1D-4B57-A8C4-2D9E71B05F36"
PICTURE = "A7E95B14-3C2F-4D86-9B01-5E6F48D2C7A3"
SUBTYPE = "FE612B72-203C-47B1-8560-A66D946EB371"
VOLUME_NAME = "1D4F8E27-9A3B-4C65-B7D0-8E2A5F16C943"


def sample_volume():
    image = b"MZ" + bytes(range(256)) * 3  # any bytes: the volume does not look inside
    files = [
        fv.driver_file(DRIVER, image, "Sample", [fv.freeform_subtype_section(SUBTYPE, b"setup data")]),
        fv.raw_file(PICTURE, b"\x89PNG" + bytes(999), alignment=4096),
    ]
    return image, fv.build_volume(files, 64 * 1024, 4096, VOLUME_NAME)


def test_volume_reads_back_with_its_files_and_sections():
    image, data = sample_volume()
    assert fv.sum16(data[: struct.unpack_from("<H", data, 48)[0]]) == 0
    volume = fv.parse_volume(data)
    assert (volume.length, volume.name, volume.file_system) == (64 * 1024, VOLUME_NAME, fv.FFS2_GUID)
    driver = volume.find(DRIVER)
    kinds = [s.kind for s in driver.sections()]
    assert kinds == [fv.SECTION_DXE_DEPEX, fv.SECTION_PE32, fv.SECTION_USER_INTERFACE,
                     fv.SECTION_FREEFORM_SUBTYPE_GUID]
    depex, pe32, ui, freeform = driver.sections()
    assert depex.body == bytes([fv.DEPEX_TRUE, fv.DEPEX_END])
    assert pe32.body == image and driver.ui_name() == "Sample"
    assert (freeform.guid, freeform.body) == (SUBTYPE, b"setup data")
    # The last section ends the file exactly: a padded last section makes the whole stream unreadable.
    assert freeform.offset + freeform.size == len(driver.data)
    assert driver.state == fv.FILE_STATE_VALID and not driver.deleted
    picture = volume.find(PICTURE)
    assert (picture.offset + picture.header_size) % 4096 == 0
    assert fv.file_alignment(picture.attributes) == 4096


@pytest.mark.parametrize("where, reason", [
    (lambda v: 0x2C, "volume header checksum"),  # the attributes
    (lambda v: fv.parse_volume(v).files[1].offset + 2, "header checksum"),  # a file's name
    (lambda v: fv.parse_volume(v).free_offset() + 100, "free space"),
], ids=["volume-header", "file-header", "free-space"])
def test_damaged_volumes_are_refused(where, reason):
    _, data = sample_volume()
    damaged = bytearray(data)
    damaged[where(data)] ^= 0x01
    with pytest.raises(fv.FvError, match=reason):
        fv.parse_volume(bytes(damaged))


def test_lengths_that_run_past_their_container_are_refused():
    with pytest.raises(fv.FvError, match="claims"):
        fv.parse_sections(fv.raw_section(b"abcd")[:6])
    _, data = sample_volume()
    short = bytearray(data)
    struct.pack_into("<Q", short, 32, len(data) * 2)
    struct.pack_into("<H", short, 50, 0)
    struct.pack_into("<H", short, 50, (0x10000 - fv.sum16(short[:72])) & 0xFFFF)
    with pytest.raises(fv.FvError, match="claims"):
        fv.parse_volume(bytes(short))


def test_large_sections_and_files_use_the_wide_size():
    body = bytes(17 << 20)
    s = fv.raw_section(body)
    assert s[:3] == b"\xff\xff\xff" and struct.unpack_from("<I", s, 4)[0] == len(body) + 8
    f = fv.raw_file(PICTURE, s)
    assert f[19] & fv.FFS_ATTRIB_LARGE_FILE and struct.unpack_from("<Q", f, 24)[0] == len(f)
    volume = fv.parse_volume(fv.build_volume([f], 20 << 20))
    assert volume.file_system == fv.FFS3_GUID
    assert volume.find(PICTURE).data == s
    # Pad files fill exactly the gap they are made for, on both sides of the 16 MiB line.
    for size in (fv.FFS_HEADER_SIZE, 0xFFFFF8, 1 << 24, (1 << 24) + 8):
        pad = fv.pad_file(size)
        assert len(pad) == size and fv.parse_file(pad, 0).size == size


def test_encapsulations_open_to_their_sections():
    inner = [fv.pe32_section(b"code" * 5000), fv.ui_section("Packed")]
    (packed,) = fv.parse_sections(fv.lzma_section(inner))
    assert packed.guid == fv.LZMA_SECTION_GUID and packed.attributes == fv.GUIDED_PROCESSING_REQUIRED
    # The platform's decoder sizes its output from the header: the size there is the true one.
    assert struct.unpack_from("<Q", packed.body, 5)[0] == len(fv.join_sections(inner))
    (stored,) = fv.parse_sections(fv.compression_section(inner))
    for opened in (packed, stored):
        assert [c.kind for c in opened.children] == [fv.SECTION_PE32, fv.SECTION_USER_INTERFACE]
        assert opened.children[0].body == b"code" * 5000


def test_mark_deleted_keeps_checksums():
    _, data = sample_volume()
    volume = fv.parse_volume(data)
    edited = bytearray(data)
    fv.mark_deleted(edited, volume.find(DRIVER))
    again = fv.parse_volume(bytes(edited))
    assert again.find(DRIVER) is None and again.files[0].deleted


def test_flash_image_holds_our_volume_the_variables_and_the_code(tmp_path):
    variables = fv.volume_header(layout.VARS_SIZE, 4096, file_system="FFF12B8D-7696-4C8B-A985-2747075B4F50")
    variables += b"\xff" * (layout.VARS_SIZE - len(variables))
    code = fv.build_volume([], layout.PLATFORM_CODE_SIZE)
    (tmp_path / "vars.fd").write_bytes(variables)
    (tmp_path / "code.fd").write_bytes(code)
    (tmp_path / "setup.efi").write_bytes(b"MZ setup")
    out = tmp_path / "firmware.fd"
    assert mkfd.main(["mkfd.py", "--platform-code", str(tmp_path / "code.fd"), "--vars", str(tmp_path / "vars.fd"),
                      "--file", "setup=" + str(tmp_path / "setup.efi"), str(out)]) == 0
    image = out.read_bytes()
    assert len(image) == layout.FLASH_SIZE
    assert image[layout.VARS_OFFSET : layout.VARS_OFFSET + layout.VARS_SIZE] == variables
    assert image[layout.PLATFORM_CODE_OFFSET :] == code
    ours = fv.parse_volume(image[: layout.OUR_VOLUME_SIZE])
    assert ours.length == layout.OUR_VOLUME_SIZE and ours.name == layout.OUR_VOLUME_NAME
    setup = ours.find(layout.file_by_key("setup").guid)
    freeform = [s for s in setup.sections() if s.kind == fv.SECTION_FREEFORM_SUBTYPE_GUID]
    assert [s.guid for s in freeform] == [layout.SETUP_DATA_SUBTYPE]
    blob = freeform[0].body
    # Every list offset of the empty setup data lies inside it.
    assert all(0 < off < len(blob) for off in struct.unpack_from("<7I", blob, 40))


def test_static_variable_list_holds_every_fixed_index_through_54():
    blob = mkfd.empty_setup_data()
    (variables,) = struct.unpack_from("<I", blob, 52)
    (count,) = struct.unpack_from("<I", blob, variables)
    assert count == 55, "a shorter list lets other drivers' stores take the plain indices 47-54"

    def record(index):
        (offset,) = struct.unpack_from("<I", blob, variables + 4 + 4 * index)
        at = variables + offset
        name = blob[at + 16 : at + 96].decode("utf-16-le").split("\0")[0]
        attributes, varstore_id, flags = struct.unpack_from("<III", blob, at + 96)
        (size,) = struct.unpack_from("<H", blob, at + 120)
        return name, attributes, varstore_id, flags, size

    expected = {
        0: ("Setup", 0, 0, 0x1000, 451),
        5: ("ZYMQRXSetup", 0, 0, 0, 81),
        11: ("BootManager", 2, 0, 0, 2),
        12: ("BootNowCount", 2, 0, 0, 2),
        17: ("SetupChangeFlag", 0, 0xF017, 0x1000, 2),
        18: ("DynamicPageCount", 2, 0, 0x1000, 8),
        22: ("DriverManager", 2, 0, 0, 2),
        47: ("SecureVarPresent", 0, 0, 0x2, 6),
        52: ("DeployedMode", 0, 0, 0x2, 1),
        54: ("Unused54", 0, 0, 0x6, 0),
    }
    for index, want in expected.items():
        assert record(index) == want, index
    names = [record(i)[0] for i in range(count)]
    assert len(set(names)) == count, "every filler has a name of its own"


def test_files_that_do_not_fit_are_refused(tmp_path):
    (tmp_path / "huge.efi").write_bytes(bytes(layout.OUR_VOLUME_SIZE))
    with pytest.raises(mkfd.ImageError, match="our volume"):
        mkfd.our_volume([("setup", str(tmp_path / "huge.efi"))], mkfd.empty_setup_data())


@pytest.mark.skipif(not os.path.exists(layout.PLATFORM_CODE_IMAGE), reason="needs the platform's code image")
def test_platform_code_repack_swaps_the_boot_manager():
    with open(layout.PLATFORM_CODE_IMAGE, "rb") as stream:
        code = stream.read()
    boot_manager = b"MZ boot manager" + bytes(3000)
    result = ovmf.repack(code, boot_manager)
    assert len(result) == len(code) and result[fv.parse_volume(code).length :] == code[fv.parse_volume(code).length :]
    _, lzma_section, dxe_section = ovmf.find_dxe_volume(fv.parse_volume(result))
    assert struct.unpack_from("<Q", lzma_section.body, 5)[0] == len(fv.lzma_decompress(lzma_section.body))
    dxe = fv.parse_volume(dxe_section.body)
    deleted = {f.ui_name() for f in dxe.files if f.deleted}
    assert deleted == set(layout.PLATFORM_DRIVERS_REMOVED)
    ours = dxe.find(layout.file_by_key("bootmgr").guid)
    depex, pe32, ui = ours.sections()
    assert depex.body == bytes([fv.DEPEX_TRUE, fv.DEPEX_END]) and pe32.body == boot_manager
    assert ovmf.extract_shell(code)[:2] == b"MZ"
