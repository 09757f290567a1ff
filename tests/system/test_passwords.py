"""Setup passwords on the emulated PC: a user password stored in the flash is asked for at POST.

The passwords are written into the flash's variable store between two boots, encoded as setup stores them. POST
asks before it boots; three wrong entries lock the machine, so the disk's loader never starts, and the right one
lets the boot go on. An administrator password alone is asked for on each road into setup: the setup key, the boot
menu key, a failed boot and the OS's request. A locked drive is unlocked at POST, and setup's drive-security and
driver-health pages list the board's drive and health driver; a drive password set on the drive's page goes to the
drive at once.
"""

import hashlib
import struct
import subprocess
import time
import shutil
import uuid
from pathlib import Path

import emulated_pc
import pytest
import varstore
from harness.screen import ink_fraction

ROOT = Path(__file__).resolve().parents[2]
SETUP_ELF = ROOT / "build" / "fw" / "engine" / "core" / "start" / "setup.elf"
ENGINE_SETUP = ("ZYMQRXSetup", uuid.UUID("c811fa38-42c8-4579-a9bb-60e94eddfb34"))
RECORD_CHARS = 20
SCRAMBLE_MULTIPLIER = 0x9D2B  # the build setting of the password scramble (data/build_settings.h)
NV_BS = varstore.ATTR_NON_VOLATILE | varstore.ATTR_BOOTSERVICE_ACCESS


def _has(symbol: str) -> bool:
    if not SETUP_ELF.exists() or shutil.which("nm") is None:
        return False
    return symbol in subprocess.run(["nm", "-C", str(SETUP_ELF)], capture_output=True, text=True, check=True).stdout


pytestmark = pytest.mark.skipif(not (_has("PromptForPassword") and _has("InitPostScreen")),
                                reason="the setup driver is built without the password prompt or the POST screen")


def encoded_record(text: str) -> bytes:
    if not text:
        return bytes(2 * RECORD_CHARS)  # a password that is not set
    chars = [ord(c.upper()) for c in text] + [0] * (RECORD_CHARS - len(text))
    return struct.pack(f"<{RECORD_CHARS}H", *((c ^ (j * SCRAMBLE_MULTIPLIER)) & 0xFFFF
                                              for j, c in enumerate(chars, start=1)))


def put_variable(flash: Path, name: str, guid: uuid.UUID, attributes: int, data: bytes) -> None:
    """Replaces a variable in the flash's store as the firmware would: the old record is marked deleted and a
    new one is appended in the free space after the last record."""
    image = bytearray(flash.read_bytes())
    records = varstore.parse_records(bytes(image))
    for record in records:
        if (record.name, record.guid) == (name, guid) and record.state == varstore.VAR_ADDED:
            image[record.offset + 2] &= varstore.VAR_DELETED
    last = records[-1]
    header = varstore.VARIABLE_HEADER.unpack_from(image, last.offset)
    free = last.offset + varstore.VARIABLE_HEADER.size + header[7] + header[8]
    free = (free + varstore.RECORD_ALIGNMENT - 1) & ~(varstore.RECORD_ALIGNMENT - 1)
    raw_name = (name + "\0").encode("utf-16-le")
    record = varstore.VARIABLE_HEADER.pack(varstore.VARIABLE_START_ID, varstore.VAR_ADDED, 0, attributes, 0,
                                           bytes(16), 0, len(raw_name), len(data), guid.bytes_le) + raw_name + data
    assert image[free:free + len(record)] == b"\xff" * len(record), "no free space after the last record"
    image[free:free + len(record)] = record
    flash.write_bytes(bytes(image))


def _with_passwords(make_pc, user: str, administrator: str):
    """A PC whose flash holds the two passwords; powered off."""
    pc = make_pc().start()
    pc.wait_for_line(emulated_pc.LOADER_STARTED)  # the first boot formats the store and seeds the variable
    pc.power_off()
    stored = pc.variable(*ENGINE_SETUP)
    assert stored is not None and len(stored.data) == 81
    assert stored.attributes == NV_BS, "the OS must not see the setup passwords"
    records = encoded_record(user) + encoded_record(administrator)
    put_variable(pc.drives.flash, *ENGINE_SETUP, stored.attributes, records + stored.data[80:])
    return pc


