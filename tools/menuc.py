#!/usr/bin/python3
r"""Menu compiler: turns the board's menu description into its IFR forms package, its strings and a C++ header.

The description is a line-oriented text; `#` starts a comment, blocks end with `end`. A text is written in
double quotes with the string compiler's escapes; `1971"DRAM Voltage"` gives the text the fixed string id 1971
(ids other drivers rely on), a plain quoted text gets the lowest free id, and equal texts share one id.

    formset GUID "Title" "Help"             opens the formset (one per file); closed by `end`
      classguid GUID                        a class GUID of the FORM_SET opcode (up to three)
      class N / subclass N                  the class and subclass GUID opcodes
      store NAME GUID id N size N [attributes N] [buffer] [engine] [bytes HEX]
                                            a variable store: a plain UEFI variable unless `buffer` (routed);
                                            `bytes` gives the defaults of its first bytes (questions' own
                                            defaults are laid over them); `engine`: a variable the engine or
                                            the platform keeps (a boot order, a count, a selector), which the
                                            menu never creates and gives no defaults
      defaultstore N "Name"                 a default store (0 standard, 0x20 manufacturing)
      form ID "Title" ... end               a form
        subtitle "Text"
        text "Prompt" ["Value"] [help "Help"] [value SYMBOL]
                                            `value`: the driver sets the value text at run time (a reading of
                                            the board), so it gets a string id of its own, STR_<SYMBOL>_VALUE,
                                            shared with no equal text; the header names it kStr<SYMBOL>
        goto FORMID "Prompt" [help "Help"] [qid N]
        checkbox STORE:OFFSET SYMBOL "Prompt" [help "Help"] [default 0|1] [mfg 0|1] [FLAG...]
        numeric STORE:OFFSET SYMBOL "Prompt" size 1|2|4|8 min N max N [step N] [hex] [default N] [mfg N]
        oneof STORE:OFFSET SYMBOL "Prompt" size N [default N] [mfg N] [FLAG...] ... end
          option "Text" VALUE
        orderedlist STORE:OFFSET SYMBOL "Prompt" size N containers N ... end   (options as for oneof)
        string STORE:OFFSET SYMBOL "Prompt" min N max N
        password STORE:OFFSET SYMBOL "Prompt" min N max N
        date SYMBOL "Prompt" / time SYMBOL "Prompt"   the clock: no store, no default
        action SYMBOL "Prompt" [help "Help"] [qid N]
        suppressif COND ... end / grayoutif COND ... end / disableif COND ... end
      FLAG: reset (reset required), callback (interactive), readonly, qid N, refresh N (seconds),
            user gray|hidden (grayed out or hidden under a user login; not inside a condition, which decides
            there)
      COND: `true`, `false`, `SYMBOL == N`, `SYMBOL != N`, joined left to right by `and` / `or`

Special questions are commands and lists that the engine completes at run time. What such a question does comes
from the GUID of the store its selector lives in: the engine's special-control list names each of these GUIDs.

        selector STORE:OFFSET SYMBOL        a hidden 16-bit selector (no prompt, no default, always
                                            suppressed); every selector goes on the root form
        command SELECTOR VALUE "Prompt" [help "Help"] [qid N]
                                            a command row: the selector's store tells the kind of command,
                                            VALUE which one (an action id, say)
        foreach SELECTOR ... end            one row per position, counted by the selector's store; at form
                                            level only, never inside another condition
          template STORE:OFFSET SYMBOL "Prompt" "Option" [help "Help"] [qid N]
                                            a 16-bit one-of with the one option "Option" and no default; each
                                            position gets its own options, and one number conversion in the
                                            prompt (%d) counts the positions from 1
          entry "Prompt" [help "Help"] [qid N]
                                            a row that the engine names for its position (a boot device, say)
          goto FORMID "Prompt" [help "Help"] a row per position that opens the form for that position

Questions take ids in order from 0x1000 unless given `qid`. A question's bytes must lie inside its store;
two questions may share bytes only with the same offset and width (alternatives under conditions).

Outputs: --package (the forms package: header and IFR), --strings DIR (ids.list and en-US.txt for the
string compiler; translations keep their own files, keyed by string name: a text used in one place with a
symbol is named for it, STR_<SYMBOL>_PROMPT / _HELP / _OPTIONn or STR_FORM_<ID>, every other text for itself,
STR_T_<FIRST_WORDS>_<HASH>, so that no name depends on the place of its text), --header (form ids, store ids, question ids and
offsets), --defaults (the plain stores with their standard and manufacturing defaults, as JSON for the NVAR
writer), --source (the package and the stores with their standard defaults as linked data), --access (the access
levels, one "QUESTION-ID LEVEL" line each, for the setup-data builder).
`menuc.py embed FILE SYMBOL OUT` writes any build file as linked data.
"""

import argparse
import hashlib
import json
import os
import re
import struct
import sys
import uuid

# IFR opcodes.
FORM_OP = 0x01
SUBTITLE_OP = 0x02
TEXT_OP = 0x03
ONE_OF_OP = 0x05
CHECKBOX_OP = 0x06
NUMERIC_OP = 0x07
PASSWORD_OP = 0x08
ONE_OF_OPTION_OP = 0x09
SUPPRESS_IF_OP = 0x0A
ACTION_OP = 0x0C
FORM_SET_OP = 0x0E
REF_OP = 0x0F
EQ_ID_VAL_OP = 0x12
AND_OP = 0x15
OR_OP = 0x16
NOT_OP = 0x17
GRAY_OUT_IF_OP = 0x19
DATE_OP = 0x1A
TIME_OP = 0x1B
STRING_OP = 0x1C
REFRESH_OP = 0x1D
DISABLE_IF_OP = 0x1E
ORDERED_LIST_OP = 0x23
VARSTORE_OP = 0x24
VARSTORE_EFI_OP = 0x26
END_OP = 0x29
TRUE_OP = 0x46
FALSE_OP = 0x47
DEFAULT_OP = 0x5B
DEFAULTSTORE_OP = 0x5C
GUID_OP = 0x5F

