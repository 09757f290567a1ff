"""The emulated PC: its flash working copy, its drives and its QEMU command line.

`tools/run_pc.py` (`make run`) and the system tests start the PC from here, so a developer sees the same
machine that the tests drive.
"""

from __future__ import annotations

import fcntl
import hashlib
import os
import selectors
import shutil
import struct
import subprocess
import tempfile
import time
import uuid
from dataclasses import dataclass
from pathlib import Path

import varstore

ROOT = Path(__file__).resolve().parent.parent
QEMU = "qemu-system-x86_64"

FLASH_SIZE = 8 * 1024 * 1024  # one writable chip, mapped just below 4 GiB
SECTOR = 512
MiB = 1024 * 1024
FILE_MODE = 0o644

DEBUG_CONSOLE_PORT = 0x402
LOADER_STARTED = "Vorn test OS loader started"
# The loader compares one typed line with this phrase, so a test sees that keys arrive as typed.
KEYBOARD_PHRASE = "Hello Vorn 42"
KEYBOARD_OK = "Vorn test OS loader: keyboard ok"
KEYBOARD_MISMATCH = "Vorn test OS loader: keyboard mismatch"

# Fixed identities, so a rebuilt drive matches the boot options stored for the old one.
DISK_GUID = uuid.UUID("5f1c7a52-3e0b-4c8d-9a61-56f4a0d1b001")
ESP_GUID = uuid.UUID("5f1c7a52-3e0b-4c8d-9a61-56f4a0d1b002")
ESP_TYPE_GUID = uuid.UUID("c12a7328-f81f-11d2-ba4b-00a0c93ec93b")
DISK_SIZE = 64 * MiB
USB_SIZE = 64 * MiB
PARTITION_START_LBA = 2048  # 1 MiB, the usual alignment
ESP_LABEL = "VORN-ESP"
USB_LABEL = "VORN-USB"
ESP_SERIAL = "564F5245"
USB_SERIAL = "564F5255"
MBR_FAT32_LBA = 0x0C
# A nominal geometry for the FAT boot sector; firmware addresses the drives by LBA only.
FAT_HEADS = 64
FAT_SECTORS_PER_TRACK = 32
USB_MBR_SIGNATURE = 0x564F524E

USB_FILES = {
    "README.TXT": b"Vorn test USB drive.\r\n",
    "VORN/NOTES.TXT": b"A folder with a file in it.\r\n",
    "VORN/PATTERN.BIN": bytes(range(256)) * 16,
}

GRUB_MODULES = ["normal", "echo", "iorw", "read", "test", "true", "part_gpt", "fat"]


class PcError(RuntimeError):
    """Something the PC needs is missing or broken; the message says what."""


def _run(argv: list[str], **kwargs) -> subprocess.CompletedProcess:
    try:
        return subprocess.run(argv, check=True, capture_output=True, **kwargs)
    except FileNotFoundError as error:
        raise PcError(f"{argv[0]} is not installed (tools/deps.sh installs it)") from error
    except subprocess.CalledProcessError as error:
        message = (error.stderr or b"").decode(errors="replace").strip()
        raise PcError(f"{' '.join(argv[:2])} failed: {message}") from error


def _write_atomically(path: Path, data: bytes) -> None:
    # A half-written flash copy would lose every setting in it, so the old file stays until the new one is whole.
    path.parent.mkdir(parents=True, exist_ok=True)
    with tempfile.NamedTemporaryFile(dir=path.parent, prefix=path.name + ".", delete=False) as out:
        out.write(data)
        temporary = Path(out.name)
    temporary.chmod(FILE_MODE)
    os.replace(temporary, path)


# --- the flash -------------------------------------------------------------------------------------------


def check_flash_image(image: bytes, name: str) -> varstore.Region:
    if len(image) != FLASH_SIZE:
        raise PcError(f"{name} is {len(image)} bytes, not the {FLASH_SIZE} of the flash chip")
    try:
        return varstore.find_variable_region(image)
    except varstore.VarStoreError as error:
        raise PcError(f"{name}: {error}") from error


