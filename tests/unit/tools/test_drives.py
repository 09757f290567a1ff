"""The boot disk and the USB drive of the emulated PC, read back the way the harness reads them."""

import emulated_pc

SECTOR = emulated_pc.SECTOR
GPT_SECTORS = 34  # protective MBR, header and the partition entries


def test_boot_disk_holds_the_loader_in_its_efi_system_partition(tmp_path):
    disk = tmp_path / "disk.img"
    emulated_pc.make_boot_disk(disk)
    first, last = emulated_pc.first_partition(disk)
    assert first == emulated_pc.PARTITION_START_LBA and last * SECTOR < emulated_pc.DISK_SIZE
    assert emulated_pc.list_files(disk, "EFI/BOOT") == ["EFI/BOOT/BOOTX64.EFI", "EFI/BOOT/grub.cfg"]
    assert emulated_pc.read_file(disk, "EFI/BOOT/BOOTX64.EFI")[:2] == b"MZ"
    assert emulated_pc.read_file(disk, "/EFI/BOOT/grub.cfg").decode() == emulated_pc.loader_config()


def test_rebuilt_boot_disk_has_the_same_partition_table(tmp_path):
    # Stored boot options name the disk and partition GUIDs; a rebuilt disk must still match them.
    tables = []
    for name in ("one.img", "two.img"):
        emulated_pc.make_boot_disk(tmp_path / name)
        tables.append((tmp_path / name).read_bytes()[: GPT_SECTORS * SECTOR])
    assert tables[0] == tables[1]


def test_usb_drive_holds_its_files_in_an_mbr_partition(tmp_path):
    usb = tmp_path / "usb.img"
    emulated_pc.make_usb_drive(usb)
    assert emulated_pc.first_partition(usb) == (emulated_pc.PARTITION_START_LBA, emulated_pc.USB_SIZE // SECTOR - 1)
    assert set(emulated_pc.list_files(usb)) == set(emulated_pc.USB_FILES) | {"VORN/"}
    for path, data in emulated_pc.USB_FILES.items():
        assert emulated_pc.read_file(usb, path) == data


def test_a_bare_file_system_is_one_partition(tmp_path):
    floppy = tmp_path / "bare.img"
    with open(floppy, "wb") as image:
        image.truncate(2 * 1024 * 1024)
    assert emulated_pc.first_partition(floppy) == (0, 2 * 1024 * 1024 // SECTOR - 1)


def test_a_file_put_on_the_usb_drive_reads_back_and_replaces_one_of_its_name(tmp_path):
    usb = tmp_path / "usb.img"
    emulated_pc.make_usb_drive(usb)
    capsule = tmp_path / "update.cap"
    for content in (b"first" * 1000, b"second"):
        capsule.write_bytes(content)
        emulated_pc.put_file(usb, "UPDATE.CAP", capsule)
        assert emulated_pc.read_file(usb, "UPDATE.CAP") == content
    assert set(emulated_pc.list_files(usb)) == set(emulated_pc.USB_FILES) | {"VORN/", "UPDATE.CAP"}
