"""A QEMU machine protocol client: one command at a time, events kept for whoever waits on them."""

from __future__ import annotations

import json
import socket
import time


class QmpError(RuntimeError):
    """QEMU refused a command, or the connection ended."""


class Qmp:
    def __init__(self, connection: socket.socket, timeout: float):
        self._socket = connection
        self._timeout = timeout
        self._buffer = b""
        self._next_id = 0
        self.events: list[dict] = []
        greeting = self._read_message(time.monotonic() + timeout)
        if "QMP" not in greeting:
            raise QmpError(f"QEMU did not greet with QMP: {greeting}")
        self.execute("qmp_capabilities")

    def close(self) -> None:
        self._socket.close()

    def execute(self, command: str, **arguments) -> object:
        """Runs one command and returns its result; a refusal raises with QEMU's own words."""
        self._next_id += 1
        request = {"execute": command, "id": self._next_id}
        if arguments:
            request["arguments"] = arguments
        try:
            self._socket.sendall(json.dumps(request).encode() + b"\n")
        except OSError as error:
            raise QmpError(f"{command}: QEMU is gone ({error})") from error
        deadline = time.monotonic() + self._timeout
        while True:
            message = self._read_message(deadline)
            if "event" in message:
                self.events.append(message)
            elif message.get("id") == self._next_id:
                if "error" in message:
                    raise QmpError(f"{command}: {message['error'].get('desc', message['error'])}")
                return message.get("return")

    def wait_event(self, name: str, timeout: float) -> dict:
        """The first event of that name that nobody has taken yet."""
        deadline = time.monotonic() + timeout
        while True:
            for index, event in enumerate(self.events):
                if event["event"] == name:
                    return self.events.pop(index)
            message = self._read_message(deadline)
            if "event" in message:
                self.events.append(message)

    def _read_message(self, deadline: float) -> dict:
        while b"\n" not in self._buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise QmpError("QEMU did not answer in time")
            self._socket.settimeout(remaining)
            try:
                chunk = self._socket.recv(65536)
            except socket.timeout:
                continue
            except OSError as error:
                raise QmpError(f"the QMP connection failed: {error}") from error
            if not chunk:
                raise QmpError("QEMU closed the QMP connection")
            self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return json.loads(line)