def refresh_working_flash(build: Path, work: Path) -> str:
    """Keeps `work` the flash that the PC runs from, and says what it did.

    The first run copies the build. A newer build brings its code regions but keeps the working copy's
    variable region, so settings last. The copy is left alone while the build is unchanged, so a firmware
    update made inside the PC also lasts until the next build. A build whose variable region moved cannot
    take the old settings: the old copy is then kept beside the new one.
    """
    new = build.read_bytes()
    region = check_flash_image(new, str(build))
    stamp = work.with_name(work.name + ".source")
    digest = hashlib.sha256(new).hexdigest()
    if not work.exists():
        _write_atomically(work, new)
        stamp.write_text(digest + "\n")
        return f"new flash copy {work} from {build}"
    if stamp.exists() and stamp.read_text().strip() == digest:
        return f"flash copy {work} is up to date"
    old = work.read_bytes()
    try:
        old_region = check_flash_image(old, str(work))
    except PcError:
        old_region = None
    if old_region == region:
        _write_atomically(work, new[: region.start] + old[region.start : region.end] + new[region.end :])
        message = f"flash copy {work} takes the new build and keeps its settings"
    else:
        kept = work.with_name(work.name + ".previous")
        shutil.copyfile(work, kept)
        _write_atomically(work, new)
        message = f"the build's variable region differs from the copy's: settings start afresh, the old copy is {kept}"
    stamp.write_text(digest + "\n")
    return message


def flash_in_use(path: Path) -> bool:
    """True while a QEMU process holds the image (QEMU locks the images it writes)."""
    try:
        with open(path, "rb+") as image:
            fcntl.lockf(image, fcntl.LOCK_EX | fcntl.LOCK_NB)
            fcntl.lockf(image, fcntl.LOCK_UN)
    except FileNotFoundError:
        return False
    except OSError:
        return True
    return False


# --- the drives ------------------------------------------------------------------------------------------


def loader_config() -> str:
    """The test OS loader's script: says it started on the screen and on the debug console, then waits."""

    def say(text: str, indent: str) -> str:
        # GRUB cannot turn a character into a number, so each byte to the debug console is its own port write.
        port_writes = (f"{indent}outb {DEBUG_CONSOLE_PORT:#x} {byte:#04x}" for byte in (text + "\n").encode())
        return "\n".join([f'{indent}echo "{text}"', *port_writes])

    return f"""# Test OS loader of the emulated PC.
# It says that it started, then reads lines: "{KEYBOARD_PHRASE}" typed and entered shows that keys arrive.
terminal_output console
{say(LOADER_STARTED, "")}
while true; do
  read line
  echo
  if [ "$line" = "{KEYBOARD_PHRASE}" ]; then
{say(KEYBOARD_OK, "    ")}
  else
{say(KEYBOARD_MISMATCH, "    ")}
  fi
done
"""


def _mtools_target(image: Path, offset: int) -> str:
    return f"{image}@@{offset}"


def _mtools_env() -> dict[str, str]:
    # Our images have no classic disk geometry; mtools would otherwise refuse them.
    return dict(os.environ, MTOOLS_SKIP_CHECK="1")


def _format_fat32(image: Path, first_lba: int, sectors: int, label: str, serial: str) -> str:
    target = _mtools_target(image, first_lba * SECTOR)
    _run(["mformat", "-i", target, "-F", "-v", label, "-N", serial, "-T", str(sectors), "-H", str(first_lba),
          "-h", str(FAT_HEADS), "-s", str(FAT_SECTORS_PER_TRACK), "::"], env=_mtools_env())
    return target


def _put_file(target: str, path: str, data: bytes, workdir: Path) -> None:
    parts = path.split("/")
    for depth in range(1, len(parts)):
        folder = "::/" + "/".join(parts[:depth])
        subprocess.run(["mmd", "-D", "s", "-i", target, folder], env=_mtools_env(), capture_output=True)
    source = workdir / "file"
    source.write_bytes(data)
    _run(["mcopy", "-o", "-i", target, str(source), "::/" + path], env=_mtools_env())


