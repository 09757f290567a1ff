"""Tests of the string compiler: its error messages, its checks and the package list it writes."""

import os
import struct
import subprocess
import sys
import uuid

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import strc  # noqa: E402

GUID = uuid.UUID("9D06EA24-431A-4A72-8C87-8D4E02C5A937")
LANGUAGE_ORDER = ["en-US", "fr-FR", "zh-cht", "chs", "ja-JP", "de-DE", "es-ES", "ru-RU", "ko-KR"]


def decode_package_list(blob):
    """Reads a package list back, by the UEFI layouts and independently of the compiler.

    Returns (guid, [(language, language name id, last id covered, {id: text})]).
    """
    guid = uuid.UUID(bytes_le=blob[:16])
    (list_length,) = struct.unpack_from("<I", blob, 16)
    assert list_length == len(blob), "the list length covers the whole blob"
    packages = []
    offset = 20
    while True:
        (word,) = struct.unpack_from("<I", blob, offset)
        length, kind = word & 0xFFFFFF, word >> 24
        if kind == 0xDF:
            assert length == 4 and offset + 4 == len(blob), "the end package closes the list"
            return guid, packages
        assert kind == 0x04, f"only string packages expected, got type {kind:#x}"
        package = blob[offset:offset + length]
        header_size, info_offset = struct.unpack_from("<II", package, 4)
        assert package[12:44] == bytes(32), "the language window is empty"
        (name_id,) = struct.unpack_from("<H", package, 44)
        language_end = package.index(b"\0", 46)
        language = package[46:language_end].decode("ascii")
        assert header_size == info_offset == language_end + 1
        strings, last_id = decode_blocks(package, info_offset)
        packages.append((language, name_id, last_id, strings))
        offset += length


def decode_blocks(package, at):
    strings = {}
    string_id = 1
    while True:
        kind = package[at]
        if kind == 0x00:
            assert at + 1 == len(package), "the END block is the package's last byte"
            return strings, string_id - 1
        if kind == 0x14:
            end = at + 1
            while package[end:end + 2] != b"\0\0":
                end += 2
            strings[string_id] = package[at + 1:end].decode("utf-16-le")
            string_id += 1
            at = end + 2
        elif kind == 0x22:
            string_id += package[at + 1]
            at += 2
        elif kind == 0x21:
            string_id += struct.unpack_from("<H", package, at + 1)[0]
            at += 3
        else:
            raise AssertionError(f"unexpected block type {kind:#x}")


def block_kinds(package_blob):
    """The block types of a single-package list, in order."""
    (header_size,) = struct.unpack_from("<I", package_blob, 24)
    kinds, at = [], 20 + header_size
    while True:
        kinds.append(package_blob[at])
        if package_blob[at] == 0x00:
            return kinds
        if package_blob[at] == 0x14:
            at += 1
            while package_blob[at:at + 2] != b"\0\0":
                at += 2
            at += 2
        else:
            at += 2 if package_blob[at] == 0x22 else 3


@pytest.fixture
def strings(tmp_path):
    """Writes an ids file and language files; returns a compile function over them."""

    def write(ids, **languages):
        (tmp_path / "ids.list").write_text(ids, encoding="utf-8")
        paths = []
        for code, text in languages.items():
            path = tmp_path / f"{code.replace('_', '-')}.txt"
            path.write_text(text, encoding="utf-8")
            paths.append(str(path))
        return strc.compile_strings(str(tmp_path / "ids.list"), paths)

    write.dir = tmp_path
    return write


BASE_IDS = "STR_LANGUAGE_NAME 1\nSTR_OK 56\nSTR_COUNT 57\n"
BASE_EN = 'STR_LANGUAGE_NAME = "English"\nSTR_OK = "Ok"\nSTR_COUNT = "%d of %s"\n'


def errors_of(call):
    with pytest.raises(strc.StringError) as raised:
        call()
    return raised.value.messages