def test_three_wrong_passwords_at_post_lock_the_machine(make_pc):
    pc = _with_passwords(make_pc, "abc", "root").start()
    pc.wait_for_line(r"Password prompt: asking")
    for attempt, wrong in enumerate(["abdxq", "rootzz", "rooot"]):
        pc.wait_idle()
        pc.type_text(wrong)
        pc.send_key("ret")
        if attempt < 2:
            pc.wait_idle()  # "Invalid Password" waits for Enter while tries are left
            pc.send_key("ret")
    pc.wait_for_line(r"Password prompt: every try failed")
    with pytest.raises(Exception):
        pc.wait_for_line(emulated_pc.LOADER_STARTED, timeout=20)
    log = "\n".join(pc.debug.lines).lower()
    leaked = [typed for typed in ("abdxq", "rootzz", "rooot") if typed in log]
    assert not leaked, f"typed passwords on the debug console: {leaked}"


@pytest.mark.screens
def test_the_user_password_at_post_lets_the_boot_go_on(make_pc, screens):
    pc = _with_passwords(make_pc, "abc", "root").start()
    pc.wait_for_line(r"Password prompt: asking")
    pc.wait_idle()
    screens.save(pc, "post-password-prompt")
    pc.send_key("esc")  # costs no try
    pc.wait_idle()
    pc.type_text("ABC")
    pc.send_key("ret")
    pc.wait_for_line(r"Password prompt: login level 1")
    pc.wait_for_line(emulated_pc.LOADER_STARTED)


DRIVE_PASSWORDS = ("BoardDrivePasswords", uuid.UUID("5b0e7c64-3a91-4f2d-8c17-6e4a9d0b3f25"))


def _drive_password_record(user: str) -> bytes:
    """What the board's drive keeps: set flags, then SHA-256 digests of the 33-byte upper-case passwords."""
    padded = user.upper().encode("ascii").ljust(33, b"\0")
    return bytes([1, 0]) + hashlib.sha256(padded).digest() + bytes(32)


@pytest.mark.screens
def test_a_locked_drive_is_unlocked_at_post(make_pc, screens):
    pc = make_pc().start()
    pc.wait_for_line(r"drive security: the disk is ready")
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    pc.power_off()
    put_variable(pc.drives.flash, *DRIVE_PASSWORDS, NV_BS, _drive_password_record("disk1"))
    pc.start()
    pc.wait_for_line(r"drive security: the disk is locked")
    pc.wait_for_line(r"Drive unlock: asking")
    pc.wait_idle()
    screens.save(pc, "post-drive-unlock")
    pc.type_text("wrong")
    pc.send_key("ret")
    pc.wait_idle()  # "Invalid Password" waits for Enter
    pc.send_key("ret")
    pc.wait_idle()
    pc.type_text("disk1")
    pc.send_key("ret")
    pc.wait_for_line(r"Drive unlock: unlocked")
    pc.wait_for_line(emulated_pc.LOADER_STARTED)
    stored = pc.variable(*DRIVE_PASSWORDS)
    assert stored is not None and b"DISK1" not in stored.data, "the drive keeps digests, not passwords"


SETUP_ENTERED = r"graphical setup: 1024 x 768"
SETUP_ENDED = r"graphical setup: ended"
OS_INDICATIONS_BOOT_TO_FW_UI = 1
NV_BS_RT = NV_BS | varstore.ATTR_RUNTIME_ACCESS


def _wrong_then(pc, tries: list[str]) -> None:
    """Types each text at the setup's password prompt; "Invalid Password" waits for Enter while tries are left."""
    pc.wait_for_line(SETUP_ENTERED)
    pc.wait_for_line(r"Password prompt: asking")
    for attempt, text in enumerate(tries):
        pc.wait_idle()
        pc.type_text(text)
        pc.send_key("ret")
        if attempt < len(tries) - 1:
            pc.wait_idle()
            pc.send_key("ret")