FORMS_PACKAGE_TYPE = 0x02
# The GUID opcodes that carry a formset's class (code 3) and subclass (code 4).
EXTENSION_GUID = uuid.UUID("0F0B1735-87A0-4193-B266-538C38AF48CE")
CLASS_CODE = 3
SUBCLASS_CODE = 4

# Question flags.
FLAG_READ_ONLY = 0x01
FLAG_CALLBACK = 0x04
FLAG_RESET_REQUIRED = 0x10
# Option and checkbox default flags.
OPTION_DEFAULT = 0x10
OPTION_DEFAULT_MFG = 0x20
CHECKBOX_DEFAULT = 0x01
CHECKBOX_DEFAULT_MFG = 0x02
NUMERIC_DISPLAY_HEX = 0x20
# The clock questions keep their value in the real-time clock, not in a store.
DATE_TIME_STORAGE_TIME = 0x10
DEFAULT_STANDARD = 0x0000
# The engine takes the manufacturing default from DefaultId 0x0020 (and the options' and checkbox's MFG flags);
# DefaultId 1 only joins a question's list of defaults.
DEFAULT_MANUFACTURING = 0x0020
BOOLEAN_TYPE = 4
# IFR value types by width: NUM_SIZE_8/16/32/64.
VALUE_TYPE = {1: 0, 2: 1, 4: 2, 8: 3}
NUMERIC_SIZE_FLAG = {1: 0, 2: 1, 4: 2, 8: 3}
# Access levels under a user login, as the setup data's control flags hold them.
ACCESS_LEVELS = {"gray": 2, "hidden": 3}

FIRST_QUESTION_ID = 0x1000
# Special questions: a selector is a 16-bit number, and a condition comparing it with EACH_POSITION makes the
# engine repeat the question once per position.
SELECTOR_WIDTH = 2
EACH_POSITION = 0xFFFF
LANGUAGE_NAME = "STR_LANGUAGE_NAME"
LANGUAGE_NAME_ID = 1
MAX_OPCODE = 0x7F  # the length field of an opcode header has 7 bits
MAX_STRING_ID = 0xFFFE

TOKEN = re.compile(r'\s*(?:(?P<id>\d+)?"(?P<text>(?:[^"\\]|\\.)*)"|(?P<word>[^\s"#]+)|(?P<comment>#.*))')


class MenuError(Exception):
    pass


class Text:
    """A quoted text with its fixed string id, or None."""

    def __init__(self, text, fixed):
        self.text = text
        self.fixed = fixed
        self.own = False  # set at run time by the driver: shares its id with no equal text

    def __repr__(self):
        return f"Text({self.text!r}, {self.fixed})"


