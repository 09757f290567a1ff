"""The update clients over the firmware's own network stack, against dnsmasq and nginx in a network namespace.

The PC carries a self-check driver that runs the clients the way the Internet update drives them with fixed
addresses; it says each step on the debug console. The tests check what the peers saw (the DNS query, the requests
on one connection) and what landed on the USB drive.
"""

from __future__ import annotations

import os
import random
import re

import pytest

from update_server import FIXED_ADDRESS, NETMASK, SERVER_ADDRESS, Release, UpdateServer, crc32

pytestmark = pytest.mark.skipif(os.geteuid() != 0, reason="the update server's network namespace needs root")

MODEL = "X570-VORN"
IMAGE_SIZE = 700 * 1024
NET_TIMEOUT = 300.0  # seconds: the clients' own time-outs end every wait well before this


def _image(seed: int) -> bytes:
    return random.Random(seed).randbytes(IMAGE_SIZE)


@pytest.fixture
def server_folder(tmp_path):
    return tmp_path / "update-server"


def _start(make_pc, server: UpdateServer):
    settings = f"{FIXED_ADDRESS} {NETMASK} {SERVER_ADDRESS} {SERVER_ADDRESS} {server.index_path()}"
    return make_pc(launcher=server.netns_prefix(), extra_args=server.qemu_args(settings)).start()


def _check_lines(pc) -> dict[str, str]:
    """The self-check's lines up to its last one, by step."""
    pc.wait_for_line(r"VornNetCheck: done = ", timeout=NET_TIMEOUT)
    steps = {}
    for line in pc.debug.lines:
        found = re.match(r"VornNetCheck: (\S+) (?:= )?(.*)", line)
        if found:
            steps[found.group(1)] = found.group(2)
    return steps


def test_newest_release_is_found_fetched_on_one_connection_and_copied(make_pc, server_folder):
    newest = _image(4301)
    releases = [Release(4205, "02/01/2021", _image(4205)), Release(4301, "12/06/2021", newest),
                Release(4210, "03/03/2021", _image(4210))]
    with UpdateServer(server_folder, MODEL, releases) as server:
        pc = _start(make_pc, server)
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


def test_corrupt_or_missing_release_fails_and_writes_nothing(make_pc, server_folder):
    releases = [Release(4301, "12/06/2021", _image(1))]
    with UpdateServer(server_folder, MODEL, releases) as server:
        archive = server.www / "pub/VORN/mb/fw" / f"{MODEL}-4301.zip"
        data = bytearray(archive.read_bytes())
        for at in range(200, 4000, 97):  # inside the deflate data, past the local header
            data[at] ^= 0x5A
        archive.write_bytes(bytes(data))
        pc = _start(make_pc, server)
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


def test_unreachable_resolver_ends_the_check_without_a_request(make_pc, server_folder):
    with UpdateServer(server_folder, MODEL, [Release(4301, "12/06/2021", _image(2))]) as server:
        # Nothing lives at this address on the server's network.
        settings = f"{FIXED_ADDRESS} {NETMASK} {SERVER_ADDRESS} 10.55.0.9 {server.index_path()}"
        pc = make_pc(launcher=server.netns_prefix(), extra_args=server.qemu_args(settings)).start()
        steps = _check_lines(pc)
        assert not steps["GetIdxIPbyName"].startswith("EFI_SUCCESS")
        assert steps["done"] != "EFI_SUCCESS"
        assert server.access_log() == []