def test_an_administrator_password_guards_setup_from_the_hot_key(make_pc):
    pc = _with_passwords(make_pc, "", "root").start()
    # No user password: POST asks nothing and waits for keys as usual; setup asks before its first page.
    pc.wait_idle()
    pc.send_key("del")
    _wrong_then(pc, ["nobody", "root"])
    pc.wait_for_line(r"Password prompt: login level 2")
    pc.wait_idle()
    assert ink_fraction(pc.screenshot()) > 0.05, "setup shows its page after the password"
    log = "\n".join(pc.debug.lines).lower()
    assert "nobody" not in log, "a typed password on the debug console"


def test_a_failed_boot_meets_the_setup_password_too(make_pc):
    pc = _with_passwords(make_pc, "", "root")
    with open(pc.drives.disk, "r+b") as disk:  # no loader anywhere: the boot fails and setup opens
        size = disk.seek(0, 2)
        disk.truncate(0)
        disk.truncate(size)
    pc.start()
    _wrong_then(pc, ["root"])
    pc.wait_for_line(r"Password prompt: login level 2")


def test_the_boot_menu_key_meets_the_setup_password_before_the_menu(make_pc):
    pc = _with_passwords(make_pc, "", "root").start()
    pc.wait_idle()
    pc.send_key("f8")
    _wrong_then(pc, ["root"])
    pc.wait_for_line(r"Password prompt: login level 2")


def _static_setup_data() -> bool:
    """Whether the build carries the board's formset as static setup data (the build setting's default)."""
    cache = ROOT / "build" / "fw" / "CMakeCache.txt"
    return not cache.exists() or "VORN_STATIC_SETUP_DATA:BOOL=OFF" not in cache.read_text()


# The OS's request opens setup only on a start page of the static setup data; a board that parses its formset at
# run time has none, and POST boots on.
@pytest.mark.skipif(not _static_setup_data(), reason="the build parses the board's formset at run time")
def test_the_os_request_for_setup_meets_the_same_password(make_pc):
    pc = _with_passwords(make_pc, "", "root")
    put_variable(pc.drives.flash, "OsIndications", varstore.EFI_GLOBAL_VARIABLE_GUID, NV_BS_RT,
                 struct.pack("<Q", OS_INDICATIONS_BOOT_TO_FW_UI))
    pc.start()
    _wrong_then(pc, ["root"])
    pc.wait_for_line(r"Password prompt: login level 2")
    # The request is taken once: the bit is cleared, so the next start boots as usual.
    indications = pc.variable("OsIndications")
    assert indications is not None and struct.unpack("<Q", indications.data)[0] & OS_INDICATIONS_BOOT_TO_FW_UI == 0


def test_three_wrong_setup_passwords_keep_setup_shut(make_pc):
    pc = _with_passwords(make_pc, "", "root").start()
    pc.wait_idle()
    pc.send_key("del")
    _wrong_then(pc, ["guess", "guess", "guess"])
    pc.wait_for_line(r"Password prompt: every try failed")
    with pytest.raises(Exception):
        pc.wait_for_line(SETUP_ENDED + "|" + emulated_pc.LOADER_STARTED, timeout=20)


DEVICES_TAB_KEYS = ("right", "right")  # from Main, where setup opens
DRIVE_SECURITY_LINK = (82, 331)
DRIVER_HEALTH_LINK = (82, 359)
FIRST_ROW = (80, 167)
ROW_PITCH = 28
ROW_AREA_LEFT, ROW_AREA_RIGHT = 20, 700


def _row_has_text(screen, index: int) -> bool:
    y = FIRST_ROW[1] + index * ROW_PITCH
    strip = screen.convert("RGB").crop((ROW_AREA_LEFT, y - 6, ROW_AREA_RIGHT, y + 6))
    return ink_fraction(strip) > 0.02


def _open(pc, *steps) -> None:
    for step in steps:
        if isinstance(step, tuple):
            pc.click(*step)
        else:
            pc.send_key(step)
        pc.wait_idle()


SWITCH_ON_X, SWITCH_OFF_X = 430, 590  # inside each half of a row's On/Off switch, clear of its text


