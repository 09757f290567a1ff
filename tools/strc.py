#!/usr/bin/python3
r"""String compiler: turns the driver's string files into its HII string package list and a C++ header of ids.

Inputs, all UTF-8 text:

  ids.list        one `NAME ID` line per string (`STR_OK 56`). The ids are fixed numbers that code and other
                  drivers rely on, so they live in a file of their own: every language file then has the same
                  simple form, a translation never carries a number, and a change of ids shows as one diff.
  language files  one per language, named after its code (`en-US.txt`), each line `NAME = "text"`. A line that
                  starts with blanks and a quoted text continues the text of the line above. `#` starts a
                  comment. Escapes: \\ \" \n \r \t and \uXXXX (ESC, the attribute escape, is \u001B).

Rules, each a build error: every id has an en-US text; a translation names only known strings, and its format
conversions (the formatter's `%[0][width|*][l]c` directives) are those of the en-US text, in the same order.
A translation may leave a string out: the HII lookup falls back to en-US at run time.

Outputs: the header (`enum StringId : uint16_t { STR_OK = 56, ... }`), the package list (an
EFI_HII_PACKAGE_LIST_HEADER, one string package per language in the given order, the end package) and, on
request, a C++ source with the package list and the en-US texts as linked data. Files are written only when
their content changes, so an edit of a text rebuilds no code that includes only the header.
"""

import argparse
import os
import re
import struct
import sys
import uuid
from dataclasses import dataclass

REFERENCE_LANGUAGE = "en-US"
# The string package header names its language's display name by id; every language must give it.
LANGUAGE_NAME = "STR_LANGUAGE_NAME"

NAME_PATTERN = re.compile(r"STR_[A-Z0-9_]+")
LANGUAGE_PATTERN = re.compile(r"[A-Za-z]{1,8}(-[A-Za-z0-9]{1,8})*")
# 0 is no string, and 0xFFFF is the "no string" answer of the engine's string helpers.
MIN_ID = 1
MAX_ID = 0xFFFE

# The formatter's conversion characters: each takes one argument.
CONVERSIONS = "sSacgGrdixX"

# HII layouts, as the UEFI specification defines them.
EFI_HII_PACKAGE_STRINGS = 0x04
EFI_HII_PACKAGE_END = 0xDF
EFI_HII_SIBT_END = 0x00
EFI_HII_SIBT_STRING_UCS2 = 0x14
EFI_HII_SIBT_SKIP2 = 0x21  # two-byte count
EFI_HII_SIBT_SKIP1 = 0x22  # one-byte count
PACKAGE_HEADER_SIZE = 4  # UINT32 Length:24, Type:8
PACKAGE_LIST_HEADER_SIZE = 20  # EFI_GUID PackageListGuid, UINT32 PackageLength
LANGUAGE_WINDOW_CHARS = 16
# Header, HdrSize, StringInfoOffset, LanguageWindow[16], LanguageName; the ASCII language follows.
STRING_PACKAGE_FIXED_SIZE = PACKAGE_HEADER_SIZE + 4 + 4 + 2 * LANGUAGE_WINDOW_CHARS + 2
MAX_PACKAGE_LENGTH = (1 << 24) - 1


class StringError(Exception):
    """One or more faults in the string files, each `path:line: message`."""

    def __init__(self, messages):
        self.messages = list(messages)
        super().__init__("\n".join(self.messages))


@dataclass
class Entry:
    name: str
    text: str
    line: int


@dataclass
class Language:
    code: str
    path: str
    entries: dict  # name -> Entry