@pytest.mark.parametrize("text, line, reason", [
    ('STR_LANGUAGE_NAME = "English"\nSTR_OK "Ok"\n', 2, 'expected `NAME = "text"`'),
    ('STR_LANGUAGE_NAME = "English"\n\n# note\nSTR_OK = "Ok\n', 4, "unterminated text"),
    ('STR_OK = "a\\qb"\n', 1, "unknown escape \\q"),
    ('STR_OK = "\\u12"\n', 1, "\\u needs four hex digits"),
    ('str_ok = "Ok"\n', 1, "is not a string name"),
    ('STR_OK = "Ok"\nSTR_OK = "Okay"\n', 2, "STR_OK already has a text (line 1)"),
    ('  "stray"\n', 1, "needs a `NAME = \"text\"` line above it"),
    ('STR_OK = "\U0001F600"\n', 1, "U+1F600 is outside UCS-2"),
    ('STR_OK = "a\\u0000b"\n', 1, "a NUL character"),
    ('STR_OK = "tab\tinside"\n', 1, "control character U+0009; write it as an escape"),
])
def test_language_file_faults_name_their_line(tmp_path, text, line, reason):
    path = tmp_path / "en-US.txt"
    path.write_text(text, encoding="utf-8")
    messages = errors_of(lambda: strc.parse_language(str(path)))
    assert any(m.startswith(f"{path}:{line}: ") and reason in m for m in messages), messages


@pytest.mark.parametrize("text, line, reason", [
    ("STR_OK 56\nSTR_NO 56\n", 2, "id 56 is already STR_OK (line 1)"),
    ("STR_OK 56\nSTR_OK 57\n", 2, "STR_OK already has id 56 (line 1)"),
    ("STR_OK 0\n", 1, "id 0 is outside 1..65534"),
    ("STR_OK 0xFFFF\n", 1, "id 65535 is outside 1..65534"),
    ("STR_OK fifty\n", 1, "'fifty' is not a number"),
    ("# ids\n\nSTR_OK\n", 3, "expected `NAME ID`"),
])
def test_ids_file_faults_name_their_line(tmp_path, text, line, reason):
    path = tmp_path / "ids.list"
    path.write_text(text, encoding="utf-8")
    messages = errors_of(lambda: strc.parse_ids(str(path)))
    assert any(m.startswith(f"{path}:{line}: ") and reason in m for m in messages), messages


def test_every_fault_of_every_file_is_reported_at_once(strings):
    messages = errors_of(lambda: strings("STR_OK 0\nSTR_NO 2\n", en_US='STR_A "x"\n', fr_FR='STR_B = "\\z"\n'))
    assert len(messages) == 3
    assert [os.path.basename(m.split(":")[0]) for m in messages] == ["ids.list", "en-US.txt", "fr-FR.txt"]


def test_texts_decode_escapes_continuations_and_comments(strings):
    ids, texts = strings(BASE_IDS, en_US=(
        'STR_LANGUAGE_NAME = "English"  # a comment after the text\n'
        'STR_OK = "q\\"b\\\\s\\n\\r\\t\\u00e9\\u001B[1m"\n'
        'STR_COUNT = "%d of "\n'
        '    # a comment inside a continued text\n'
        '\t\t"%s"\n'))
    assert texts["en-US"] == {1: "English", 56: 'q"b\\s\n\r\t\u00e9\x1b[1m', 57: "%d of %s"}


def test_an_id_without_an_en_us_text_fails_the_build(strings):
    messages = errors_of(lambda: strings(BASE_IDS + "STR_HELP 300\n", en_US=BASE_EN))
    assert len(messages) == 1 and "STR_HELP (id 300) has no text" in messages[0]
    assert messages[0].startswith(str(strings.dir / "en-US.txt"))


def test_a_translation_may_leave_strings_out(strings):
    _, texts = strings(BASE_IDS, en_US=BASE_EN, de_DE='STR_LANGUAGE_NAME = "Deutsch"\n')
    assert texts["de-DE"] == {1: "Deutsch"}


@pytest.mark.parametrize("ids, translation, reason", [
    (BASE_IDS, 'STR_LANGUAGE_NAME = "Deutsch"\nSTR_GONE = "x"\n', "fr-FR.txt:2: STR_GONE is not in the ids file"),
    (BASE_IDS, 'STR_OK = "OK"\n', "STR_LANGUAGE_NAME has no text: the package header names it"),
    ("STR_OK 56\n", 'STR_OK = "OK"\n', "the ids file has no STR_LANGUAGE_NAME"),
])
def test_translations_are_checked_against_the_ids(strings, ids, translation, reason):
    messages = errors_of(lambda: strings(ids, en_US=BASE_EN, fr_FR=translation))
    assert any(reason in m for m in messages), messages


