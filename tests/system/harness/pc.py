"""One emulated PC for one test: its own copies of the images, QMP for keys, pointer, screen and power, and
the debug console as the stream of events that a test waits on."""

from __future__ import annotations

import os
import re
import select
import shutil
import socket
import subprocess
import threading
import time
import uuid
from collections.abc import Sequence
from pathlib import Path

from PIL import Image

import emulated_pc
import varstore

from . import keys
from .qmp import Qmp, QmpError

IDLE_PATTERN = r"vorn: idle"  # the driver's word that the UI is idle and takes input again
# What a finished boot prints: our driver once its UI is idle, or the test OS loader when the PC boots it.
BOOTED = rf"{IDLE_PATTERN}|{re.escape(emulated_pc.LOADER_STARTED)}"
DEFAULT_TIMEOUT = float(os.environ.get("VORN_TEST_TIMEOUT", "120"))  # seconds; generous for emulation on a busy machine
KEY_HOLD_MS = 60  # long enough for the USB keyboard to be polled while the key is down
POWER_OFF_TIMEOUT = 30  # seconds for QEMU to close its images and exit
SETTLE_TIMEOUT = 5  # seconds for a QEMU that dropped its connection to finish exiting
TABLET_MAX = 0x7FFF  # the USB tablet reports positions from 0 to this, across the screen


class PcFailure(AssertionError):
    """The PC did not do what the test waited for; the message carries what it did instead."""