def make_boot_disk(path: Path) -> None:
    """A GPT disk whose EFI system partition holds the test OS loader as the removable-media boot file."""
    with tempfile.TemporaryDirectory() as scratch:
        workdir = Path(scratch)
        partial = workdir / "disk.img"
        with open(partial, "wb") as disk:
            disk.truncate(DISK_SIZE)
        _run(["sgdisk", "--disk-guid", str(DISK_GUID), "--new", f"1:{PARTITION_START_LBA}:0",
              "--typecode", f"1:{ESP_TYPE_GUID}", "--partition-guid", f"1:{ESP_GUID}",
              "--change-name", "1:EFI system", str(partial)])
        first, last = first_partition(partial)
        target = _format_fat32(partial, first, last - first + 1, ESP_LABEL, ESP_SERIAL)
        config = workdir / "grub.cfg"
        config.write_text(loader_config())
        loader = workdir / "BOOTX64.EFI"
        _run(["grub-mkimage", "-O", "x86_64-efi", "-p", "/EFI/BOOT", "-o", str(loader), *GRUB_MODULES])
        _put_file(target, "EFI/BOOT/BOOTX64.EFI", loader.read_bytes(), workdir)
        _put_file(target, "EFI/BOOT/grub.cfg", config.read_bytes(), workdir)
        path.parent.mkdir(parents=True, exist_ok=True)
        shutil.move(partial, path)


def _mbr(first_lba: int, sectors: int) -> bytes:
    entry = struct.pack("<B3sB3sII", 0x00, b"\xfe\xff\xff", MBR_FAT32_LBA, b"\xfe\xff\xff", first_lba, sectors)
    table = entry + bytes(16 * 3)
    return bytes(440) + struct.pack("<IH", USB_MBR_SIGNATURE, 0) + table + b"\x55\xaa"


def make_usb_drive(path: Path) -> None:
    """A USB stick as sold: an MBR with one FAT32 partition, holding a few files."""
    with tempfile.TemporaryDirectory() as scratch:
        workdir = Path(scratch)
        partial = workdir / "usb.img"
        sectors = USB_SIZE // SECTOR - PARTITION_START_LBA
        with open(partial, "wb") as drive:
            drive.truncate(USB_SIZE)
            drive.write(_mbr(PARTITION_START_LBA, sectors))
        target = _format_fat32(partial, PARTITION_START_LBA, sectors, USB_LABEL, USB_SERIAL)
        for name, data in USB_FILES.items():
            _put_file(target, name, data, workdir)
        path.parent.mkdir(parents=True, exist_ok=True)
        shutil.move(partial, path)


def first_partition(image: Path) -> tuple[int, int]:
    """First and last LBA of the first partition: a GPT's, else an MBR's. A bare file system is one partition."""
    with open(image, "rb") as drive:
        head = drive.read(2 * SECTOR)
        if len(head) < 2 * SECTOR:
            raise PcError(f"{image} is too small to be a drive")
        total = os.fstat(drive.fileno()).st_size // SECTOR
        if head[SECTOR : SECTOR + 8] == b"EFI PART":
            entries_lba, count, entry_size = struct.unpack_from("<QII", head, SECTOR + 72)
            if not 128 <= entry_size <= 4096 or count == 0 or entries_lba >= total:
                raise PcError(f"{image}: the GPT header has impossible entry fields")
            drive.seek(entries_lba * SECTOR)
            for _ in range(count):
                entry = drive.read(entry_size)
                if len(entry) < entry_size:
                    break
                first, last = struct.unpack_from("<QQ", entry, 32)
                if entry[:16] != bytes(16) and first <= last < total:
                    return first, last
            raise PcError(f"{image}: the GPT has no usable partition")
    if head[510:512] == b"\x55\xaa" and head[446 + 4] != 0:
        first, sectors = struct.unpack_from("<II", head, 446 + 8)
        if sectors and first + sectors <= total:
            return first, first + sectors - 1
    return 0, total - 1


def fat_target(image: Path) -> str:
    first, _ = first_partition(image)
    return _mtools_target(image, first * SECTOR)


def read_file(image: Path, path: str) -> bytes:
    """A file's bytes from the drive image's first partition. Read it while the PC is off or idle."""
    return _run(["mcopy", "-n", "-i", fat_target(image), "::/" + path.lstrip("/"), "-"], env=_mtools_env()).stdout


def put_file(image: Path, path: str, source: Path) -> None:
    """Copies a file onto the drive image's first partition, over one of the same name. Only while the PC is off."""
    _run(["mcopy", "-o", "-i", fat_target(image), str(source), "::/" + path.lstrip("/")], env=_mtools_env())


