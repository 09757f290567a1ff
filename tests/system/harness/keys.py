"""Key names as tests write them, turned into QEMU key codes (a US keyboard)."""

from __future__ import annotations

import string

_NAMED = {
    "esc": "esc", "del": "delete", "delete": "delete", "ins": "insert", "insert": "insert",
    "ret": "ret", "enter": "ret", "tab": "tab", "space": "spc", "backspace": "backspace",
    "up": "up", "down": "down", "left": "left", "right": "right",
    "home": "home", "end": "end", "pgup": "pgup", "pgdn": "pgdn",
    "shift": "shift", "ctrl": "ctrl", "alt": "alt",
    "kp_add": "kp_add", "kp_subtract": "kp_subtract",
}  # fmt: skip
_NAMED.update({f"f{number}": f"f{number}" for number in range(1, 13)})
_NAMED.update({letter: letter for letter in string.ascii_lowercase})
_NAMED.update({digit: digit for digit in string.digits})

_PLAIN_CHARACTERS = {
    " ": "spc", "-": "minus", "=": "equal", "[": "bracket_left", "]": "bracket_right", ";": "semicolon",
    "'": "apostrophe", "`": "grave_accent", "\\": "backslash", ",": "comma", ".": "dot", "/": "slash",
    "\n": "ret", "\t": "tab",
}  # fmt: skip
_SHIFTED_CHARACTERS = dict(zip("!@#$%^&*()", "1234567890"))
_SHIFTED_CHARACTERS.update({
    "_": "minus", "+": "equal", "{": "bracket_left", "}": "bracket_right", ":": "semicolon", '"': "apostrophe",
    "~": "grave_accent", "|": "backslash", "<": "comma", ">": "dot", "?": "slash",
})  # fmt: skip


def chord(name: str) -> list[str]:
    """Key codes for a name such as "f2", "del" or "ctrl+alt+del", pressed together."""
    codes = []
    for part in name.lower().split("+"):
        if part not in _NAMED:
            raise ValueError(f"no key named {part!r} (known: {', '.join(sorted(_NAMED))})")
        codes.append(_NAMED[part])
    return codes


def for_character(character: str) -> list[str]:
    """The key codes that type one character."""
    if character in string.ascii_lowercase or character in string.digits:
        return [character]
    if character in string.ascii_uppercase:
        return ["shift", character.lower()]
    if character in _PLAIN_CHARACTERS:
        return [_PLAIN_CHARACTERS[character]]
    if character in _SHIFTED_CHARACTERS:
        return ["shift", _SHIFTED_CHARACTERS[character]]
    raise ValueError(f"cannot type {character!r} on a US keyboard")