@pytest.mark.parametrize("text, expected", [
    ("plain", []),
    ("%s and %d", ["%s", "%d"]),
    ("%02d:%02d %04x %lx %ld %*d %0*X %5c", ["%02d", "%02d", "%04x", "%lx", "%ld", "%*d", "%0*X", "%5c"]),
    ("%g %G %r %a %S %i", ["%g", "%G", "%r", "%a", "%S", "%i"]),
    ("100%% done, %p is text, so is %-5d and %q", []),  # no argument is taken by any of these
    ("ends in %", []),
    ("ends in %0", []),
    ("%%%d", ["%d"]),
])
def test_conversions_follow_the_formatter(text, expected):
    assert strc.conversions(text) == expected


@pytest.mark.parametrize("english, translation, ok", [
    ("%d of %s", "%d de %s", True),
    ("%d of %s", "%s : %d", False),  # same set, other order: the arguments would be swapped
    ("Speed %02d", "Vitesse %2d", False),
    ("Size %lx", "Taille %x", False),  # a 64-bit argument read as 32 bits
    ("Done 100%%", "Fini", True),
    ("Name: %s", "Nom", False),
    ("Name", "Nom: %s", False),
])
def test_translation_conversions_must_match_en_us(strings, english, translation, ok):
    run = lambda: strings(BASE_IDS, en_US=BASE_EN.replace("%d of %s", english),  # noqa: E731
                          fr_FR=f'STR_LANGUAGE_NAME = "Fran\\u00E7ais"\nSTR_COUNT = "{translation}"\n')
    if ok:
        run()
        return
    messages = errors_of(run)
    assert len(messages) == 1 and "fr-FR.txt:2: STR_COUNT: conversions" in messages[0]
    assert "differ from en-US's" in messages[0]


def test_package_list_round_trips_with_skip_blocks(strings):
    ids, texts = strings("STR_LANGUAGE_NAME 1\nSTR_B 2\nSTR_C 300\nSTR_D 301\nSTR_E 600\n",
                         en_US='STR_LANGUAGE_NAME = "English"\nSTR_B = ""\nSTR_C = "c"\nSTR_D = "\\u4E2D"\n'
                               'STR_E = "e\\r\\n"\n',
                         ru_RU='STR_LANGUAGE_NAME = "\\u0420\\u0443\\u0441"\nSTR_C = "\\u0446"\n')
    blob = strc.build_package_list(GUID, ids, texts)
    guid, packages = decode_package_list(blob)
    assert guid == GUID
    assert [(code, name_id, last) for code, name_id, last, _ in packages] == [("en-US", 1, 600), ("ru-RU", 1, 600)]
    assert packages[0][3] == texts["en-US"]
    assert packages[1][3] == {1: "Рус", 300: "ц"}

    single = strc.build_package_list(GUID, ids, {"en-US": texts["en-US"]})
    # 1 and 2, a SKIP2 over 3..299, 300 and 301, a SKIP2 over 302..599, 600.
    assert block_kinds(single) == [0x14, 0x14, 0x21, 0x14, 0x14, 0x21, 0x14, 0x00]
    russian = strc.build_package_list(GUID, ids, {"ru-RU": texts["ru-RU"]})
    # The trailing SKIP2 carries the package to the same last id as en-US.
    assert block_kinds(russian) == [0x14, 0x21, 0x14, 0x21, 0x00]


def test_short_gaps_use_skip1_and_a_gap_of_exactly_255(strings):
    ids, texts = strings("STR_LANGUAGE_NAME 1\nSTR_B 3\nSTR_C 259\nSTR_D 516\n",
                         en_US='STR_LANGUAGE_NAME = "a"\nSTR_B = "b"\nSTR_C = "c"\nSTR_D = "d"\n')
    blob = strc.build_package_list(GUID, ids, texts)
    assert block_kinds(blob) == [0x14, 0x22, 0x14, 0x22, 0x14, 0x21, 0x14, 0x00]
    assert decode_package_list(blob)[1][0][3] == {1: "a", 3: "b", 259: "c", 516: "d"}


