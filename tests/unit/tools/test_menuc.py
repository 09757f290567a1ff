"""Tests of the menu compiler: the exact IFR bytes of each statement kind, its checks, and its string files."""

import json
import os
import struct
import sys
import uuid

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import menuc  # noqa: E402
import strc  # noqa: E402

FORMSET = "7B59104A-C00D-4158-87FF-F04D6396A915"
STORE = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"


def menu(body, store="store S " + STORE + " id 1 size 16"):
    return f'formset {FORMSET} "T" "H"\n{store}\nform 1 "F"\n{body}\nend\nend\n'


def opcodes(package):
    """The opcodes of a compiled package as (op, scope, body) by the UEFI layout, checking the header."""
    (word,) = struct.unpack_from("<I", package)
    assert word & 0xFFFFFF == len(package) and word >> 24 == 2
    out, at = [], 4
    while at < len(package):
        op, length = package[at], package[at + 1] & 0x7F
        assert length >= 2
        out.append((op, bool(package[at + 1] & 0x80), package[at + 2:at + length]))
        at += length
    assert at == len(package)
    return out


def form_body(source):
    """The opcodes between the FORM opcode and its END, with the compiler's string ids."""
    compiler = menuc.Compiler()
    ops = opcodes(compiler.compile(source))
    start = next(i for i, o in enumerate(ops) if o[0] == menuc.FORM_OP)
    return ops[start + 1:-2], compiler


def selector_ops(offset):
    numeric = b"\x00\x00\x00\x00\x00\x10\x01\x00" + struct.pack("<H", offset) + b"\x00\x01" + \
        struct.pack("<HHH", 0, 0xFFFF, 0)
    return [(0x0A, True, b""), (0x46, False, b""), (0x07, True, numeric), (0x29, False, b""), (0x29, False, b"")]


SELECTOR_OPS = selector_ops(4)
SELECTOR_OPS_AT_0 = selector_ops(0)