class DebugConsole:
    """The lines that the firmware writes to the debug console port, as they arrive, also kept in a log file."""

    def __init__(self, log: Path):
        self.log = log
        self.lines: list[str] = []
        self._partial = b""
        self._changed = threading.Condition()
        self._connected = False
        self._reader: threading.Thread | None = None

    def attach(self, connection: socket.socket) -> None:
        with self._changed:
            self._connected = True
        self._reader = threading.Thread(target=self._read, args=(connection,), daemon=True)
        self._reader.start()

    def detach(self) -> None:
        if self._reader:
            self._reader.join(POWER_OFF_TIMEOUT)
            self._reader = None

    def _read(self, connection: socket.socket) -> None:
        with connection, open(self.log, "ab") as log:
            while chunk := self._receive(connection):
                log.write(chunk)
                log.flush()
                self._add(chunk)
        with self._changed:
            # A line cut off by the end of the run still counts.
            if self._partial:
                self.lines.append(self._partial.decode(errors="replace"))
                self._partial = b""
            self._connected = False
            self._changed.notify_all()

    @staticmethod
    def _receive(connection: socket.socket) -> bytes:
        try:
            return connection.recv(65536)
        except OSError:
            return b""

    def _add(self, chunk: bytes) -> None:
        *complete, self._partial = (self._partial + chunk).split(b"\n")
        if not complete:
            return
        with self._changed:
            self.lines.extend(line.rstrip(b"\r").decode(errors="replace") for line in complete)
            self._changed.notify_all()

    def wait_for(self, pattern: re.Pattern, start: int, timeout: float) -> tuple[int, re.Match]:
        """Index and match of the first line from `start` on that matches; None when time runs out or the PC stops."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                for index in range(start, len(self.lines)):
                    if match := pattern.search(self.lines[index]):
                        return index, match
                start = len(self.lines)
                remaining = deadline - time.monotonic()
                if not self._connected or remaining <= 0:
                    return None
                self._changed.wait(remaining)

    def tail(self, count: int = 15) -> str:
        with self._changed:
            return "\n".join(self.lines[-count:]) or "(nothing)"


class PC:
    """Made powered off; `start` powers it on. Always `close` it: that ends QEMU whatever happened."""

    def __init__(self, workdir: Path, firmware: Path, disk: Path, usb: Path, accel: str,
                 idle_pattern: str = IDLE_PATTERN, timeout: float = DEFAULT_TIMEOUT,
                 launcher: Sequence[str] = (), extra_args: Sequence[str] = ()):
        """`launcher` comes before QEMU's command (it starts QEMU in a network namespace, say); `extra_args` after
        it (a network card, a configuration file)."""
        self.workdir = workdir
        self.launcher = list(launcher)
        self.extra_args = list(extra_args)
        self.accel = accel
        self.idle_pattern = idle_pattern
        self.timeout = timeout
        self.drives = emulated_pc.Drives(workdir / "firmware.fd", workdir / "disk.img", workdir / "usb.img")
        for source, copy in ((firmware, self.drives.flash), (disk, self.drives.disk), (usb, self.drives.usb)):
            _copy_sparse(source, copy)
        self.debug = DebugConsole(workdir / "debug.log")
        self.serial_log = workdir / "serial.log"
        self.qemu_log = workdir / "qemu.log"
        self._process: subprocess.Popen | None = None
        self._qmp: Qmp | None = None
        self._cursor = 0  # debug-console lines before this one are already seen
        self._input_sent = 0  # debug-console lines before this one came before the latest key or pointer report

    # --- power -------------------------------------------------------------------------------------------

    @property
    def running(self) -> bool:
        return self._process is not None and self._process.poll() is None

    def start(self) -> PC:
        """Powers on with the flash and drives as they are now."""
        if self.running:
            raise RuntimeError("the PC is already on")
        self._cursor = self._input_sent = len(self.debug.lines)
        argv = [*_die_with_parent(), *self.launcher, *emulated_pc.qemu_command(self.drives, self.accel),
                "-display", "none",
                "-chardev", f"socket,id=qmp,path={self.workdir / 'qmp.sock'}", "-mon", "chardev=qmp,mode=control",
                "-chardev", f"socket,id=debugcon,path={self.workdir / 'debug.sock'}",
                "-device", f"isa-debugcon,chardev=debugcon,iobase={emulated_pc.DEBUG_CONSOLE_PORT:#x}",
                "-chardev", f"file,id=serial,path={self.serial_log},append=on",
                "-serial", "chardev:serial", *self.extra_args]  # fmt: skip
        try:
            with self._listen("qmp.sock") as qmp_listener, self._listen("debug.sock") as debug_listener:
                with open(self.qemu_log, "ab") as log:
                    self._process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
                # QEMU connects to both sockets while it starts, before the guest runs, so nothing is missed.
                qmp_connection = self._accept(qmp_listener)
                self.debug.attach(self._accept(debug_listener))
            self._qmp = Qmp(qmp_connection, self.timeout)
        except QmpError as error:
            self._settle()
            failure = PcFailure(self._failure_text(f"QEMU did not start ({error})", self.timeout))
            self.close()
            raise failure from error
        except BaseException:
            self.close()
            raise
        return self

    def reset(self) -> None:
        """Presses the reset button; waits then see only what the new boot prints."""
        self._cursor = self._input_sent = len(self.debug.lines)
        self._command("system_reset")

    def power_off(self) -> None:
        """Pulls the plug the way QEMU does it cleanly: the images are closed and whole afterwards."""
        if not self.running:
            return
        try:
            try:
                self._command("quit")
            except QmpError:
                pass  # QEMU may close the connection before it answers; its exit is what counts
            self._process.wait(POWER_OFF_TIMEOUT)
        finally:
            self.close()

    def power_cycle(self) -> None:
        self.power_off()
        self.start()

    def close(self) -> None:
        """Ends QEMU now if it still runs; safe to call at any time, any number of times."""
        if self._process is not None:
            if self._process.poll() is None:
                self._process.kill()
            self._process.wait()
        if self._qmp is not None:
            self._qmp.close()
            self._qmp = None
        self.debug.detach()
        for name in ("qmp.sock", "debug.sock"):
            (self.workdir / name).unlink(missing_ok=True)

    # --- watching --------------------------------------------------------------------------------------

    def wait_for_line(self, pattern: str, timeout: float | None = None, start: int | None = None) -> re.Match:
        """Waits for a debug-console line that matches, after the last line matched before (or from `start`
        on, when that is later)."""
        __tracebackhide__ = True  # a failure points at the test's line, with the PC's own story in the message
        timeout = self.timeout if timeout is None else timeout
        found = self.debug.wait_for(re.compile(pattern), max(self._cursor, start or 0), timeout)
        if found is None:
            raise PcFailure(self._failure_text(f"no debug-console line matched {pattern!r}", timeout))
        self._cursor = found[0] + 1
        return found[1]

    def wait_idle(self, pattern: str | None = None, timeout: float | None = None) -> re.Match:
        """Waits for the UI to settle after the latest input. An idle line that the driver printed before that
        input was sent (after the move of a click, say, while its press was still on the way) says nothing
        about the input's own work and is passed over."""
        __tracebackhide__ = True
        return self.wait_for_line(pattern or self.idle_pattern, timeout, self._input_sent)

    def mark(self) -> None:
        """From now on waits see only lines that arrive after this call."""
        self._cursor = len(self.debug.lines)

    def screenshot(self, path: Path | None = None) -> Image.Image:
        """The screen as the user sees it; saved as PNG when a path is given."""
        dump = self.workdir / "screen.ppm"
        self._command("screendump", filename=str(dump))
        with Image.open(dump) as picture:
            screen = picture.convert("RGB")
        dump.unlink()
        if path is not None:
            screen.save(path)
        return screen

    def variables(self) -> dict[tuple[str, uuid.UUID], varstore.Variable]:
        """The live variables in the flash, as the firmware left them."""
        return varstore.read_variables_from_file(self.drives.flash)

    def variable(self, name: str, guid: uuid.UUID = varstore.EFI_GLOBAL_VARIABLE_GUID) -> varstore.Variable | None:
        return self.variables().get((name, guid))

    def read_file(self, drive: str, path: str) -> bytes:
        """A file from "disk" or "usb". While the PC runs, read only what the firmware has finished writing."""
        return emulated_pc.read_file(self._drive(drive), path)

    def list_files(self, drive: str, folder: str = "") -> list[str]:
        return emulated_pc.list_files(self._drive(drive), folder)

    # --- input -----------------------------------------------------------------------------------------

    def send_key(self, name: str, hold_ms: int = KEY_HOLD_MS) -> None:
        """Presses and releases a key or a chord: "esc", "del", "f2", "up", "ret", "ctrl+alt+del", "a"."""
        self._press(keys.chord(name), hold_ms)

    def press_settled(self, *names: str) -> None:
        """Keys one at a time, each followed by the driver's word that it settled (keys that arrive during a
        repaint are lost)."""
        for name in names:
            self.send_key(name)
            self.wait_idle()

    def type_text(self, text: str, hold_ms: int = KEY_HOLD_MS) -> None:
        for character in text:
            self._press(keys.for_character(character), hold_ms)

    def move_pointer(self, x: int, y: int) -> None:
        """Moves the USB tablet's pointer to a pixel of the screen as it is now."""
        self._input(self._position(x, y))

    def click(self, x: int, y: int, button: str = "left") -> None:
        """Presses there and releases: two reports, so the guest sees the press. The move goes in the press's
        report, so that no line the move alone brings can pass for the click's."""
        self._input([*self._position(x, y), _button(button, True)])
        self._input([_button(button, False)])

    def drag(self, start: tuple[int, int], end: tuple[int, int], steps: int = 8) -> None:
        """Presses the left button at start, moves to end in even steps, each its own report, and releases."""
        self._input([*self._position(*start), _button("left", True)])
        for step in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * step // steps
            y = start[1] + (end[1] - start[1]) * step // steps
            self.move_pointer(x, y)
        self._input([_button("left", False)])

    # --- inner workings --------------------------------------------------------------------------------

    def _press(self, codes: list[str], hold_ms: int) -> None:
        self._input_sent = len(self.debug.lines)
        # QEMU queues the release behind the hold time, so presses stay in order without waiting here.
        self._command("send-key", keys=[{"type": "qcode", "data": code} for code in codes], **{"hold-time": hold_ms})

    def _position(self, x: int, y: int) -> list[dict]:
        """The tablet's events that put the pointer on a pixel of the screen as it is now."""
        width, height = self.screenshot().size
        if not (0 <= x < width and 0 <= y < height):
            raise ValueError(f"({x}, {y}) is off the {width} x {height} screen")
        return [_axis("x", x, width), _axis("y", y, height)]

    def _input(self, events: list[dict]) -> None:
        # Absolute positions go to the only device that takes them, the USB tablet.
        self._input_sent = len(self.debug.lines)
        self._command("input-send-event", events=events)

    def _command(self, command: str, **arguments) -> object:
        __tracebackhide__ = True
        if not self.running or self._qmp is None:
            raise PcFailure(self._failure_text(f"cannot {command}: the PC is off", 0))
        try:
            return self._qmp.execute(command, **arguments)
        except QmpError as error:
            self._settle()
            if self.running:
                raise  # QEMU refused the command itself and says why
            raise PcFailure(self._failure_text(f"{command} failed ({error})", 0)) from error

    def _settle(self) -> None:
        # A QEMU that dropped its connection is on its way out; its exit status and last words tell why.
        if self._process is not None:
            try:
                self._process.wait(SETTLE_TIMEOUT)
            except subprocess.TimeoutExpired:
                pass

    def _drive(self, name: str) -> Path:
        drives = {"disk": self.drives.disk, "usb": self.drives.usb}
        if name not in drives:
            raise ValueError(f"no drive {name!r}; there are {', '.join(drives)}")
        return drives[name]

    def _listen(self, name: str) -> socket.socket:
        path = self.workdir / name
        path.unlink(missing_ok=True)
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(str(path))
        listener.listen(1)
        return listener

    def _accept(self, listener: socket.socket) -> socket.socket:
        # Waits for QEMU to connect or to exit, whichever comes first.
        process_exit = os.pidfd_open(self._process.pid)
        try:
            ready, _, _ = select.select([listener, process_exit], [], [], self.timeout)
        finally:
            os.close(process_exit)
        if listener not in ready:
            raise PcFailure(self._failure_text("QEMU did not start", self.timeout))
        connection, _ = listener.accept()
        return connection

    def _failure_text(self, what: str, timeout: float) -> str:
        if self._process is not None and self._process.poll() is not None:
            state = f"the PC stopped (QEMU exit status {self._process.returncode})"
        else:
            state = f"waited {timeout:g} s"
        return (f"{what}: {state}.\n--- last debug-console lines ---\n{self.debug.tail()}\n"
                f"--- QEMU ---\n{_tail(self.qemu_log)}")

    def save_artifacts(self, folder: Path) -> None:
        """What a failed test leaves behind: the screen if the PC is still on, and the logs."""
        folder.mkdir(parents=True, exist_ok=True)
        if self.running:
            try:
                self.screenshot(folder / "screenshot.png")
            except Exception as error:  # the logs still matter when the screen cannot be had
                (folder / "screenshot-failed.txt").write_text(f"{error}\n")
        for log in (self.debug.log, self.serial_log, self.qemu_log):
            if log.exists():
                shutil.copyfile(log, folder / log.name)


def _axis(axis: str, pixel: int, size: int) -> dict:
    # Aims at the pixel's centre, so a guest that scales back and rounds down lands on the same pixel.
    return {"type": "abs", "data": {"axis": axis, "value": (2 * pixel + 1) * TABLET_MAX // (2 * size)}}


def _button(button: str, down: bool) -> dict:
    return {"type": "btn", "data": {"down": down, "button": button}}


def _copy_sparse(source: Path, copy: Path) -> None:
    subprocess.run(["cp", "--sparse=always", str(source), str(copy)], check=True)


def _die_with_parent() -> list[str]:
    # QEMU is killed with the test process even when that dies without running its teardown.
    return ["setpriv", "--pdeathsig", "KILL", "--"] if shutil.which("setpriv") else []


def _tail(path: Path, count: int = 10) -> str:
    if not path.exists():
        return "(nothing)"
    # CPU feature warnings repeat on every start and say nothing about a failure.
    lines = [line for line in path.read_text(errors="replace").splitlines() if "requested feature" not in line]
    return "\n".join(lines[-count:]) or "(nothing)"