def test_driver_strings_compile_in_every_language():
    data = os.path.join(ROOT, "data", "strings")
    ids, texts = strc.compile_strings(os.path.join(data, "ids.list"),
                                      [os.path.join(data, f"{code}.txt") for code in LANGUAGE_ORDER])
    _, packages = decode_package_list(strc.build_package_list(GUID, ids, texts))
    assert [package[0] for package in packages] == LANGUAGE_ORDER
    english = packages[0][3]
    assert (english[ids["STR_OK"][0]], english[ids["STR_CANCEL"][0]]) == ("Ok", "Cancel")
    assert (ids["STR_OK"][0], ids["STR_CANCEL"][0], ids["STR_YES"][0], ids["STR_NO"][0]) == (56, 57, 58, 59)
    assert english[ids["STR_NO_BOOT_OPTION"][0]] == "No option to boot to.\r\n\r\n\r"
    # The version lines are formatted at start with four values: version digits, then the build year.
    title, version = ids["STR_SETUP_TITLE"][0], ids["STR_VERSION"][0]
    assert (title, version) == (3, 4)
    for _, _, _, texts_of_language in packages:
        if version in texts_of_language:
            assert strc.conversions(texts_of_language[version]) == ["%x", "%02x", "%04x", "%04x"]
        if title in texts_of_language:
            assert strc.conversions(texts_of_language[title]) == ["%04x"]


def test_main_writes_outputs_only_when_they_change(strings, tmp_path, capsys):
    ids_path = tmp_path / "ids.list"
    strings(BASE_IDS, en_US=BASE_EN)
    out = tmp_path / "out"
    argv = ["--ids", str(ids_path), "--guid", str(GUID), "--header", str(out / "string_ids.h"),
            "--package", str(out / "strings.hpk"), str(tmp_path / "en-US.txt")]
    assert strc.main(argv) == 0
    header = (out / "string_ids.h").read_text()
    assert "enum StringId : uint16_t {" in header and "  STR_OK = 56,\n" in header
    before = (out / "string_ids.h").stat().st_mtime_ns
    (tmp_path / "en-US.txt").write_text(BASE_EN.replace('"Ok"', '"Okay"'), encoding="utf-8")
    assert strc.main(argv) == 0
    assert (out / "string_ids.h").stat().st_mtime_ns == before, "a text edit leaves the header alone"
    assert "Okay".encode("utf-16-le") in (out / "strings.hpk").read_bytes()

    (tmp_path / "en-US.txt").write_text('STR_OK = "Ok\n', encoding="utf-8")
    package = (out / "strings.hpk").read_bytes()
    assert strc.main(argv) == 1
    assert "en-US.txt:1: unterminated text" in capsys.readouterr().err
    assert (out / "strings.hpk").read_bytes() == package, "a failed build leaves the old outputs"


def test_generated_source_gives_back_the_exact_texts(tmp_path):
    # Octal escapes are followed by digits and hex-looking text, the worst case for C++ literals.
    english = {1: "English", 2: "\r\n9\x1b[1;37m\x1b1", 3: 'q"\\?é中\u00A0', 4: "\t7f"}
    blob = b"\x01\x02"
    (tmp_path / "string_data.cpp").write_text(strc.source_text(blob, english), encoding="utf-8")
    (tmp_path / "main.cpp").write_text(
        '#include <cstdio>\n#include "data/string_data.h"\n'
        "int main() {\n"
        "  for (uint16_t id = 1; id <= 5; ++id) {\n"
        "    const char16_t* text = EnglishString(id);\n"
        '    if (!text) { std::printf("%u none\\n", id); continue; }\n'
        '    std::printf("%u", id);\n'
        '    for (; *text; ++text) std::printf(" %04x", unsigned(*text));\n'
        '    std::printf("\\n");\n'
        "  }\n"
        '  std::printf("size %zu\\n", DriverStringPackageList().size());\n'
        "}\n", encoding="utf-8")
    binary = tmp_path / "probe"
    subprocess.run(["g++", "-std=c++20", "-Wall", "-Werror", "-I", ROOT, str(tmp_path / "string_data.cpp"),
                    str(tmp_path / "main.cpp"), "-o", str(binary)], check=True)
    lines = subprocess.run([str(binary)], check=True, capture_output=True, text=True).stdout.splitlines()
    expected = [f"{i} " + " ".join(f"{ord(c):04x}" for c in english[i]) for i in range(1, 5)]
    assert lines == expected + ["5 none", "size 2"]


def test_block_codes_are_the_ones_the_firmware_reads():
    # The firmware's HII database walks these blocks: a swapped code makes it read a count from the wrong bytes.
    import re
    header = open(os.path.join(ROOT, "include", "uefi", "hii.h"), encoding="utf-8").read()
    for name in ("EFI_HII_SIBT_END", "EFI_HII_SIBT_STRING_UCS2", "EFI_HII_SIBT_SKIP1", "EFI_HII_SIBT_SKIP2"):
        declared = re.search(rf"{name} = (0x[0-9A-Fa-f]+);", header)
        assert declared, name
        assert getattr(strc, name) == int(declared.group(1), 16), name