def _unquote(literal, where):
    """Decodes one quoted text (quotes included); raises ValueError with the reason."""
    out = []
    i = 1
    while i < len(literal) - 1:
        c = literal[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        e = literal[i + 1] if i + 1 < len(literal) - 1 else ""
        simple = {"\\": "\\", '"': '"', "n": "\n", "r": "\r", "t": "\t"}
        if e in simple:
            out.append(simple[e])
            i += 2
        elif e == "u":
            digits = literal[i + 2:i + 6]
            if not re.fullmatch(r"[0-9A-Fa-f]{4}", digits):
                raise ValueError(f"{where}: \\u needs four hex digits")
            out.append(chr(int(digits, 16)))
            i += 6
        else:
            raise ValueError(f"{where}: unknown escape \\{e}")
    return "".join(out)


# A quoted text: no raw quote, backslash pair for each escape.
LITERAL = r'"(?:[^"\\]|\\.)*"'
ENTRY_LINE = re.compile(rf"(?P<name>[^\s=]+)\s*=\s*(?P<text>{LITERAL})\s*(#.*)?")
CONTINUATION_LINE = re.compile(rf"\s+(?P<text>{LITERAL})\s*(#.*)?")
ID_LINE = re.compile(r"(?P<name>\S+)\s+(?P<id>\S+)\s*(#.*)?")


def _check_ucs2(text):
    """The reason why text cannot be a UCS-2 HII string, or None."""
    for c in text:
        code = ord(c)
        if code == 0:
            return "a NUL character would end the string early"
        if code > 0xFFFF or 0xD800 <= code <= 0xDFFF:
            return f"U+{code:04X} is outside UCS-2"
    return None


def _read_lines(path):
    try:
        with open(path, encoding="utf-8-sig") as f:
            # Only a line feed ends a line: texts may hold other line and paragraph separators.
            return [line[:-1] if line.endswith("\r") else line for line in f.read().split("\n")]
    except UnicodeDecodeError as e:
        raise StringError([f"{path}: not UTF-8 ({e.reason} at byte {e.start})"])
    except OSError as e:
        raise StringError([f"{path}: {e.strerror}"])


def _is_blank(line):
    stripped = line.strip()
    return not stripped or stripped.startswith("#")


def parse_ids(path):
    """Reads the ids file: a dict name -> (id, line). Faults raise StringError with every one found."""
    errors = []
    ids = {}
    by_number = {}
    for number, line in enumerate(_read_lines(path), 1):
        if _is_blank(line):
            continue
        where = f"{path}:{number}"
        m = ID_LINE.fullmatch(line.strip())
        if not m:
            errors.append(f"{where}: expected `NAME ID`")
            continue
        name, value = m.group("name"), m.group("id")
        if not NAME_PATTERN.fullmatch(name):
            errors.append(f"{where}: {name!r} is not a string name (STR_ and capitals, digits, _)")
            continue
        try:
            string_id = int(value, 0)
        except ValueError:
            errors.append(f"{where}: {value!r} is not a number")
            continue
        if not MIN_ID <= string_id <= MAX_ID:
            errors.append(f"{where}: id {string_id} is outside {MIN_ID}..{MAX_ID}")
            continue
        if name in ids:
            errors.append(f"{where}: {name} already has id {ids[name][0]} (line {ids[name][1]})")
            continue
        if string_id in by_number:
            other = by_number[string_id]
            errors.append(f"{where}: id {string_id} is already {other} (line {ids[other][1]})")
            continue
        ids[name] = (string_id, number)
        by_number[string_id] = name
    if errors:
        raise StringError(errors)
    return ids


def parse_language(path, code=None):
    """Reads one language file. The language code is the file name without `.txt` unless given."""
    if code is None:
        code = os.path.basename(path)
        if code.endswith(".txt"):
            code = code[:-4]
    errors = []
    if not LANGUAGE_PATTERN.fullmatch(code):
        errors.append(f"{path}: {code!r} is not a language code")
    entries = {}
    current = None
    for number, line in enumerate(_read_lines(path), 1):
        if _is_blank(line):
            continue
        where = f"{path}:{number}"
        m = ENTRY_LINE.fullmatch(line)
        continuation = CONTINUATION_LINE.fullmatch(line) if not m else None
        if not m and not continuation:
            reason = "unterminated text" if line.count('"') % 2 else 'expected `NAME = "text"`'
            errors.append(f"{where}: {reason}")
            current = None
            continue
        literal = (m or continuation).group("text")
        # An unseen character in a text is a trap for the next reader.
        raw_control = next((c for c in literal if ord(c) < 0x20 or ord(c) == 0x7F), None)
        if raw_control is not None:
            errors.append(f"{where}: control character U+{ord(raw_control):04X}; write it as an escape")
            current = None
            continue
        try:
            text = _unquote(literal, where)
        except ValueError as e:
            errors.append(str(e))
            current = None
            continue
        if continuation:
            if current is None:
                errors.append(f"{where}: a continued text needs a `NAME = \"text\"` line above it")
            else:
                current.text += text
            continue
        name = m.group("name")
        current = None
        if not NAME_PATTERN.fullmatch(name):
            errors.append(f"{where}: {name!r} is not a string name (STR_ and capitals, digits, _)")
        elif name in entries:
            errors.append(f"{where}: {name} already has a text (line {entries[name].line})")
        else:
            current = entries[name] = Entry(name, text, number)
    for entry in entries.values():
        reason = _check_ucs2(entry.text)
        if reason:
            errors.append(f"{path}:{entry.line}: {entry.name}: {reason}")
    if errors:
        raise StringError(errors)
    return Language(code, path, entries)


def conversions(text):
    """The format directives of text that take an argument, in order, as written (`%02d`, `%lx`)."""
    found = []
    i = 0
    while i < len(text):
        if text[i] != "%":
            i += 1
            continue
        j = i + 1
        if text[j:j + 1] == "%":
            i = j + 1
            continue
        if text[j:j + 1] == "0":
            j += 1
        if text[j:j + 1] == "*":
            j += 1
        else:
            while text[j:j + 1].isdigit():
                j += 1
        if text[j:j + 1] == "l":
            j += 1
        # Any other character is printed as itself and takes no argument.
        if j < len(text) and text[j] in CONVERSIONS:
            found.append(text[i:j + 1])
        i = j + 1
    return found


def check(ids, languages):
    """Checks the languages against the ids and en-US; returns {code: {id: text}} in language order."""
    errors = []
    codes = [language.code for language in languages]
    for code in sorted(set(c for c in codes if codes.count(c) > 1)):
        errors.append(f"language {code} is given more than once")
    if REFERENCE_LANGUAGE not in codes:
        errors.append(f"no {REFERENCE_LANGUAGE} file: it gives every string its text")
        raise StringError(errors)
    if LANGUAGE_NAME not in ids:
        errors.append(f"the ids file has no {LANGUAGE_NAME}: each package header names it")
    reference = languages[codes.index(REFERENCE_LANGUAGE)]
    for name, (string_id, line) in sorted(ids.items(), key=lambda item: item[1][0]):
        if name not in reference.entries:
            errors.append(f"{reference.path}: {name} (id {string_id}) has no text")
    for language in languages:
        for entry in language.entries.values():
            where = f"{language.path}:{entry.line}"
            if entry.name not in ids:
                errors.append(f"{where}: {entry.name} is not in the ids file")
                continue
            if language is reference:
                continue
            theirs = conversions(entry.text)
            ours = conversions(reference.entries[entry.name].text) if entry.name in reference.entries else []
            if theirs != ours:
                errors.append(f"{where}: {entry.name}: conversions {' '.join(theirs) or 'none'} differ from "
                              f"{REFERENCE_LANGUAGE}'s {' '.join(ours) or 'none'}")
        if language is not reference and LANGUAGE_NAME in ids and LANGUAGE_NAME not in language.entries:
            errors.append(f"{language.path}: {LANGUAGE_NAME} has no text: the package header names it")
    if errors:
        raise StringError(errors)
    return {language.code: {ids[e.name][0]: e.text for e in language.entries.values()} for language in languages}


def _ucs2z(text):
    return text.encode("utf-16-le") + b"\0\0"


def _skip_block(count):
    if count <= 0xFF:
        return struct.pack("<BB", EFI_HII_SIBT_SKIP1, count)
    return struct.pack("<BH", EFI_HII_SIBT_SKIP2, count)


def string_blocks(strings, last_id):
    """String blocks for ids 1..last_id: a UCS-2 block per text, a SKIP block per gap, the END block."""
    blocks = bytearray()
    gap = 0
    for string_id in range(MIN_ID, last_id + 1):
        if string_id not in strings:
            gap += 1
            continue
        if gap:
            blocks += _skip_block(gap)
            gap = 0
        blocks += bytes([EFI_HII_SIBT_STRING_UCS2]) + _ucs2z(strings[string_id])
    if gap:
        blocks += _skip_block(gap)
    blocks.append(EFI_HII_SIBT_END)
    return bytes(blocks)


def string_package(code, strings, last_id, language_name_id):
    """One EFI_HII_STRING_PACKAGE_HDR with its blocks."""
    header_size = STRING_PACKAGE_FIXED_SIZE + len(code) + 1
    blocks = string_blocks(strings, last_id)
    length = header_size + len(blocks)
    if length > MAX_PACKAGE_LENGTH:
        raise StringError([f"{code}: the string package is {length} bytes, over the 24-bit package length"])
    header = struct.pack("<III", length | (EFI_HII_PACKAGE_STRINGS << 24), header_size, header_size)
    header += bytes(2 * LANGUAGE_WINDOW_CHARS) + struct.pack("<H", language_name_id)
    header += code.encode("ascii") + b"\0"
    return header + blocks


def package_list(guid, packages):
    """EFI_HII_PACKAGE_LIST_HEADER, the packages and the end package."""
    end = struct.pack("<I", PACKAGE_HEADER_SIZE | (EFI_HII_PACKAGE_END << 24))
    body = b"".join(packages) + end
    return guid.bytes_le + struct.pack("<I", PACKAGE_LIST_HEADER_SIZE + len(body)) + body


def build_package_list(guid, ids, texts):
    """The whole package list from checked texts ({code: {id: text}})."""
    # Every language covers the same id range, so a string added at run time gets one id in all of them.
    last_id = max(string_id for string_id, _ in ids.values())
    language_name_id = ids[LANGUAGE_NAME][0]
    return package_list(guid, [string_package(code, strings, last_id, language_name_id)
                               for code, strings in texts.items()])


GENERATED_NOTE = "Generated by tools/strc.py from data/strings; edit those files, not this one."


def header_text(ids):
    lines = ["// String ids of the driver's own HII string package.", f"// {GENERATED_NOTE}", "#pragma once",
             "", "#include <stdint.h>", "", "enum StringId : uint16_t {"]
    for name, (string_id, _) in sorted(ids.items(), key=lambda item: item[1][0]):
        lines.append(f"  {name} = {string_id},")
    lines += ["};", ""]
    return "\n".join(lines)


def _cxx_u16_literal(text):
    out = []
    for c in text:
        if c in '"\\':
            out.append("\\" + c)
        elif " " <= c <= "~":
            out.append(c)
        elif c in "\n\r\t":
            out.append({"\n": "\\n", "\r": "\\r", "\t": "\\t"}[c])
        elif ord(c) < 0x20:
            out.append(f"\\{ord(c):03o}")  # always three digits, so a following digit stays text
        else:
            out.append(f"\\u{ord(c):04X}")
    return 'u"' + "".join(out) + '"'


def source_text(blob, english):
    lines = ["// The driver's string package and its en-US texts as linked data.", f"// {GENERATED_NOTE}",
             '#include "data/string_data.h"', "", "namespace {", "",
             f"alignas(8) const uint8_t kPackageList[{len(blob)}] = {{"]
    for offset in range(0, len(blob), 16):
        lines.append("    " + " ".join(f"0x{b:02X}," for b in blob[offset:offset + 16]))
    lines += ["};", "", "struct EnglishText {", "  uint16_t id;", "  const char16_t *text;", "};", "",
              "const EnglishText kEnglish[] = {"]
    for string_id in sorted(english):
        lines.append(f"    {{{string_id}, {_cxx_u16_literal(english[string_id])}}},")
    lines += ["};", "", "}  // namespace", "",
              "std::span<const uint8_t> DriverStringPackageList() { return kPackageList; }", "",
              "const char16_t *EnglishString(uint16_t id) {",
              "  for (const EnglishText &entry : kEnglish) {",
              "    if (entry.id == id) return entry.text;", "  }", "  return nullptr;", "}", ""]
    return "\n".join(lines)


def write_if_changed(path, data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, path)


def compile_strings(ids_path, language_paths):
    """Parses and checks everything; returns (ids, texts). Gathers the faults of all files before raising."""
    errors = []
    ids = None
    languages = []
    try:
        ids = parse_ids(ids_path)
    except StringError as e:
        errors += e.messages
    for path in language_paths:
        try:
            languages.append(parse_language(path))
        except StringError as e:
            errors += e.messages
    if errors:
        raise StringError(errors)
    return ids, check(ids, languages)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ids", required=True, help="the ids file")
    parser.add_argument("--guid", required=True, type=uuid.UUID, help="the package list GUID")
    parser.add_argument("--header", required=True, help="generated C++ header of string ids")
    parser.add_argument("--package", required=True, help="generated HII package list")
    parser.add_argument("--source", help="generated C++ source with the package list and the en-US texts")
    parser.add_argument("languages", nargs="+", help="language files, in package order")
    args = parser.parse_args(argv)
    try:
        ids, texts = compile_strings(args.ids, args.languages)
        blob = build_package_list(args.guid, ids, texts)
    except StringError as e:
        for message in e.messages:
            print(f"strc: {message}", file=sys.stderr)
        return 1
    write_if_changed(args.header, header_text(ids))
    write_if_changed(args.package, blob)
    if args.source:
        write_if_changed(args.source, source_text(blob, texts[REFERENCE_LANGUAGE]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