# String ids: 1 language name, 2 "T", 3 "H", 4 "F" (the form title), then the body's texts in order.
OPCODE_CASES = [
    ("subtitle", 'subtitle "A"', [(0x02, False, b"\x05\x00\x00\x00\x00")]),
    ("text with value and help", 'text "A" "B" help "C"', [(0x03, False, b"\x05\x00\x06\x00\x07\x00")]),
    ("checkbox default 1, reset", 'checkbox S:3 X "A" help "B" default 1 reset',
     [(0x06, False, b"\x05\x00\x06\x00\x00\x10\x01\x00\x03\x00\x10\x03")]),
    ("checkbox default 0 states it by DEFAULT opcodes", 'checkbox S:3 X "A" default 0',
     [(0x06, True, b"\x05\x00\x00\x00\x00\x10\x01\x00\x03\x00\x00\x00"),
      (0x5B, False, b"\x00\x00\x04\x00"), (0x5B, False, b"\x20\x00\x04\x00"), (0x29, False, b"")]),
    ("checkbox without a default", 'checkbox S:3 X "A"',
     [(0x06, False, b"\x05\x00\x00\x00\x00\x10\x01\x00\x03\x00\x00\x00")]),
    ("numeric 2 bytes, hex, defaults", 'numeric S:2 X "A" size 2 min 1 max 500 step 5 hex default 7 mfg 9',
     [(0x07, True, b"\x05\x00\x00\x00\x00\x10\x01\x00\x02\x00\x00\x21" + struct.pack("<HHH", 1, 500, 5)),
      (0x5B, False, b"\x00\x00\x01\x07\x00"), (0x5B, False, b"\x20\x00\x01\x09\x00"), (0x29, False, b"")]),
    ("one-of with default and manufacturing flags", 'oneof S:0 X "A" default 1 mfg 2 callback\noption "B" 1\n'
     'option "C" 2\nend',
     [(0x05, True, b"\x05\x00\x00\x00\x00\x10\x01\x00\x00\x00\x04\x00\x00\x00\x00"),
      (0x09, False, b"\x06\x00\x10\x00\x01"), (0x09, False, b"\x07\x00\x20\x00\x02"), (0x29, False, b"")]),
    ("ordered list of 4 one-byte entries", 'orderedlist S:4 X "A" containers 4\noption "B" 1\nend',
     [(0x23, True, b"\x05\x00\x00\x00\x00\x10\x01\x00\x04\x00\x00\x04\x00"),
      (0x09, False, b"\x06\x00\x00\x00\x01"), (0x29, False, b"")]),
    ("string of 4 characters", 'string S:8 X "A" min 1 max 4',
     [(0x1C, False, b"\x05\x00\x00\x00\x00\x10\x01\x00\x08\x00\x00\x01\x04\x00")]),
    ("password of 4 characters", 'password S:8 X "A" min 2 max 4',
     [(0x08, False, b"\x05\x00\x00\x00\x00\x10\x01\x00\x08\x00\x00\x02\x00\x04\x00")]),
    ("date keeps the clock, no store", 'date X "A"',
     [(0x1A, False, b"\x05\x00\x00\x00\x00\x10\x00\x00\x00\x00\x00\x10")]),
    ("action is interactive", 'action X "A" qid 0x27',
     [(0x0C, False, b"\x05\x00\x00\x00\x27\x00\x00\x00\x00\x00\x04\x00\x00")]),
    ("goto names its form", 'goto 1 "A"', [(0x0F, False, b"\x05\x00\x00\x00\x00\x10\x00\x00\x00\x00\x00\x01\x00")]),
    ("suppressif with != and and", 'checkbox S:0 X "A"\nsuppressif X != 3 and true\nsubtitle "B"\nend',
     [(0x06, False, b"\x05\x00\x00\x00\x00\x10\x01\x00\x00\x00\x00\x00"), (0x0A, True, b""),
      (0x12, False, b"\x00\x10\x03\x00"), (0x17, False, b""), (0x46, False, b""), (0x15, False, b""),
      (0x02, False, b"\x06\x00\x00\x00\x00"), (0x29, False, b"")]),
    ("refresh in a question's scope", 'numeric S:0 X "A" min 0 max 9 refresh 2',
     [(0x07, True, b"\x05\x00\x00\x00\x00\x10\x01\x00\x00\x00\x00\x00\x00\x09\x01"), (0x1D, False, b"\x02"),
      (0x29, False, b"")]),
] + [
    # Special questions: the selector is a hidden 16-bit numeric; every special question sits in a SUPPRESS_IF
    # whose EQ_ID_VAL names the selector, with 0xFFFF for one row per position.
    ("selector: hidden, no prompt, no default", 'selector S:4 Q', SELECTOR_OPS),
    ("command: a row of its own form under its selector's value", 'selector S:0 Q\ncommand Q 3 "A" help "B"',
     SELECTOR_OPS_AT_0 + [(0x0A, True, b""), (0x12, False, b"\x00\x10\x03\x00"),
                          (0x0F, False, b"\x05\x00\x06\x00\x01\x10\x00\x00\x00\x00\x00\x01\x00"),
                          (0x29, False, b"")]),
    ("template: one 16-bit option, no default, per position", 'selector S:0 Q\nforeach Q\ntemplate S:2 P "A %d" "B"\nend',
     SELECTOR_OPS_AT_0 + [(0x0A, True, b""), (0x12, False, b"\x00\x10\xff\xff"),
                          (0x05, True, b"\x05\x00\x00\x00\x01\x10\x01\x00\x02\x00\x00\x01" + bytes(6)),
                          (0x09, False, b"\x06\x00\x00\x01\x00\x00"), (0x29, False, b""), (0x29, False, b"")]),
    ("entry: a row per position", 'selector S:0 Q\nforeach Q\nentry "A"\nend',
     SELECTOR_OPS_AT_0 + [(0x0A, True, b""), (0x12, False, b"\x00\x10\xff\xff"),
                          (0x0F, False, b"\x05\x00\x00\x00\x01\x10\x00\x00\x00\x00\x00\x01\x00"),
                          (0x29, False, b"")]),
]


@pytest.mark.parametrize("body,expected", [(c[1], c[2]) for c in OPCODE_CASES], ids=[c[0] for c in OPCODE_CASES])
def test_each_statement_compiles_to_its_exact_opcodes(body, expected):
    ops, _ = form_body(menu(body))
    assert ops == expected


def test_formset_head_class_opcodes_and_stores():
    source = (f'formset {FORMSET} "T" "H"\nclassguid 93039971-8545-4B04-B45E-32EB8326040E\nclass 1\nsubclass 0\n'
              f'store S {STORE} id 1 size 451\nstore B {STORE} id 2 size 4 buffer\ndefaultstore 0 "D"\n'
              'form 1 "F"\nend\nend\n')
    ops = opcodes(menuc.Compiler().compile(source))
    op, scope, body = ops[0]
    assert (op, scope, len(body)) == (0x0E, True, 16 + 4 + 1 + 16)
    assert body[:16] == uuid.UUID(FORMSET).bytes_le and body[20] == 1
    assert body[21:] == uuid.UUID("93039971-8545-4B04-B45E-32EB8326040E").bytes_le
    extension = uuid.UUID("0F0B1735-87A0-4193-B266-538C38AF48CE").bytes_le
    assert ops[1] == (0x5F, False, extension + b"\x03\x01\x00")
    assert ops[2] == (0x5F, False, extension + b"\x04\x00\x00")
    assert ops[3] == (0x26, False, b"\x01\x00" + uuid.UUID(STORE).bytes_le + struct.pack("<IH", 7, 451) + b"S\0")
    assert ops[4] == (0x24, False, uuid.UUID(STORE).bytes_le + struct.pack("<HH", 2, 4) + b"B\0")
    assert ops[-1] == (0x29, False, b"")


