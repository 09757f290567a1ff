"""elf2pe: a real static-pie link read back as the firmware's loader reads the PE image, checked against
readelf's view of the ELF; and the inputs it must refuse."""

import os
import re
import shutil
import struct
import subprocess

import sys

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import elf2pe  # noqa: E402
LINKER_SCRIPT = os.path.join(ROOT, "cmake", "efi.lds")
ELF2PE = os.path.join(ROOT, "tools", "elf2pe.py")

# Pointers in data (vtables, a table of strings, a constructor) give relative relocations; a large array gives
# zero-filled data behind the initialised part.
SOURCE = r"""
struct Shape { virtual int Sides() const = 0; };
struct Square : Shape { int Sides() const override { return 4; } };
struct Triangle : Shape { int Sides() const override { return 3; } };
Square square;
Triangle triangle;
Shape *shapes[] = {&square, &triangle};
const char *names[] = {"square", "triangle"};
int started;
struct Start { Start() { started = 1; } } start;
char scratch[20000];
extern "C" __attribute__((ms_abi)) unsigned long long Entry(void *, void *) {
  scratch[7] = names[1][0];
  return shapes[started]->Sides() + scratch[7];
}
"""

FLAGS = ["-std=c++20", "-O2", "-fpie", "-mno-red-zone", "-fno-stack-protector", "-ffreestanding", "-fno-exceptions",
         "-fno-rtti", "-fno-threadsafe-statics", "-fno-asynchronous-unwind-tables", "-ffunction-sections",
         "-fdata-sections"]
LINK = ["-nostdlib", "-static-pie", "-Wl,--gc-sections", "-Wl,-T," + LINKER_SCRIPT, "-Wl,-e,Entry",
        "-Wl,-z,max-page-size=0x1000", "-Wl,--build-id=none", "-Wl,--no-undefined"]


@pytest.fixture(scope="module")
def elf(tmp_path_factory):
    if shutil.which("g++") is None or shutil.which("readelf") is None:
        pytest.skip("needs g++ and readelf")
    work = tmp_path_factory.mktemp("elf2pe")
    (work / "image.cpp").write_text(SOURCE)
    out = work / "image.elf"
    subprocess.run(["g++", *FLAGS, *LINK, str(work / "image.cpp"), "-o", str(out)], check=True)
    return out


def readelf_relocations(path):
    """(offset, addend) of every dynamic relocation, as readelf reports them."""
    text = subprocess.run(["readelf", "-rW", str(path)], check=True, capture_output=True, text=True).stdout
    found = []
    for line in text.splitlines():
        match = re.match(r"\s*([0-9a-f]{16})\s+[0-9a-f]{16}\s+(\S+)\s+([0-9a-f]+)\s*$", line)
        if match:
            assert match.group(2) == "R_X86_64_RELATIVE", line
            found.append((int(match.group(1), 16), int(match.group(3), 16)))
    return found


def readelf_entry(path):
    text = subprocess.run(["readelf", "-hW", str(path)], check=True, capture_output=True, text=True).stdout
    return int(re.search(r"Entry point address:\s+0x([0-9a-f]+)", text).group(1), 16)