def list_files(image: Path, folder: str = "") -> list[str]:
    """The paths below `folder` on the drive image's first partition."""
    listing = _run(["mdir", "-b", "-/", "-i", fat_target(image), "::/" + folder.lstrip("/")], env=_mtools_env())
    return sorted(line[3:] for line in listing.stdout.decode(errors="replace").splitlines() if line.startswith("::/"))


# --- the machine -----------------------------------------------------------------------------------------


@dataclass(frozen=True)
class Drives:
    flash: Path
    disk: Path
    usb: Path


def _probe_guest() -> bytes:
    """64 KiB of boot code that uses the FPU and writes "K" to the debug console."""
    code = bytes.fromhex(
        "9bdbe3"  # finit: firmware sets up the FPU early, and a broken KVM stops right there
        "ba0204"  # mov dx, 0x402
        "b04b"  # mov al, 'K'
        "ee"  # out dx, al
        "fa"  # cli
        "f4"  # hlt
        "ebfd"  # jmp back to hlt
    )
    image = bytearray(b"\xf4" * 0x10000)
    image[0xFF00 : 0xFF00 + len(code)] = code
    image[0xFFF0:0xFFF3] = bytes.fromhex("e90dff")  # the reset vector jumps to the code
    return bytes(image)


def kvm_usable() -> bool:
    """True when KVM really runs a guest: some hosts offer /dev/kvm but fail on the first FPU instruction."""
    if not os.access("/dev/kvm", os.R_OK | os.W_OK):
        return False
    with tempfile.TemporaryDirectory() as scratch:
        bios = Path(scratch) / "probe.bin"
        bios.write_bytes(_probe_guest())
        return _probe_runs(bios)


KVM_PROBE_TIMEOUT = 20  # seconds; the probe answers in a fraction of one


def _probe_runs(bios: Path) -> bool:
    # A KVM that cannot run the code stops the guest with a message on stderr, and QEMU stays up: so both
    # streams are watched, and the probe ends at the first word from either.
    argv = [QEMU, "-M", "q35", "-cpu", "EPYC", "-accel", "kvm", "-bios", str(bios), "-display", "none",
            "-nodefaults", "-debugcon", "stdio", "-global", f"isa-debugcon.iobase={DEBUG_CONSOLE_PORT:#x}",
            "-serial", "none", "-monitor", "none"]
    try:
        qemu = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    except FileNotFoundError as error:
        raise PcError(f"{QEMU} is not installed (tools/deps.sh installs it)") from error
    deadline = time.monotonic() + KVM_PROBE_TIMEOUT
    with qemu, selectors.DefaultSelector() as streams:
        streams.register(qemu.stdout, selectors.EVENT_READ)
        streams.register(qemu.stderr, selectors.EVENT_READ)
        try:
            while (remaining := deadline - time.monotonic()) > 0:
                for key, _ in streams.select(remaining):
                    if key.fileobj is qemu.stdout:
                        return os.read(qemu.stdout.fileno(), 1) == b"K"
                    # Warnings about CPU features the host lacks are harmless; an error or an exit is not.
                    text = os.read(qemu.stderr.fileno(), 4096)
                    if not text or b"error" in text.lower():
                        return False
            return False
        finally:
            qemu.kill()


def accelerator() -> str:
    """"kvm" where it works, else "tcg"; VORN_ACCEL chooses one by hand."""
    chosen = os.environ.get("VORN_ACCEL")
    if chosen:
        return chosen
    return "kvm" if kvm_usable() else "tcg"


def qemu_command(drives: Drives, accel: str) -> list[str]:
    """The PC without its display and consoles, which `make run` and the tests add in their own ways."""
    return [
        QEMU, "-name", "Vorn PC", "-M", "q35", "-cpu", "EPYC", "-m", "1024", "-accel", accel,
        "-drive", f"if=pflash,format=raw,file={drives.flash}",
        "-device", "qemu-xhci,id=xhci",
        "-device", "usb-kbd,id=keyboard,bus=xhci.0",
        "-device", "usb-tablet,id=tablet,bus=xhci.0",
        "-drive", f"if=none,id=disk,format=raw,file={drives.disk}",
        "-device", "ide-hd,drive=disk,bus=ide.0,model=Vorn Test Disk,serial=VORN0001",
        "-drive", f"if=none,id=usbstick,format=raw,file={drives.usb}",
        "-device", "usb-storage,drive=usbstick,bus=xhci.0,removable=on",
    ]  # fmt: skip
