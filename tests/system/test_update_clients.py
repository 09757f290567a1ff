"""The update clients over the firmware's own network stack, against dnsmasq and nginx in a network namespace.

The PC's flash carries the board and a self-check driver that runs the clients the way the Internet update drives
them with fixed addresses; it says each step on the debug console. The tests check what the peers saw (the DNS
query, the requests on one connection) and what landed on the USB drive.
"""

from __future__ import annotations

import os
import random
import re
import shutil
import subprocess
import tempfile
from pathlib import Path

import pytest

import emulated_pc
from harness import PC
from update_server import FIXED_ADDRESS, NETMASK, SERVER_ADDRESS, Release, UpdateServer, crc32

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="the update server's network namespace needs root")

FIRMWARE_BUILD = emulated_pc.ROOT / "build" / "fw"
PYTHON = "/usr/bin/python3"
ARTIFACTS = emulated_pc.ROOT / "build" / "test-artifacts"
MODEL = "X570-VORN"
IMAGE_SIZE = 700 * 1024
NET_TIMEOUT = 300.0  # seconds: the clients' own time-outs end every wait well before this


def _image(seed: int) -> bytes:
    return random.Random(seed).randbytes(IMAGE_SIZE)


@pytest.fixture(scope="session")
def netcheck_firmware(tmp_path_factory) -> Path:
    """Our flash image with the board (whose sink prints the traces) and the clients' self-check in our volume."""
    parts = {
        "board": FIRMWARE_BUILD / "board" / "base" / "board.efi",
        "netcheck": FIRMWARE_BUILD / "tests" / "firmware" / "netcheck.efi",
        "shell": FIRMWARE_BUILD / "image" / "shell.efi",
    }
    platform_code = FIRMWARE_BUILD / "image" / "platform-code.fd"
    missing = [str(p) for p in (*parts.values(), platform_code) if not p.exists()]
    if missing:
        pytest.skip(f"the firmware build lacks {', '.join(missing)} (make firmware)")
    image = tmp_path_factory.mktemp("netcheck") / "netcheck.fd"
    files = [argument for key, path in parts.items() for argument in ("--file", f"{key}={path}")]
    subprocess.run([PYTHON, str(emulated_pc.ROOT / "tools" / "mkfd.py"), "--platform-code", str(platform_code),
                    *files, str(image)], check=True, capture_output=True)  # fmt: skip
    return image


@pytest.fixture
def server_folder(tmp_path):
    return tmp_path / "update-server"


@pytest.fixture
def start_pc(request, netcheck_firmware, images, accel):
    """Starts a PC on the server's network whose self-check uses `dns` as its resolver; a failed test keeps its
    logs in build/test-artifacts/<test name>/, like the PCs of `make_pc`."""
    made: list[PC] = []

    def start(server: UpdateServer, dns: str = SERVER_ADDRESS) -> PC:
        settings = f"{FIXED_ADDRESS} {NETMASK} {SERVER_ADDRESS} {dns} {server.index_path()}"
        workdir = Path(tempfile.mkdtemp(prefix="vorn-pc-"))
        machine = PC(workdir, netcheck_firmware, images.disk, images.usb, accel, launcher=server.netns_prefix(),
                     extra_args=server.qemu_args(settings))
        made.append(machine)
        return machine.start()

    yield start
    failed = any(getattr(getattr(request.node, f"report_{when}", None), "failed", False) for when in ("setup", "call"))
    for machine in made:
        try:
            if failed:
                machine.save_artifacts(ARTIFACTS / re.sub(r"[^\w.-]+", "_", request.node.name))
        finally:
            machine.close()
            shutil.rmtree(machine.workdir, ignore_errors=True)


def _check_lines(pc) -> dict[str, str]:
    """The self-check's lines up to its last one, by step."""
    pc.wait_for_line(r"VornNetCheck: done = ", timeout=NET_TIMEOUT)
    steps = {}
    for line in pc.debug.lines:
        found = re.match(r"VornNetCheck: (\S+) (?:= )?(.*)", line)
        if found:
            steps[found.group(1)] = found.group(2)
    return steps


def test_newest_release_is_found_fetched_on_one_connection_and_copied(start_pc, server_folder):
    newest = _image(4301)
    releases = [Release(4205, "02/01/2021", _image(4205)), Release(4301, "12/06/2021", newest),
                Release(4210, "03/03/2021", _image(4210))]
    with UpdateServer(server_folder, MODEL, releases) as server:
        pc = start_pc(server)
        steps = _check_lines(pc)
        assert steps["GetIdxIPbyName"] == f"EFI_SUCCESS, {SERVER_ADDRESS}"
        assert steps["newest"] == f"4301 {MODEL}-4301.zip"
        assert steps["DownloadFile"] == f"EFI_SUCCESS, {IMAGE_SIZE} bytes, crc {crc32(newest):08x}, {MODEL}-4301.CAP"
        assert steps["done"] == "EFI_SUCCESS"
        pc.power_off()
        assert pc.read_file("usb", f"{MODEL}-4301.CAP") == newest

        assert re.search(rf"query\[A\] update\.vorn\.example from {re.escape(FIXED_ADDRESS)}", server.dns_log())
        requests = [line.split() for line in server.access_log()]
        assert [r[5] for r in requests] == [server.index_path(), f"/pub/VORN/mb/fw/{MODEL}-4301.zip"]
        assert all(r[0] == FIXED_ADDRESS and r[3] == '"update.vorn.example"' and r[7] == "200" for r in requests)
        assert requests[0][1] == requests[1][1], "the download did not reuse the index's connection"


def test_corrupt_or_missing_release_fails_and_writes_nothing(start_pc, server_folder):
    releases = [Release(4301, "12/06/2021", _image(1))]
    with UpdateServer(server_folder, MODEL, releases) as server:
        archive = server.www / "pub/VORN/mb/fw" / f"{MODEL}-4301.zip"
        data = bytearray(archive.read_bytes())
        for at in range(200, 4000, 97):  # inside the deflate data, past the local header
            data[at] ^= 0x5A
        archive.write_bytes(bytes(data))
        pc = start_pc(server)
        steps = _check_lines(pc)
        assert steps["DownloadFile"].startswith("EFI_CRC_ERROR, 0 bytes")
        assert steps["done"] == "EFI_CRC_ERROR"

        # The same PC again, now with the release gone from the server: a 404.
        archive.unlink()
        pc.power_cycle()
        steps = _check_lines(pc)
        assert not steps["DownloadFile"].startswith("EFI_SUCCESS")
        pc.power_off()
        assert f"{MODEL}-4301.CAP" not in pc.list_files("usb")
        assert server.access_log()[-1].split()[7] == "404"


def test_unreachable_resolver_ends_the_check_without_a_request(start_pc, server_folder):
    with UpdateServer(server_folder, MODEL, [Release(4301, "12/06/2021", _image(2))]) as server:
        # Nothing lives at this address on the server's network.
        pc = start_pc(server, dns="10.55.0.9")
        steps = _check_lines(pc)
        assert not steps["GetIdxIPbyName"].startswith("EFI_SUCCESS")
        assert steps["done"] != "EFI_SUCCESS"
        assert server.access_log() == []