def unescape(literal, where):
    out = []
    i = 0
    while i < len(literal):
        c = literal[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        e = literal[i + 1]
        simple = {"\\": "\\", '"': '"', "n": "\n", "r": "\r", "t": "\t"}
        if e in simple:
            out.append(simple[e])
            i += 2
        elif e == "u" and re.fullmatch(r"[0-9A-Fa-f]{4}", literal[i + 2:i + 6]):
            out.append(chr(int(literal[i + 2:i + 6], 16)))
            i += 6
        else:
            raise MenuError(f"{where}: unknown escape \\{e}")
    return "".join(out)


def tokenize(line, where):
    tokens = []
    at = 0
    while at < len(line):
        if not line[at:].strip():
            break
        m = TOKEN.match(line, at)
        if not m or m.end() == at:
            raise MenuError(f"{where}: cannot read {line[at:].strip()!r}")
        at = m.end()
        if m.group("comment") is not None:
            break
        if m.group("text") is not None:
            fixed = int(m.group("id")) if m.group("id") else None
            if fixed is not None and not 1 <= fixed <= MAX_STRING_ID:
                raise MenuError(f"{where}: string id {fixed} is outside 1..{MAX_STRING_ID}")
            tokens.append(Text(unescape(m.group("text"), where), fixed))
        else:
            tokens.append(m.group("word"))
    return tokens


def number(token, where):
    try:
        return int(token, 0)
    except (TypeError, ValueError):
        raise MenuError(f"{where}: {token!r} is not a number")


def guid_bytes(token, where):
    try:
        return uuid.UUID(token).bytes_le
    except ValueError:
        raise MenuError(f"{where}: {token!r} is not a GUID")


def opcode(op, body, scope=False):
    length = 2 + len(body)
    if length > MAX_OPCODE:
        raise MenuError(f"opcode 0x{op:02X} of {length} bytes does not fit its 7-bit length")
    return bytes([op, length | (0x80 if scope else 0)]) + bytes(body)


def end():
    return opcode(END_OP, b"")


class Store:
    def __init__(self, name, guid, store_id, size, attributes, buffer):
        self.name, self.guid, self.id, self.size = name, guid, store_id, size
        self.attributes, self.buffer = attributes, buffer
        self.engine = False  # kept by the engine or the platform: never seeded, no defaults
        self.spans = {}  # offset -> (width, symbol)
        self.defaults = bytearray(size)  # the standard defaults; zero where no question gives one
        self.manufacturing = bytearray(size)


class Strings:
    """The string table: fixed ids as given, the rest packed into the free ids from 1."""

    def __init__(self):
        self.by_id = {LANGUAGE_NAME_ID: "English"}
        self.names = {LANGUAGE_NAME_ID: LANGUAGE_NAME}
        self.pending = []  # (Text, name, patch position list)

    def fixed(self, text, where):
        if text.fixed in self.by_id and self.by_id[text.fixed] != text.text:
            raise MenuError(f"{where}: string id {text.fixed} already holds {self.by_id[text.fixed]!r}")
        self.by_id[text.fixed] = text.text
        return text.fixed

    def resolve(self):
        """Gives every pending text its id; returns {Text: id} by identity."""
        by_text = {t: i for i, t in sorted(self.by_id.items(), reverse=True)}
        next_id = 1
        result = {}
        for text in self.pending:
            if text.text in by_text and not text.own:
                result[id(text)] = by_text[text.text]
                continue
            while next_id in self.by_id:
                next_id += 1
            if next_id > MAX_STRING_ID:
                raise MenuError("the menu has more texts than string ids")
            self.by_id[next_id] = text.text
            if not text.own:
                by_text[text.text] = next_id
            result[id(text)] = next_id
        return result


class Compiler:
    def __init__(self):
        self.strings = Strings()
        self.stores = {}
        self.symbols = {}  # symbol -> (question id, store, offset, width)
        self.forms = []  # (form id, symbol-free title)
        self.used_qids = set()
        self.next_qid = FIRST_QUESTION_ID
        self.out = []  # items: bytes, or (Text, opcode bytes with placeholders) resolved later
        self.formset = None
        self.conditions = []  # pending condition tokens, resolved after all symbols are known
        self.text_names = {}
        self.selectors = set()
        self.selector_uses = []  # (symbol, where) of every special question's condition
        self.conditions_open = 0
        self.current_form = 0
        self.access = {}  # question id -> access level under a user login
        self.values = {}  # symbol -> the Text of a value the driver sets at run time
        self.ids = {}  # id(Text) -> string id, once linked

    # --- strings: placeholders patched once every id is known -------------------------------------
    def sid(self, text, where, name=None):
        if text is None:
            return 0
        if not isinstance(text, Text):
            raise MenuError(f"{where}: expected a quoted text, found {text!r}")
        if text.fixed is not None:
            self.strings.fixed(text, where)
        else:
            self.strings.pending.append(text)
        if name:
            self.text_names.setdefault(id(text), name)
        return text

    def emit(self, op, parts, scope=False):
        """An opcode whose body mixes bytes and Text placeholders (two bytes each)."""
        self.out.append((op, parts, scope))

    def question_id(self, options, where):
        if "qid" in options:
            qid = number(options["qid"], where)
        else:
            while self.next_qid in self.used_qids:
                self.next_qid += 1
            qid = self.next_qid
        if qid in self.used_qids or not 1 <= qid <= 0xFFFF:
            raise MenuError(f"{where}: question id {qid} is taken or out of range")
        self.used_qids.add(qid)
        return qid

    def storage(self, token, width, symbol, where):
        if ":" not in token:
            raise MenuError(f"{where}: expected STORE:OFFSET, found {token!r}")
        name, offset = token.split(":", 1)
        store = self.stores.get(name)
        if store is None:
            raise MenuError(f"{where}: no store {name!r}")
        offset = number(offset, where)
        if offset < 0 or offset + width > store.size:
            raise MenuError(f"{where}: bytes {offset}..{offset + width - 1} lie outside {name} ({store.size} bytes)")
        for start, (w, other) in store.spans.items():
            if start < offset + width and offset < start + w and (start, w) != (offset, width):
                raise MenuError(f"{where}: {symbol} overlaps {other} in {name}")
        store.spans.setdefault(offset, (width, symbol))
        return store, offset

    def define(self, symbol, qid, store, offset, width, where):
        if not re.fullmatch(r"[A-Za-z][A-Za-z0-9_]*", symbol):
            raise MenuError(f"{where}: {symbol!r} is not a symbol")
        if symbol in self.symbols or symbol in self.values:
            raise MenuError(f"{where}: {symbol} is defined twice")
        self.symbols[symbol] = (qid, store, offset, width)

    @staticmethod
    def options(tokens, where, flags=(), valued=()):
        """Keyword options behind the fixed fields: {name: value or True}."""
        result = {}
        i = 0
        while i < len(tokens):
            t = tokens[i]
            if t in flags:
                result[t] = True
                i += 1
            elif t in valued:
                if i + 1 >= len(tokens):
                    raise MenuError(f"{where}: {t} needs a value")
                result[t] = tokens[i + 1]
                i += 2
            else:
                raise MenuError(f"{where}: unexpected {t!r}")
        return result

    def header(self, prompt, help_text, qid, store, offset, flags, where, symbol):
        return [self.sid(prompt, where, f"STR_{symbol.upper()}_PROMPT"),
                self.sid(help_text, where, f"STR_{symbol.upper()}_HELP"),
                struct.pack("<HHHB", qid, store.id if store else 0, offset if store else 0, flags)]

    @staticmethod
    def question_flags(opts):
        flags = 0
        if "reset" in opts:
            flags |= FLAG_RESET_REQUIRED
        if "callback" in opts:
            flags |= FLAG_CALLBACK
        if "readonly" in opts:
            flags |= FLAG_READ_ONLY
        return flags

    def access_level(self, opts, qid, where):
        if "user" not in opts:
            return
        level = ACCESS_LEVELS.get(opts["user"])
        if level is None:
            raise MenuError(f"{where}: user takes gray or hidden, not {opts['user']!r}")
        if self.conditions_open:
            raise MenuError(f"{where}: a question inside a condition takes no access level")
        self.access[qid] = level

    def access_text(self):
        lines = ["# question id, access level under a user login (2 grayed out, 3 hidden)"]
        lines += [f"{qid} {level}" for qid, level in sorted(self.access.items())]
        return "\n".join(lines) + "\n"

    def refresh(self, opts, where):
        if "refresh" in opts:
            seconds = number(opts["refresh"], where)
            if not 1 <= seconds <= 0xFF:
                raise MenuError(f"{where}: refresh interval {seconds} is outside 1..255")
            self.emit(REFRESH_OP, [bytes([seconds])])

    # --- statements -------------------------------------------------------------------------------
    def statement(self, kind, args, where, lines):
        qflags = ("reset", "callback", "readonly")
        if kind == "subtitle":
            self.emit(SUBTITLE_OP, [self.sid(args[0], where), 0, b"\x00"])
        elif kind == "text":
            value = args[1] if len(args) > 1 and isinstance(args[1], Text) else None
            opts = self.options(args[2 if value else 1:], where, valued=("help", "value"))
            name = None
            if "value" in opts:
                name = self.value_symbol(opts["value"], value, where)
            self.emit(TEXT_OP, [self.sid(args[0], where), self.sid(opts.get("help"), where),
                                self.sid(value, where, name)])
        elif kind == "goto":
            form = number(args[0], where)
            opts = self.options(args[2:], where, valued=("help", "qid"))
            qid = self.question_id(opts, where)
            self.emit(REF_OP, self.header(args[1], opts.get("help"), qid, None, 0, 0, where, f"FORM_{form}_REF")
                      + [struct.pack("<H", form)])
            self.refs.append((form, where))
        elif kind in ("checkbox", "numeric", "oneof", "orderedlist", "string", "password"):
            self.question(kind, args, where, lines, qflags)
        elif kind in ("date", "time"):
            symbol, prompt = args[0], args[1]
            opts = self.options(args[2:], where, flags=qflags, valued=("help", "qid", "user"))
            qid = self.question_id(opts, where)
            self.access_level(opts, qid, where)
            self.define(symbol, qid, None, 0, 0, where)
            op = DATE_OP if kind == "date" else TIME_OP
            body = self.header(prompt, opts.get("help"), qid, None, 0, self.question_flags(opts), where, symbol)
            self.emit(op, body + [bytes([DATE_TIME_STORAGE_TIME])])
        elif kind == "action":
            symbol, prompt = args[0], args[1]
            opts = self.options(args[2:], where, flags=qflags, valued=("help", "qid", "user"))
            qid = self.question_id(opts, where)
            self.access_level(opts, qid, where)
            self.define(symbol, qid, None, 0, 0, where)
            flags = self.question_flags(opts) | FLAG_CALLBACK
            self.emit(ACTION_OP, self.header(prompt, opts.get("help"), qid, None, 0, flags, where, symbol)
                      + [struct.pack("<H", 0)])
        elif kind in ("suppressif", "grayoutif", "disableif"):
            op = {"suppressif": SUPPRESS_IF_OP, "grayoutif": GRAY_OUT_IF_OP, "disableif": DISABLE_IF_OP}[kind]
            self.emit(op, [], scope=True)
            self.out.append(("cond", args, where))
            self.conditions_open += 1
            self.block(lines, where, self.statement)
            self.conditions_open -= 1
            self.out.append(end())
        elif kind == "selector":
            self.selector(args, where)
        elif kind == "command":
            self.command(args, where)
        elif kind == "foreach":
            self.foreach(args, where, lines)
        elif kind in ("template", "entry"):
            raise MenuError(f"{where}: {kind} belongs directly inside a foreach")
        else:
            raise MenuError(f"{where}: unknown statement {kind!r}")

    def value_symbol(self, symbol, value, where):
        """A value text that the driver sets: its own string id, named for its symbol."""
        if value is None:
            raise MenuError(f"{where}: value {symbol} needs a value text to start from")
        if value.fixed is not None:
            raise MenuError(f"{where}: value {symbol} takes no fixed string id")
        if not re.fullmatch(r"[A-Za-z][A-Za-z0-9_]*", symbol):
            raise MenuError(f"{where}: {symbol!r} is not a symbol")
        if symbol in self.values or symbol in self.symbols:
            raise MenuError(f"{where}: {symbol} is defined twice")
        value.own = True
        self.values[symbol] = value
        return f"STR_{symbol.upper()}_VALUE"

    # --- special questions --------------------------------------------------------------------------
    def use_selector(self, symbol, where):
        """A condition on a selector; checked once every symbol is known."""
        self.selector_uses.append((symbol, where))

    def special_condition(self, selector, value, where):
        """The special question's own condition: SUPPRESS_IF EQ_ID_VAL(selector, value), its outermost."""
        if self.conditions_open:
            raise MenuError(f"{where}: a special question's condition must be its outermost one")
        self.use_selector(selector, where)
        self.emit(SUPPRESS_IF_OP, [], scope=True)
        self.out.append(("cond", [selector, "==", str(value)], where))

    def selector(self, args, where):
        if len(args) != 2:
            raise MenuError(f"{where}: selector needs STORE:OFFSET SYMBOL")
        place, symbol = args
        store, offset = self.storage(place, SELECTOR_WIDTH, symbol, where)
        qid = self.question_id({}, where)
        self.define(symbol, qid, store, offset, SELECTOR_WIDTH, where)
        self.selectors.add(symbol)
        self.emit(SUPPRESS_IF_OP, [], scope=True)
        self.out.append(opcode(TRUE_OP, b""))
        self.emit(NUMERIC_OP, [0, 0, struct.pack("<HHHB", qid, store.id, offset, 0),
                               bytes([NUMERIC_SIZE_FLAG[SELECTOR_WIDTH]]), struct.pack("<HHH", 0, 0xFFFF, 0)],
                  scope=True)
        self.out.append(end())
        self.out.append(end())

    def entry(self, args, where):
        """A row without a page of its own: a reference to the form that holds it, which the engine's form
        graph leaves alone."""
        if not args:
            raise MenuError(f"{where}: expected a prompt")
        opts = self.options(args[1:], where, valued=("help", "qid"))
        qid = self.question_id(opts, where)
        self.emit(REF_OP, [self.sid(args[0], where), self.sid(opts.get("help"), where),
                           struct.pack("<HHHB", qid, 0, 0, 0), struct.pack("<H", self.current_form)])

    def command(self, args, where):
        if len(args) < 3:
            raise MenuError(f"{where}: command needs SELECTOR VALUE \"Prompt\"")
        value = number(args[1], where)
        if not 0 <= value < EACH_POSITION:
            raise MenuError(f"{where}: a command's value is 0..0x{EACH_POSITION - 1:X}")
        self.special_condition(args[0], value, where)
        self.entry(args[2:], where)
        self.out.append(end())

    def foreach(self, args, where, lines):
        if len(args) != 1:
            raise MenuError(f"{where}: foreach needs SELECTOR")
        self.special_condition(args[0], EACH_POSITION, where)
        rows = 0
        for tokens, at in self.lines_of(lines, where):
            if tokens[0] == "template":
                self.template(tokens[1:], at)
            elif tokens[0] == "entry":
                self.entry(tokens[1:], at)
            elif tokens[0] == "goto":
                self.statement("goto", tokens[1:], at, lines)
            else:
                raise MenuError(f"{at}: a foreach holds a template, an entry or a goto, not {tokens[0]!r}")
            rows += 1
        if rows != 1:
            raise MenuError(f"{where}: a foreach holds one template, entry or goto")
        self.out.append(end())

    def template(self, args, where):
        if len(args) < 4:
            raise MenuError(f"{where}: template needs STORE:OFFSET SYMBOL \"Prompt\" \"Option\"")
        place, symbol, prompt, option = args[:4]
        opts = self.options(args[4:], where, valued=("help", "qid"))
        store, offset = self.storage(place, SELECTOR_WIDTH, symbol, where)
        qid = self.question_id(opts, where)
        self.define(symbol, qid, store, offset, SELECTOR_WIDTH, where)
        head = self.header(prompt, opts.get("help"), qid, store, offset, 0, where, symbol)
        self.emit(ONE_OF_OP, head + [bytes([NUMERIC_SIZE_FLAG[SELECTOR_WIDTH]]), struct.pack("<HHH", 0, 0, 0)],
                  scope=True)
        self.emit(ONE_OF_OPTION_OP, [self.sid(option, where), bytes([0, VALUE_TYPE[SELECTOR_WIDTH]]) +
                                     (0).to_bytes(SELECTOR_WIDTH, "little")])
        self.out.append(end())

    def question(self, kind, args, where, lines, qflags):
        if len(args) < 3:
            raise MenuError(f"{where}: {kind} needs STORE:OFFSET SYMBOL \"Prompt\"")
        place, symbol, prompt = args[0], args[1], args[2]
        rest = args[3:]
        valued = ("help", "qid", "default", "mfg", "refresh", "user")
        if kind in ("numeric", "oneof", "orderedlist"):
            valued += ("size", "min", "max", "step", "containers")
        if kind in ("string", "password"):
            valued += ("min", "max")
        opts = self.options(rest, where, flags=qflags + ("hex",), valued=valued)
        flags = self.question_flags(opts)
        if kind == "checkbox":
            width = 1
        elif kind in ("string", "password"):
            low, high = number(opts.get("min", "0"), where), number(opts.get("max"), where)
            if not 0 <= low <= high or high == 0 or high > (0xFF if kind == "string" else 0xFFFF):
                raise MenuError(f"{where}: {kind} sizes {low}..{high} are not valid")
            width = 2 * high
        else:
            width = number(opts.get("size", "1"), where)
            if width not in VALUE_TYPE:
                raise MenuError(f"{where}: size {width} is not 1, 2, 4 or 8")
        containers = number(opts.get("containers", "0"), where) if kind == "orderedlist" else 0
        if kind == "orderedlist" and not 1 <= containers <= 0xFF:
            raise MenuError(f"{where}: an ordered list needs 1..255 containers")
        store, offset = self.storage(place, width * (containers or 1), symbol, where)
        qid = self.question_id(opts, where)
        self.access_level(opts, qid, where)
        self.define(symbol, qid, store, offset, width * (containers or 1), where)
        head = self.header(prompt, opts.get("help"), qid, store, offset, flags, where, symbol)
        default = number(opts["default"], where) if "default" in opts else None
        # Without a manufacturing default of its own a question's manufacturing default is its standard one.
        mfg = number(opts["mfg"], where) if "mfg" in opts else default
        if default is not None and 0 <= default < (1 << (8 * width)):
            store.defaults[offset:offset + width] = default.to_bytes(width, "little")
        if mfg is not None and 0 <= mfg < (1 << (8 * width)):
            store.manufacturing[offset:offset + width] = mfg.to_bytes(width, "little")

        if kind == "checkbox":
            for v in (default, mfg):
                if v not in (None, 0, 1):
                    raise MenuError(f"{where}: a checkbox default is 0 or 1")
            cflags = (CHECKBOX_DEFAULT if default else 0) | (CHECKBOX_DEFAULT_MFG if mfg else 0)
            # A default of 0 has no flag: a DEFAULT opcode states it, or the engine would keep the stored value.
            zeros = [(i, v) for i, v in ((DEFAULT_STANDARD, default), (DEFAULT_MANUFACTURING, mfg)) if v == 0]
            scoped = bool(zeros) or "refresh" in opts
            self.emit(CHECKBOX_OP, head + [bytes([cflags])], scope=scoped)
            for default_id, _ in zeros:
                self.emit(DEFAULT_OP, [struct.pack("<HBB", default_id, BOOLEAN_TYPE, 0)])
            self.refresh(opts, where)
            if scoped:
                self.out.append(end())
        elif kind == "numeric":
            low, high = number(opts.get("min"), where), number(opts.get("max"), where)
            step = number(opts.get("step", "1"), where)
            limit = (1 << (8 * width)) - 1
            if not 0 <= low <= high <= limit or not 0 <= step <= limit:
                raise MenuError(f"{where}: range {low}..{high} step {step} does not fit {width} bytes")
            for v in (default, mfg):
                if v is not None and not low <= v <= high:
                    raise MenuError(f"{where}: default {v} lies outside {low}..{high}")
            nflags = NUMERIC_SIZE_FLAG[width] | (NUMERIC_DISPLAY_HEX if "hex" in opts else 0)
            pack = {1: "B", 2: "H", 4: "I", 8: "Q"}[width]
            self.emit(NUMERIC_OP, head + [bytes([nflags]), struct.pack("<" + pack * 3, low, high, step)], scope=True)
            for default_id, v in ((DEFAULT_STANDARD, default), (DEFAULT_MANUFACTURING, mfg)):
                if v is not None:
                    self.emit(DEFAULT_OP, [struct.pack("<HB", default_id, VALUE_TYPE[width]) +
                                           v.to_bytes(width, "little")])
            self.refresh(opts, where)
            self.out.append(end())
        elif kind in ("oneof", "orderedlist"):
            if kind == "oneof":
                pack = {1: "B", 2: "H", 4: "I", 8: "Q"}[width]
                self.emit(ONE_OF_OP, head + [bytes([NUMERIC_SIZE_FLAG[width]]), struct.pack("<" + pack * 3, 0, 0, 0)],
                          scope=True)
            else:
                self.emit(ORDERED_LIST_OP, head + [bytes([containers, 0])], scope=True)
            values = []
            for option_args, option_where in self.lines_of(lines, where):
                if option_args[0] != "option" or len(option_args) != 3:
                    raise MenuError(f"{option_where}: expected option \"Text\" VALUE")
                value = number(option_args[2], option_where)
                if not 0 <= value < (1 << (8 * width)):
                    raise MenuError(f"{option_where}: value {value} does not fit {width} bytes")
                if value in values:
                    raise MenuError(f"{option_where}: value {value} is listed twice")
                values.append(value)
                oflags = (OPTION_DEFAULT if value == default else 0) | (OPTION_DEFAULT_MFG if value == mfg else 0)
                name = f"STR_{symbol.upper()}_OPTION{len(values)}"
                self.emit(ONE_OF_OPTION_OP, [self.sid(option_args[1], option_where, name),
                                             bytes([oflags, VALUE_TYPE[width]]) + value.to_bytes(width, "little")])
            if not values:
                raise MenuError(f"{where}: {symbol} has no options")
            for v in (default, mfg):
                if v is not None and v not in values:
                    raise MenuError(f"{where}: default {v} is none of {symbol}'s options")
            self.refresh(opts, where)
            self.out.append(end())
        elif kind == "string":
            self.emit(STRING_OP, head + [bytes([number(opts.get("min", "0"), where), width // 2, 0])])
        else:
            self.emit(PASSWORD_OP, head + [struct.pack("<HH", number(opts.get("min", "0"), where), width // 2)])

    # --- blocks -----------------------------------------------------------------------------------
    def lines_of(self, lines, where):
        """The lines of a block up to its `end`, as (tokens, where)."""
        for tokens, at in lines:
            if tokens == ["end"]:
                return
            yield tokens, at
        raise MenuError(f"{where}: block has no end")

    def block(self, lines, where, handler):
        for tokens, at in self.lines_of(lines, where):
            handler(tokens[0], tokens[1:], at, lines)

    def formset_item(self, kind, args, where, lines):
        if kind == "classguid":
            self.class_guids.append(guid_bytes(args[0], where))
            if len(self.class_guids) > 3:
                raise MenuError(f"{where}: a formset has at most three class GUIDs")
        elif kind in ("class", "subclass"):
            code = CLASS_CODE if kind == "class" else SUBCLASS_CODE
            self.emit(GUID_OP, [EXTENSION_GUID.bytes_le + bytes([code]) + struct.pack("<H", number(args[0], where))])
        elif kind == "store":
            opts = self.options(args[2:], where, flags=("buffer", "engine"),
                                valued=("id", "size", "attributes", "bytes"))
            name = args[0]
            if not re.fullmatch(r"[A-Za-z0-9_]+", name) or name in self.stores:
                raise MenuError(f"{where}: store name {name!r} is not valid or taken")
            store_id, size = number(opts.get("id"), where), number(opts.get("size"), where)
            if not 1 <= store_id <= 0xFFFF or not 1 <= size <= 0xFFFF:
                raise MenuError(f"{where}: store id and size must be 1..65535")
            if any(s.id == store_id for s in self.stores.values()):
                raise MenuError(f"{where}: store id {store_id} is taken")
            attributes = number(opts.get("attributes", "7"), where)
            store = Store(name, guid_bytes(args[1], where), store_id, size, attributes, "buffer" in opts)
            store.engine = "engine" in opts
            if store.engine and ("buffer" in opts or "bytes" in opts):
                raise MenuError(f"{where}: an engine store is a plain variable without defaults")
            if "bytes" in opts:
                try:
                    preset = bytes.fromhex(opts["bytes"])
                except ValueError:
                    raise MenuError(f"{where}: bytes must be pairs of hexadecimal digits") from None
                if len(preset) > size:
                    raise MenuError(f"{where}: {len(preset)} default bytes do not fit {name} ({size} bytes)")
                store.defaults[:len(preset)] = preset
                store.manufacturing[:len(preset)] = preset
            self.stores[name] = store
            ascii_name = name.encode("ascii") + b"\0"
            if store.buffer:
                self.emit(VARSTORE_OP, [store.guid + struct.pack("<HH", store_id, size) + ascii_name])
            else:
                self.emit(VARSTORE_EFI_OP, [struct.pack("<H", store_id) + store.guid +
                                            struct.pack("<IH", attributes, size) + ascii_name])
        elif kind == "defaultstore":
            self.emit(DEFAULTSTORE_OP, [self.sid(args[1], where), struct.pack("<H", number(args[0], where))])
        elif kind == "form":
            form_id = number(args[0], where)
            if not 1 <= form_id <= 0xFFFF or form_id in (f for f, _ in self.forms):
                raise MenuError(f"{where}: form id {form_id} is taken or out of range")
            self.forms.append((form_id, args[1]))
            self.emit(FORM_OP, [struct.pack("<H", form_id), self.sid(args[1], where, f"STR_FORM_{form_id}")],
                      scope=True)
            self.current_form = form_id
            self.block(lines, where, self.statement)
            self.out.append(end())
        else:
            raise MenuError(f"{where}: unknown formset item {kind!r}")

    def compile(self, source, path="<menu>"):
        numbered = []
        for n, line in enumerate(source.split("\n"), 1):
            where = f"{path}:{n}"
            tokens = tokenize(line, where)
            if tokens:
                numbered.append((tokens, where))
        lines = iter(numbered)
        self.refs = []
        self.class_guids = []
        first = next(lines, None)
        if first is None or first[0][0] != "formset" or len(first[0]) != 4:
            raise MenuError(f"{path}: expected formset GUID \"Title\" \"Help\" first")
        tokens, where = first
        guid = guid_bytes(tokens[1], where)
        title, help_text = self.sid(tokens[2], where, "STR_FORMSET_TITLE"), self.sid(tokens[3], where,
                                                                                     "STR_FORMSET_HELP")
        head_index = len(self.out)
        self.out.append(None)  # the FORM_SET opcode, once its class GUIDs are known
        self.block(lines, where, self.formset_item)
        self.out.append(end())
        for tokens, at in lines:
            raise MenuError(f"{at}: text behind the formset's end")
        self.out[head_index] = (FORM_SET_OP, [guid, title, help_text,
                                              bytes([len(self.class_guids)]) + b"".join(self.class_guids)], True)
        self.formset = tokens
        form_ids = {f for f, _ in self.forms}
        for form, at in self.refs:
            if form not in form_ids:
                raise MenuError(f"{at}: goto {form}: no such form")
        for symbol, at in self.selector_uses:
            if symbol not in self.selectors:
                raise MenuError(f"{at}: {symbol!r} is no selector")
        return self.link()

    def condition(self, tokens, where):
        """Postfix IFR of COND: operands left to right, each `and`/`or` behind its right operand."""
        out = b""
        i = 0
        pending = None
        while True:
            if i >= len(tokens):
                raise MenuError(f"{where}: incomplete condition")
            t = tokens[i]
            if t in ("true", "false"):
                term = opcode(TRUE_OP if t == "true" else FALSE_OP, b"")
                i += 1
            else:
                if i + 2 >= len(tokens) or tokens[i + 1] not in ("==", "!="):
                    raise MenuError(f"{where}: expected SYMBOL == VALUE")
                symbol = self.symbols.get(t)
                if symbol is None:
                    raise MenuError(f"{where}: no question {t!r}")
                value = number(tokens[i + 2], where)
                if not 0 <= value <= 0xFFFF:
                    raise MenuError(f"{where}: {value} does not fit a 16-bit comparison")
                term = opcode(EQ_ID_VAL_OP, struct.pack("<HH", symbol[0], value))
                if tokens[i + 1] == "!=":
                    term += opcode(NOT_OP, b"")
                i += 3
            out += term
            if pending:
                out += opcode(AND_OP if pending == "and" else OR_OP, b"")
            if i == len(tokens):
                return out
            if tokens[i] not in ("and", "or"):
                raise MenuError(f"{where}: expected and/or, found {tokens[i]!r}")
            pending = tokens[i]
            i += 1

    def link(self):
        ids = self.strings.resolve()
        self.ids = ids
        body = bytearray()
        for item in self.out:
            if isinstance(item, bytes):
                body += item
            elif item[0] == "cond":
                body += self.condition(item[1], item[2])
            else:
                op, parts, scope = item
                raw = b""
                for part in parts:
                    if isinstance(part, Text):
                        raw += struct.pack("<H", part.fixed if part.fixed is not None else ids[id(part)])
                    elif part == 0:
                        raw += b"\0\0"
                    else:
                        raw += part
                body += opcode(op, raw, scope)
        length = 4 + len(body)
        if length >= 1 << 24:
            raise MenuError("the forms package exceeds the 24-bit package length")
        self.names = self.string_names(ids)
        return struct.pack("<I", length | (FORMS_PACKAGE_TYPE << 24)) + bytes(body)

    def string_names(self, ids):
        """The name of each string id, which the translations are keyed by.

        A name never depends on where its text stands, so adding a statement leaves every other name alone: a
        text used in one place with a symbol is named for that place (STR_<SYMBOL>_PROMPT, STR_FORM_<ID>); any
        other text, and a text shared by several places, is named for itself (text_name)."""
        uses = {}  # string id -> the names its places give it (None for a place without a symbol)
        for item in self.out:
            if isinstance(item, tuple) and item[0] != "cond":
                for part in item[1]:
                    if isinstance(part, Text):
                        sid = part.fixed if part.fixed is not None else ids[id(part)]
                        uses.setdefault(sid, []).append(self.text_names.get(id(part)))
        wanted = {sid: given[0] if len(given) == 1 and given[0] else None for sid, given in uses.items()}
        claims = {}
        for name in wanted.values():
            claims[name] = claims.get(name, 0) + 1
        names = {LANGUAGE_NAME_ID: LANGUAGE_NAME}
        taken = {LANGUAGE_NAME: LANGUAGE_NAME_ID}
        for sid in sorted(self.strings.by_id):
            if sid == LANGUAGE_NAME_ID:
                continue
            name = wanted.get(sid)
            # Two places naming one symbol with different texts (two gotos to one form): both are named for themselves.
            if name is None or claims[name] > 1:
                name = text_name(self.strings.by_id[sid])
            if name in taken:
                raise MenuError(f"string {sid} and string {taken[name]} both take the name {name}; change a text")
            taken[name] = sid
            names[sid] = name
        return names

    # --- outputs ----------------------------------------------------------------------------------
    def string_files(self):
        """ids.list and en-US.txt for the string compiler."""
        names = self.names
        ids = "".join(f"{names[sid]} {sid}\n" for sid in sorted(names))
        english = "".join(f"{names[sid]} = \"{escape(self.strings.by_id[sid])}\"\n" for sid in sorted(names))
        return ("# Generated from the board's menu description.\n" + ids,
                "# Generated from the board's menu description: English (United States).\n" + english)

    def header_text(self, namespace):
        lines = ["// Generated from the board's menu description: its forms, stores, questions and offsets.",
                 "#pragma once", "", "#include <cstdint>", "", f"namespace {namespace} {{", ""]
        for form, _ in self.forms:
            lines.append(f"inline constexpr uint16_t kForm{form} = {form};")
        lines.append("")
        for name, store in self.stores.items():
            lines.append(f"inline constexpr uint16_t k{name}StoreId = {store.id};")
            lines.append(f"inline constexpr uint16_t k{name}Size = {store.size};")
        lines.append("")
        for symbol, (qid, store, offset, width) in self.symbols.items():
            lines.append(f"inline constexpr uint16_t kQ{symbol} = 0x{qid:04X};")
            if store:
                lines.append(f"inline constexpr uint16_t k{symbol}Offset = {offset};  // {store.name}, {width} bytes")
        if self.values:
            lines += ["", "// The string ids of the value texts the driver sets at run time."]
        for symbol, text in self.values.items():
            lines.append(f"inline constexpr uint16_t kStr{symbol} = {self.ids[id(text)]};")
        lines += ["", f"}}  // namespace {namespace}", ""]
        return "\n".join(lines)


# A text's own name: STR_T_, the upper-case start of its words, and a hash of the whole English text, so that
# texts that start alike stay apart and a changed text takes a new name (its old translations then no longer apply).
NAME_SLUG_WORDS = 4
NAME_SLUG_LENGTH = 24
NAME_HASH_DIGITS = 6


def text_name(text):
    words = re.findall(r"[A-Za-z0-9]+", text.upper())
    slug = ""
    for word in words[:NAME_SLUG_WORDS]:
        candidate = f"{slug}_{word}" if slug else word
        if len(candidate) > NAME_SLUG_LENGTH:
            break
        slug = candidate
    digest = hashlib.sha256(text.encode("utf-8")).hexdigest()[:NAME_HASH_DIGITS].upper()
    return f"STR_T_{slug}_{digest}" if slug else f"STR_T_{digest}"


def escape(text):
    out = []
    for c in text:
        if c in '\\"':
            out.append("\\" + c)
        elif c == "\n":
            out.append("\\n")
        elif c == "\r":
            out.append("\\r")
        elif c == "\t":
            out.append("\\t")
        elif ord(c) < 0x20:
            out.append(f"\\u{ord(c):04X}")
        else:
            out.append(c)
    return "".join(out)


def guid_literal(guid):
    return f'EfiGuid("{str(uuid.UUID(bytes_le=guid)).upper()}")'


def _byte_rows(data):
    return ["    " + ", ".join(f"0x{b:02X}" for b in data[at:at + 16]) + "," for at in range(0, len(data), 16)]


def source_text(package, stores):
    """The forms package and the stores with their standard defaults, as linked data."""
    lines = ["// Generated from the board's menu description: its forms package (header and IFR) and its stores.",
             '#include "board/menu/board_menu_package.h"', "", "namespace {", ""]
    for index, store in enumerate(stores):
        lines += [f"const uint8_t kDefaults{index}[{store.size}] = {{", *_byte_rows(store.defaults), "};"]
    lines += ["", "}  // namespace", "",
              f"alignas(8) const uint8_t kBoardFormsPackage[{len(package)}] = {{", *_byte_rows(package), "};",
              "const uintptr_t kBoardFormsPackageSize = sizeof(kBoardFormsPackage);", "",
              "const BoardMenuStore kBoardMenuStores[] = {"]
    for index, store in enumerate(stores):
        lines.append(f'    {{u"{store.name}", {guid_literal(store.guid)}, {store.id}, 0x{store.attributes:X}, '
                     f'{store.size}, {"true" if store.buffer else "false"}, kDefaults{index}}},')
    lines += ["};", "const uintptr_t kBoardMenuStoreCount = sizeof(kBoardMenuStores) / sizeof(kBoardMenuStores[0]);",
              ""]
    return "\n".join(lines)


def embed_text(data, symbol):
    return "\n".join(["// Generated: a build file as linked data.", "#include <cstdint>", "",
                      f"extern const uint8_t {symbol}[];", f"extern const uintptr_t {symbol}Size;", "",
                      f"alignas(8) const uint8_t {symbol}[{len(data)}] = {{", *_byte_rows(data), "};",
                      f"const uintptr_t {symbol}Size = sizeof({symbol});", ""])


def write_if_changed(path, data):
    mode = "b" if isinstance(data, bytes) else ""
    try:
        with open(path, "r" + mode, **({} if mode else {"encoding": "utf-8"})) as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path, "w" + mode, **({} if mode else {"encoding": "utf-8"})) as f:
        f.write(data)


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if argv and argv[0] == "embed":
        # menuc.py embed FILE SYMBOL OUT: another build file (the menu's string package list) as linked data.
        if len(argv) != 4:
            print("menuc: embed FILE SYMBOL OUT", file=sys.stderr)
            return 2
        with open(argv[1], "rb") as f:
            write_if_changed(argv[3], embed_text(f.read(), argv[2]))
        return 0
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("menu")
    parser.add_argument("--package")
    parser.add_argument("--strings", help="folder for ids.list and en-US.txt")
    parser.add_argument("--header")
    parser.add_argument("--namespace", default="board_menu")
    parser.add_argument("--source")
    parser.add_argument("--defaults", help="the plain stores with both defaults, as JSON for the NVAR writer")
    parser.add_argument("--access", help="the questions' access levels, for the setup-data builder")
    args = parser.parse_args(argv)
    compiler = Compiler()
    try:
        with open(args.menu, encoding="utf-8") as f:
            package = compiler.compile(f.read(), args.menu)
    except (MenuError, OSError) as e:
        print(f"menuc: {e}", file=sys.stderr)
        return 1
    if args.package:
        write_if_changed(args.package, package)
    if args.strings:
        os.makedirs(args.strings, exist_ok=True)
        ids, english = compiler.string_files()
        write_if_changed(os.path.join(args.strings, "ids.list"), ids)
        write_if_changed(os.path.join(args.strings, "en-US.txt"), english)
    if args.header:
        write_if_changed(args.header, compiler.header_text(args.namespace))
    menu_stores = [s for s in compiler.stores.values() if not s.engine]
    if args.defaults:
        stores = [{"name": s.name, "guid": str(uuid.UUID(bytes_le=s.guid)).upper(), "standard": s.defaults.hex(),
                   "manufacturing": s.manufacturing.hex()} for s in menu_stores if not s.buffer]
        write_if_changed(args.defaults, json.dumps(stores, indent=1) + "\n")
    if args.source:
        write_if_changed(args.source, source_text(package, menu_stores))
    if args.access:
        write_if_changed(args.access, compiler.access_text())
    return 0


if __name__ == "__main__":
    sys.exit(main())