ERROR_CASES = [
    ("bytes behind the store", 'numeric S:15 X "A" size 2 min 0 max 1', "outside S"),
    ("partial overlap", 'numeric S:0 X "A" size 2 min 0 max 1\ncheckbox S:1 Y "B"', "overlaps X"),
    ("symbol twice", 'checkbox S:0 X "A"\ncheckbox S:1 X "B"', "defined twice"),
    ("default outside the range", 'numeric S:0 X "A" min 1 max 5 default 9', "outside 1..5"),
    ("default none of the options", 'oneof S:0 X "A" default 3\noption "B" 1\nend', "none of X's options"),
    ("option value too wide", 'oneof S:0 X "A"\noption "B" 256\nend', "does not fit 1 bytes"),
    ("condition on an unknown question", 'suppressif Y == 1\nsubtitle "A"\nend', "no question 'Y'"),
    ("goto to a missing form", 'goto 9 "A"', "no such form"),
    ("block without end", 'oneof S:0 X "A"\noption "B" 1', "has no end"),
    ("fixed id holding two texts", 'subtitle 7"A"\nsubtitle 7"B"', "already holds 'A'"),
    ("question id taken", 'checkbox S:0 X "A" qid 5\ncheckbox S:1 Y "B" qid 5', "taken"),
    ("unknown statement", 'slider S:0 X "A"', "unknown statement"),
    ("access level inside a condition", 'suppressif false\ncheckbox S:0 X "A" user gray\nend', "inside a condition"),
    ("unknown access level", 'checkbox S:0 X "A" user admin', "gray or hidden"),
    ("template outside a foreach", 'template S:0 P "A" "B"', "directly inside a foreach"),
    ("special question inside another condition",
     'selector S:0 Q\ncheckbox S:2 X "A"\nsuppressif X == 1\nforeach Q\nentry "A"\nend\nend', "outermost"),
    ("command on a question that is no selector", 'checkbox S:0 X "A"\ncommand X 1 "A"', "'X' is no selector"),
    ("command with the per-position value", 'selector S:0 Q\ncommand Q 0xFFFF "A"', "a command's value"),
    ("foreach of two rows", 'selector S:0 Q\nforeach Q\nentry "A"\nentry "B"\nend', "one template, entry or goto"),
    ("run-time value without a text", 'text "A" value V', "needs a value text"),
    ("run-time value with a fixed id", 'text "A" 9"B" value V', "takes no fixed string id"),
    ("run-time value named twice", 'text "A" "B" value V\ntext "C" "D" value V', "defined twice"),
    ("run-time value named like a question", 'checkbox S:0 V "A"\ntext "B" "C" value V', "defined twice"),
    ("question named like a run-time value", 'text "B" "C" value V\ncheckbox S:0 V "A"', "defined twice"),
]


@pytest.mark.parametrize("body,message", [(c[1], c[2]) for c in ERROR_CASES], ids=[c[0] for c in ERROR_CASES])
def test_faults_are_refused_with_their_place(body, message):
    with pytest.raises(menuc.MenuError) as e:
        menuc.Compiler().compile(menu(body), "m.menu")
    assert message in str(e.value) and "m.menu:" in str(e.value)


def test_fixed_ids_stay_equal_texts_share_and_the_string_compiler_takes_the_files(tmp_path):
    compiler = menuc.Compiler()
    ops = opcodes(compiler.compile(menu('subtitle 1971"Fixed"\nsubtitle "Same"\nsubtitle "Same"\n'
                                        'checkbox S:0 X "Ask \\"me\\"" help "Same"')))
    subtitles = [struct.unpack_from("<H", body)[0] for op, _, body in ops if op == 0x02]
    assert subtitles[0] == 1971 and subtitles[1] == subtitles[2]
    checkbox = next(body for op, _, body in ops if op == 0x06)
    assert struct.unpack_from("<H", checkbox, 2)[0] == subtitles[1]
    ids, english = compiler.string_files()
    (tmp_path / "ids.list").write_text(ids)
    (tmp_path / "en-US.txt").write_text(english)
    parsed = strc.parse_ids(str(tmp_path / "ids.list"))
    assert parsed["STR_LANGUAGE_NAME"][0] == 1
    by_id = {value[0]: name for name, value in parsed.items()}
    assert by_id[1971] and "STR_X_PROMPT" in parsed
    assert 'STR_X_PROMPT = "Ask \\"me\\""' in english