def _switch_is_on(screen, index: int) -> bool:
    """The raised half of the switch is the chosen one."""
    y = FIRST_ROW[1] + 2 + index * ROW_PITCH
    rgb = screen.convert("RGB")
    return sum(rgb.getpixel((SWITCH_ON_X, y))) > sum(rgb.getpixel((SWITCH_OFF_X, y)))


def _rows(screen) -> list[bool]:
    return [_row_has_text(screen, index) for index in range(8)]


def _until_rows(pc, count: int, timeout: float = 15.0):
    """The screen once it shows `count` rows: a page may still slide in when setup says it is idle."""
    deadline = time.monotonic() + timeout
    while True:
        screen = pc.screenshot()
        rows = _rows(screen)
        if rows == [True] * count + [False] * (8 - count) or time.monotonic() > deadline:
            return screen, rows
        time.sleep(0.3)


def _open_devices_tab(pc) -> None:
    """The Devices tab, once its page stands: a click that comes while the page still slides in is lost."""
    _open(pc, *DEVICES_TAB_KEYS)
    _until_rows(pc, 8)


@pytest.mark.screens
def test_the_drive_and_health_pages_list_the_boards_drive_driver_and_controllers(pc, screens):
    pc.wait_idle()
    pc.send_key("del")
    pc.wait_for_line(SETUP_ENTERED)
    pc.wait_idle()
    _open_devices_tab(pc)
    _open(pc, DRIVE_SECURITY_LINK)
    _, rows = _until_rows(pc, 1)
    screens.save(pc, "setup-drive-security")
    assert rows == [True] + [False] * 7, f"one row for the board's one drive: {rows}"
    # The drive's page: five state lines and the two passwords. Choosing the drive refreshed its record: the
    # board's drive supports security and has no password, so only the first line is on.
    _open(pc, FIRST_ROW)
    screen, rows = _until_rows(pc, 7)
    screens.save(pc, "setup-drive")
    assert rows == [True] * 7 + [False], f"drive page rows: {rows}"
    states = [_switch_is_on(screen, index) for index in range(5)]
    assert states == [True, False, False, False, False], f"supported, enabled, locked, frozen, user set: {states}"

    _open(pc, "esc", "esc", DRIVER_HEALTH_LINK)
    _, rows = _until_rows(pc, 1)
    assert rows == [True] + [False] * 7, f"one row for the board's one health driver: {rows}"
    # The board's driver reports one controller and six children, one in each health state.
    _open(pc, FIRST_ROW)
    _, rows = _until_rows(pc, 7)
    screens.save(pc, "setup-driver-health")
    assert rows == [True] * 7 + [False], f"controller rows: {rows}"


DRIVE_USER_PASSWORD_ROW = (90, 307)  # the drive page's sixth row
PASSWORD_POPUP_OK = (597, 478)


def _type_slowly(pc, text: str) -> None:
    """One key at a time: a key that arrives while the screen repaints is dropped."""
    for character in text:
        pc.type_text(character)
        pc.wait_idle()


def test_a_drive_password_set_in_setup_goes_to_the_drive_at_once(pc):
    pc.wait_idle()
    pc.send_key("del")
    pc.wait_for_line(SETUP_ENTERED)
    pc.wait_idle()
    _open_devices_tab(pc)
    _open(pc, DRIVE_SECURITY_LINK)
    _until_rows(pc, 1)
    _open(pc, FIRST_ROW)
    _until_rows(pc, 7)
    # No password yet: the pop-up asks only for the new one and its confirmation.
    _open(pc, DRIVE_USER_PASSWORD_ROW)
    _type_slowly(pc, "disk2")
    _open(pc, "down")
    _type_slowly(pc, "disk2")
    _open(pc, PASSWORD_POPUP_OK)
    # The drive keeps the upper-cased password's digest at once; nothing waits for a save of setup.
    stored = pc.variable(*DRIVE_PASSWORDS)
    assert stored is not None and stored.data == _drive_password_record("disk2"), stored
    screen, _ = _until_rows(pc, 7)
    assert _switch_is_on(screen, 1) and _switch_is_on(screen, 4), "the page does not show the password set"
    log = "\n".join(pc.debug.lines).lower()
    assert "disk2" not in log, "a typed password on the debug console"