class Pe:
    """The parts of a PE32+ image that the firmware's loader uses, read independently of elf2pe."""

    def __init__(self, data):
        self.data = data
        assert data[:2] == b"MZ"
        (pe,) = struct.unpack_from("<I", data, 0x3C)
        assert data[pe : pe + 4] == b"PE\0\0"
        self.machine, count, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        opt = pe + 24
        self.magic, = struct.unpack_from("<H", data, opt)
        self.entry, = struct.unpack_from("<I", data, opt + 16)
        self.image_base, self.section_alignment, self.file_alignment = struct.unpack_from("<QII", data, opt + 24)
        self.size_of_image, self.size_of_headers = struct.unpack_from("<II", data, opt + 56)
        self.subsystem, = struct.unpack_from("<H", data, opt + 68)
        self.directories = [struct.unpack_from("<II", data, opt + 112 + 8 * i) for i in range(16)]
        self.sections = []
        table = opt + optional_size
        for i in range(count):
            name, vsize, rva, raw_size, raw_at, _, _, _, _, chars = struct.unpack_from("<8sIIIIIIHHI", data,
                                                                                      table + 40 * i)
            self.sections.append((name.rstrip(b"\0").decode(), rva, vsize, raw_size, raw_at, chars))

    def load(self):
        """The image as the loader lays it out in memory."""
        memory = bytearray(self.size_of_image)
        memory[: self.size_of_headers] = self.data[: self.size_of_headers]
        for _, rva, vsize, raw_size, raw_at, _ in self.sections:
            memory[rva : rva + min(vsize, raw_size)] = self.data[raw_at : raw_at + min(vsize, raw_size)]
        return memory

    def fixups(self):
        rva, size = self.directories[5]
        memory = self.load()
        out = []
        at = rva
        while at < rva + size:
            page, block = struct.unpack_from("<II", memory, at)
            for i in range((block - 8) // 2):
                (entry,) = struct.unpack_from("<H", memory, at + 8 + 2 * i)
                if entry >> 12 == 10:
                    out.append(page + (entry & 0xFFF))
                else:
                    assert entry >> 12 == 0, "only 64-bit fixups and padding"
            at += block
        return out

    def resource(self, type_name):
        """Follows the resource tree from the named type down to the first data entry."""
        rva, _ = self.directories[2]
        memory = self.load()
        named, _ = struct.unpack_from("<HH", memory, rva + 12)
        for i in range(named):
            name, target = struct.unpack_from("<II", memory, rva + 16 + 8 * i)
            assert name & 0x80000000
            (length,) = struct.unpack_from("<H", memory, rva + (name & 0x7FFFFFFF))
            text = memory[rva + (name & 0x7FFFFFFF) + 2 : rva + (name & 0x7FFFFFFF) + 2 + 2 * length]
            if text.decode("utf-16-le") != type_name:
                continue
            while target & 0x80000000:
                target = struct.unpack_from("<II", memory, rva + (target & 0x7FFFFFFF) + 16)[1]
            data_rva, size = struct.unpack_from("<II", memory, rva + target)
            return data_rva, bytes(memory[data_rva : data_rva + size])
        return None


def convert(elf_path, out, *extra):
    return subprocess.run(["/usr/bin/python3", ELF2PE, *extra, str(elf_path), str(out)], capture_output=True,
                          text=True)


def test_image_layout_matches_what_the_loader_needs(elf, tmp_path):
    out = tmp_path / "image.efi"
    assert convert(elf, out).returncode == 0
    pe = Pe(out.read_bytes())
    assert (pe.machine, pe.magic, pe.subsystem) == (0x8664, 0x20B, 11)
    assert pe.entry == readelf_entry(elf)
    assert pe.section_alignment == 0x1000 and pe.size_of_image % 0x1000 == 0
    kinds = {}
    previous_end = pe.size_of_headers
    for name, rva, vsize, _, _, chars in pe.sections:
        assert rva % 0x1000 == 0 and rva >= previous_end, name
        previous_end = rva + vsize
        assert not (chars & 0x80000000 and chars & 0x20000000), name + " is writable and executable"
        kinds[name] = chars
    assert kinds[".text"] & 0x20000000 and not kinds[".text"] & 0x80000000
    assert kinds[".data"] & 0x80000000
    code = next(s for s in pe.sections if s[0] == ".text")
    assert code[1] <= pe.entry < code[1] + code[2]


def test_relocations_become_base_relocations_with_their_addends(elf, tmp_path):
    out = tmp_path / "image.efi"
    assert convert(elf, out).returncode == 0
    pe = Pe(out.read_bytes())
    expected = readelf_relocations(elf)
    assert len(expected) >= 6  # two vtable pointers, two shape pointers, two name pointers, the constructor
    assert sorted(pe.fixups()) == sorted(offset for offset, _ in expected)
    memory = pe.load()
    for offset, addend in expected:
        assert struct.unpack_from("<Q", memory, offset)[0] == addend + pe.image_base


def test_hii_package_list_is_the_hii_resource(elf, tmp_path):
    packages = bytes(range(16)) + struct.pack("<I", 28) + b"\x08\0\0\xdf" + b"tail"
    (tmp_path / "strings.hpk").write_bytes(packages)
    out = tmp_path / "image.efi"
    assert convert(elf, out, "--hii", str(tmp_path / "strings.hpk")).returncode == 0
    pe = Pe(out.read_bytes())
    rva, data = pe.resource("HII")
    assert data == packages and rva % 8 == 0
    rsrc = next(s for s in pe.sections if s[0] == ".rsrc")
    assert not rsrc[5] & 0x80000000 and not rsrc[5] & 0x20000000


def _patch_segment_flags(data, flags_of_text):
    phoff, = struct.unpack_from("<Q", data, 32)
    phentsize, phnum = struct.unpack_from("<HH", data, 54)
    for i in range(phnum):
        kind, flags = struct.unpack_from("<II", data, phoff + i * phentsize)
        if kind == 1 and flags & 1:
            struct.pack_into("<I", data, phoff + i * phentsize + 4, flags_of_text)
            return data
    raise AssertionError("no code segment")


def _patch_first_relocation(data, kind):
    """Gives the first relative relocation another type: its entry is r_offset, then r_info with type 8."""
    first = elf2pe.read_elf(bytes(data)).relocations[0][0]
    at = data.find(struct.pack("<QQ", first, 8))
    assert at > 0
    struct.pack_into("<Q", data, at + 8, kind)
    return data


@pytest.mark.parametrize("mutate, reason", [
    (lambda d: _patch_segment_flags(d, 7), "writable and executable"),
    (lambda d: _patch_first_relocation(d, 1), "R_X86_64_64"),
    (lambda d: _patch_first_relocation(d, 37), "R_X86_64_IRELATIVE"),
    (lambda d: d[:4] + b"\x01" + d[5:], "64-bit"),
], ids=["rwx-segment", "absolute-relocation", "ifunc-relocation", "32-bit-elf"])
def test_unsound_images_fail_the_build(elf, tmp_path, mutate, reason):
    bad = tmp_path / "bad.elf"
    bad.write_bytes(bytes(mutate(bytearray(elf.read_bytes()))))
    out = tmp_path / "bad.efi"
    result = convert(bad, out)
    assert result.returncode != 0 and reason in result.stderr
    assert not out.exists()


def test_package_list_of_the_wrong_length_is_refused(elf, tmp_path):
    (tmp_path / "short.hpk").write_bytes(bytes(16) + struct.pack("<I", 400))
    out = tmp_path / "image.efi"
    result = convert(elf, out, "--hii", str(tmp_path / "short.hpk"))
    assert result.returncode != 0 and "package list" in result.stderr
    assert not out.exists()