def names_of(body):
    """{English text: string name} of a compiled menu."""
    compiler = menuc.Compiler()
    compiler.compile(menu(body))
    return {compiler.strings.by_id[sid]: name for sid, name in compiler.names.items()}


def test_string_names_come_from_the_text_or_its_one_symbol_never_from_the_place():
    body = ('subtitle "Power"\ntext "Model" "Detected at boot"\ncheckbox S:0 X "Fan Stop" help "Stops it."\n'
            'oneof S:1 Y "Mode" default 0\noption "Disabled" 0\noption "Slow" 1\nend\n'
            'oneof S:2 Z "Other"\noption "Disabled" 0\nend')
    before = names_of(body)
    assert before["Fan Stop"] == "STR_X_PROMPT" and before["Stops it."] == "STR_X_HELP"
    assert before["Slow"] == "STR_Y_OPTION2" and before["F"] == "STR_FORM_1"
    # A text several places share is one string, named for itself rather than for the first of them.
    assert before["Disabled"].startswith("STR_T_DISABLED_")
    assert before["Detected at boot"].startswith("STR_T_DETECTED_AT_BOOT_")
    # Statements added in front, one of them a further user of a shared text, rename nothing else.
    after = names_of('subtitle "New"\ncheckbox S:3 W "Early"\noneof S:4 V "V"\noption "Disabled" 0\nend\n' + body)
    assert {text: after[text] for text in before} == before
    # Texts that start alike stay apart, and a changed text takes a new name, so its old translations no longer apply.
    assert menuc.text_name("Slot A1") != menuc.text_name("Slot A2")
    assert menuc.text_name("Read at boot") != menuc.text_name("Read at boot.")


def test_a_run_time_value_has_a_string_of_its_own_named_for_its_symbol_in_the_header():
    compiler = menuc.Compiler()
    ops = opcodes(compiler.compile(menu('text "Cores" "Unknown" value Cores\ntext "Cache" "Unknown" value Cache\n'
                                        'text "Bus" "Unknown"\nsubtitle "Unknown"')))
    values = [struct.unpack_from("<HHH", body)[2] for op, _, body in ops if op == 0x03]
    subtitle = next(struct.unpack_from("<H", body)[0] for op, _, body in ops if op == 0x02)
    # The driver sets the first two at run time, so neither may share its id with another row or an equal text.
    assert len(set(values[:2])) == 2 and subtitle not in values[:2]
    assert values[2] == subtitle
    assert compiler.names[values[0]] == "STR_CORES_VALUE" and compiler.names[values[1]] == "STR_CACHE_VALUE"
    header = compiler.header_text("board_menu")
    assert f"inline constexpr uint16_t kStrCores = {values[0]};" in header
    assert f"inline constexpr uint16_t kStrCache = {values[1]};" in header
    ids, english = compiler.string_files()
    assert 'STR_CORES_VALUE = "Unknown"' in english and 'STR_CACHE_VALUE = "Unknown"' in english


def test_two_gotos_to_one_form_with_different_prompts_are_each_named_for_their_text():
    names = names_of('goto 1 "Here"\ngoto 1 "There"')
    assert names["Here"].startswith("STR_T_HERE_") and names["There"].startswith("STR_T_THERE_")


def test_access_levels_are_listed_by_question_id_for_the_setup_data_builder():
    compiler = menuc.Compiler()
    compiler.compile(menu('checkbox S:0 X "A" user hidden qid 0x2001\ncheckbox S:1 Y "B"\n'
                          'numeric S:2 Z "C" min 0 max 9 user gray qid 0x2000\ndate D "E" user gray qid 0x1FFF'))
    lines = [line for line in compiler.access_text().splitlines() if not line.startswith("#")]
    assert lines == ["8191 2", "8192 2", "8193 3"]


def test_an_engine_store_is_neither_seeded_nor_given_defaults(tmp_path):
    source = tmp_path / "m.menu"
    source.write_text(menu('checkbox S:0 X "A" default 1\nselector E:0 Q',
                           f"store S {STORE} id 1 size 16\nstore E {STORE} id 2 size 2 engine"))
    defaults, linked = tmp_path / "d.json", tmp_path / "m.cpp"
    assert menuc.main([str(source), "--defaults", str(defaults), "--source", str(linked)]) == 0
    assert [store["name"] for store in json.loads(defaults.read_text())] == ["S"]
    assert 'u"S"' in linked.read_text() and 'u"E"' not in linked.read_text()
    with pytest.raises(menuc.MenuError, match="engine store"):
        menuc.Compiler().compile(menu("", f"store E {STORE} id 2 size 2 engine bytes 01"))
