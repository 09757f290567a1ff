"""The update over the Internet on the emulated PC, against dnsmasq and nginx in a network namespace of its own.

From the update utility's method pop-up the user picks the Internet; with the network stack off the PC asks, turns
it on and restarts into the utility by itself. The connection page then brings the link up by DHCP, fetches the
board's index, offers the newest release, downloads and unzips it, has the image's own driver check it and flashes
it; after the reset the new firmware runs. Failures (a missing release, a corrupt ZIP) show the page's message and
write nothing.
"""

from __future__ import annotations

import os
import re
import shutil
import tempfile
import uuid
from pathlib import Path

import pytest

import emulated_pc
from harness import PC
from test_passwords import put_variable
from test_setup_road import _enter_setup, needs_driver
from update_server import (FIXED_ADDRESS, NETMASK, PC_MAC, SERVER_ADDRESS, SESSION_CLIENT, PppoeAccount, Release,
                           UpdateServer)

pytestmark = [
    pytest.mark.skipif(os.geteuid() != 0, reason="the update server's network namespace needs root"),
    needs_driver,
]

ROOT = emulated_pc.ROOT
CAPSULE = ROOT / "build" / "update.cap"
ARTIFACTS = ROOT / "build" / "test-artifacts"
MODEL = "X570-VORN"
NV_BS_RT = 0x7
ITEM_CONTROL = ("SIBoardItemControl", uuid.UUID("0024FD50-3BC1-436C-BDDD-2C92515C1285"))
ITEM_CONTROL_SIZE = 29
ITEM_CONTROL_INTERNET = 24
NETWORK_STACK = ("NetworkStackVar", uuid.UUID("D1405D16-7AFC-4695-BB12-41459D3695A2"))
SETUP = ("Setup", uuid.UUID("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"))
OUR_VOLUME = slice(0, 4 << 20)
NET_TIMEOUT = 300.0

# Centres of the buttons on the 1024 x 768 screen.
METHOD_INTERNET = (632, 365)


@pytest.fixture
def online_pc(request, images, accel):
    """Starts a PC with the real firmware on the update server's network; its logs are kept when the test fails."""
    made: list[PC] = []

    def start(server: UpdateServer, first_boot=None) -> PC:
        workdir = Path(tempfile.mkdtemp(prefix="vorn-pc-"))
        machine = PC(workdir, images.firmware, images.disk, images.usb, accel, launcher=server.netns_prefix(),
                     extra_args=server.qemu_args())
        made.append(machine)
        # A first start fills the variable store; the board then offers the Internet method.
        machine.start()
        machine.wait_idle()
        machine.power_off()
        control = bytearray(ITEM_CONTROL_SIZE)
        control[7] = 1
        control[ITEM_CONTROL_INTERNET] = 1
        put_variable(machine.drives.flash, *ITEM_CONTROL, NV_BS_RT, bytes(control))
        put_variable(machine.drives.flash, *ENTER_QV_UPDATE, 0x3, b"\x01")
        if first_boot is not None:
            first_boot(machine)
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


ENTER_QV_UPDATE = ("EnterQvUpdate", uuid.UUID("96569704-FCF8-4D11-9972-95C0E1FF65B7"))


def _choose_internet(pc):
    """Setup opens the utility ("EnterQvUpdate"), then its method pop-up: "via Internet" twice."""
    _enter_setup(pc)
    pc.wait_for_line(r"update: page shown", timeout=NET_TIMEOUT)
    pc.wait_idle()
    pc.click(*METHOD_INTERNET)
    pc.wait_idle()
    pc.click(*METHOD_INTERNET)


def _connect_by_dhcp(pc, screens):
    pc.wait_for_line(r"internet: panel 0")
    pc.wait_idle()
    screens.save(pc, "internet-connection-type")
    pc.send_key("ret")  # DHCP once: marked
    pc.wait_idle()
    pc.send_key("ret")  # and again: connect
    pc.wait_for_line(r"internet: link up, type 1", timeout=NET_TIMEOUT)


def _idle_after_download(pc):
    """The download's progress box repaints while it runs, and an idle line may come then; the next one needs
    input, so a pointer move (off every button) asks for it once the screen after the download has settled."""
    pc.move_pointer(1000, 740)
    pc.wait_idle()


@pytest.mark.skipif(not CAPSULE.exists(), reason="the build made no signed capsule")
@pytest.mark.screens
def test_the_stack_is_switched_on_then_dhcp_fetches_checks_and_flashes_the_newest(online_pc, screens, tmp_path):
    new_image = CAPSULE.read_bytes()
    releases = [Release(4205, "02/01/2021", b"\0" * 4096), Release(4301, "12/06/2021", new_image),
                Release(4210, "03/03/2021", b"\1" * 4096)]
    with UpdateServer(tmp_path / "server", MODEL, releases) as server:

        def stack_off(machine):
            put_variable(machine.drives.flash, *NETWORK_STACK, 0x7, bytes(8))

        pc = online_pc(server, stack_off)
        volume_before = pc.drives.flash.read_bytes()[OUR_VOLUME]
        _choose_internet(pc)
        # The stack is off: the question, Yes, and the PC restarts into the utility by itself.
        pc.wait_idle()
        screens.save(pc, "internet-enable-stack")
        pc.send_key("ret")
        pc.wait_for_line(r"VornBootManager: ", timeout=NET_TIMEOUT)
        _choose_internet(pc)
        _connect_by_dhcp(pc, screens)

        assert pc.wait_for_line(r"internet: newest (\d+), running (\d+)", timeout=NET_TIMEOUT).groups() == (
            "4301", "4204")
        pc.wait_for_line(r"internet: panel 3")
        pc.wait_idle()
        screens.save(pc, "internet-note")
        requests = [line.split() for line in server.access_log()]
        assert requests[0][5] == f"/pub/VORN/mb/idx/AM4/private/{MODEL}.idx"

        pc.send_key("ret")  # OK: download
        assert int(pc.wait_for_line(r"internet: downloaded (\d+) bytes", timeout=NET_TIMEOUT).group(1)) == len(
            new_image)
        pc.wait_for_line(r"flash: carried driver EFI_SUCCESS", timeout=NET_TIMEOUT)
        _idle_after_download(pc)
        screens.save(pc, "internet-confirm")
        assert pc.drives.flash.read_bytes()[OUR_VOLUME] == volume_before
        requests = [line.split() for line in server.access_log()]
        assert requests[1][5] == f"/pub/VORN/mb/fw/{MODEL}-4301.zip"
        assert requests[0][1] == requests[1][1], "the download did not reuse the index's connection"

        pc.send_key("ret")  # update: Yes
        pc.wait_for_line(r"update: flash done", timeout=600)
        pc.wait_for_line(r"VornBootManager: ", timeout=300)
        assert pc.wait_for_line(r"flash: resident driver .*4301").group(0)
        assert pc.drives.flash.read_bytes()[OUR_VOLUME] == new_image[512:]


@pytest.mark.screens
def test_a_missing_or_corrupt_release_shows_file_not_found_and_writes_nothing(online_pc, screens, tmp_path):
    releases = [Release(4301, "12/06/2021", os.urandom(256 * 1024))]
    with UpdateServer(tmp_path / "server", MODEL, releases) as server:

        def stack_on(machine):
            put_variable(machine.drives.flash, *NETWORK_STACK, 0x7, bytes([1]) + bytes(7))
            setup = bytearray(machine.variable("Setup", uuid.UUID("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9")).data)
            setup[440] = 6
            put_variable(machine.drives.flash, "Setup", uuid.UUID("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9"), 0x7,
                         bytes(setup))

        archive = server.www / "pub/VORN/mb/fw" / f"{MODEL}-4301.zip"
        data = bytearray(archive.read_bytes())
        for at in range(200, 4000, 97):  # inside the deflate data, past the local header
            data[at] ^= 0x5A
        archive.write_bytes(bytes(data))
        pc = online_pc(server, stack_on)
        volume_before = pc.drives.flash.read_bytes()[OUR_VOLUME]
        _choose_internet(pc)
        _connect_by_dhcp(pc, screens)
        pc.wait_for_line(r"internet: panel 3")
        pc.wait_idle()
        pc.send_key("ret")  # OK: download the corrupt release
        assert pc.wait_for_line(r"internet: result (\d)", timeout=NET_TIMEOUT).group(1) == "3"
        pc.wait_for_line(r"internet: panel 4")
        _idle_after_download(pc)
        screens.save(pc, "internet-file-not-found")
        pc.send_key("ret")
        pc.wait_idle()
        pc.power_off()
        assert pc.drives.flash.read_bytes()[OUR_VOLUME] == volume_before
        assert f"{MODEL}-4301.CAP" not in pc.list_files("usb")


# The connection page's buttons.
TYPE_PPPOE = (511, 308)
TYPE_FIXED_IP = (684, 308)
SETTINGS_BACK = (580, 506)
FIXED_OK = (708, 506)
PPPOE_BACK = (580, 410)


def _type(pc, text: str):
    """One key at a time: a key that arrives while the screen repaints is dropped."""
    for character in text:
        pc.type_text(character)
        pc.wait_idle()


def _type_octets(pc, address: str):
    for octet in address.split("."):
        pc.send_key("backspace")
        pc.wait_idle()
        _type(pc, octet)
        pc.send_key("ret")  # the box takes its value
        pc.wait_idle()
        pc.send_key("down")
        pc.wait_idle()


@pytest.mark.screens
def test_fixed_addresses_reach_the_server_and_an_up_to_date_board_keeps_the_link(online_pc, screens, tmp_path):
    releases = [Release(4204, "11/30/2018", b"\0" * 4096)]
    with UpdateServer(tmp_path / "server", MODEL, releases) as server:

        def stack_on(machine):
            put_variable(machine.drives.flash, *NETWORK_STACK, 0x7, bytes([1]) + bytes(7))
            setup = bytearray(machine.variable("Setup", SETUP[1]).data)
            setup[440] = 6
            put_variable(machine.drives.flash, *SETUP, 0x7, bytes(setup))

        pc = online_pc(server, stack_on)
        _choose_internet(pc)
        pc.wait_for_line(r"internet: panel 0")
        pc.wait_idle()
        # PPPoE once, then again: its panel, with the password masked.
        pc.click(*TYPE_PPPOE)
        pc.wait_idle()
        pc.click(*TYPE_PPPOE)
        pc.wait_for_line(r"internet: panel 1")
        pc.wait_idle()
        pc.move_pointer(1000, 740)  # out of the way: the focus shows alone
        _type(pc, "user")
        pc.send_key("down")
        pc.wait_idle()
        _type(pc, "secret")
        screens.save(pc, "internet-pppoe")
        pc.click(*PPPOE_BACK)
        pc.wait_for_line(r"internet: panel 0")
        pc.wait_idle()

        pc.click(*TYPE_FIXED_IP)
        pc.wait_idle()
        pc.click(*TYPE_FIXED_IP)
        pc.wait_for_line(r"internet: panel 2")
        pc.wait_idle()
        pc.move_pointer(1000, 740)
        for address in (FIXED_ADDRESS, NETMASK, SERVER_ADDRESS, SERVER_ADDRESS):
            _type_octets(pc, address)
        screens.save(pc, "internet-fixed-ip")
        pc.click(*FIXED_OK)
        pc.wait_for_line(r"internet: link up, type 3", timeout=NET_TIMEOUT)
        assert pc.wait_for_line(r"internet: result (\d)", timeout=NET_TIMEOUT).group(1) == "4"
        pc.wait_idle()
        screens.save(pc, "internet-up-to-date")
        assert re.search(rf"query\[A\] \S+\.vorn\.example from {re.escape(FIXED_ADDRESS)}", server.dns_log())
        requests = [line.split() for line in server.access_log()]
        assert [r[0] for r in requests] == [FIXED_ADDRESS]


# The PPPoE panel's OK, and the utility page's Internet button.
PPPOE_OK = (708, 410)
UTILITY_INTERNET = (363, 262)


def _stack_on(machine):
    put_variable(machine.drives.flash, *NETWORK_STACK, 0x7, bytes([1]) + bytes(7))
    setup = bytearray(machine.variable(*SETUP).data)
    setup[440] = 6
    put_variable(machine.drives.flash, *SETUP, 0x7, bytes(setup))


def _replace_text(pc, text: str, old_length: int):
    """The boxes keep what was typed before, for a second try: it goes first."""
    for _ in range(old_length):
        pc.send_key("backspace")
        pc.wait_idle()
    _type(pc, text)


def _connect_by_pppoe(pc, account: str, password: str, typed_before: tuple[str, str] = ("", "")):
    pc.wait_for_line(r"internet: panel 0")
    pc.wait_idle()
    pc.click(*TYPE_PPPOE)
    pc.wait_idle()
    pc.click(*TYPE_PPPOE)
    pc.wait_for_line(r"internet: panel 1")
    pc.wait_idle()
    pc.move_pointer(1000, 740)
    _replace_text(pc, account, len(typed_before[0]))
    pc.send_key("down")
    pc.wait_idle()
    _replace_text(pc, password, len(typed_before[1]))
    pc.click(*PPPOE_OK)


def _holds_secret(lines: list[str], secret: str) -> bool:
    """The secret as text, or as the hex of a frame dump (with or without blanks between the bytes)."""
    text = "\n".join(lines).lower()
    flat = re.sub(r"[^0-9a-f]", "", text)
    return secret in text or secret.encode().hex() in flat


@pytest.mark.skipif(not CAPSULE.exists(), reason="the build made no signed capsule")
@pytest.mark.screens
def test_pppoe_refuses_a_wrong_password_then_updates_over_the_session(online_pc, screens, tmp_path):
    new_image = CAPSULE.read_bytes()
    releases = [Release(4301, "12/06/2021", new_image)]
    password = "s3cr3tPass"
    account = PppoeAccount("vornuser", password, auth="chap")
    with UpdateServer(tmp_path / "server", MODEL, releases, pppoe=account, capture=True) as server:
        pc = online_pc(server, _stack_on)
        volume_before = pc.drives.flash.read_bytes()[OUR_VOLUME]
        _choose_internet(pc)

        # A wrong password: the concentrator refuses it, and the page says so; nothing waits for ever.
        _connect_by_pppoe(pc, "vornuser", "wrongpass")
        assert pc.wait_for_line(r"internet: result (\d)", timeout=NET_TIMEOUT).group(1) == "1"
        pc.wait_for_line(r"internet: panel 4")
        pc.wait_idle()
        screens.save(pc, "internet-pppoe-refused")
        assert "CHAP: refused" in server.pppoe_log()
        pc.send_key("ret")  # OK: back to the utility page
        pc.wait_idle()

        # The second try, with the right password, brings the session up and reaches the servers through it.
        pc.click(*UTILITY_INTERNET)
        _connect_by_pppoe(pc, "vornuser", password, typed_before=("vornuser", "wrongpass"))
        pc.wait_for_line(r"internet: link up, type 2", timeout=NET_TIMEOUT)
        assert "IPCP opened" in server.pppoe_log()
        assert pc.wait_for_line(r"internet: newest (\d+), running (\d+)", timeout=NET_TIMEOUT).groups() == (
            "4301", "4204")
        requests = [line.split() for line in server.access_log()]
        assert requests[0][0] == SESSION_CLIENT, "the index did not come over the session"
        assert re.search(rf"query\[A\] \S+\.vorn\.example from {re.escape(SESSION_CLIENT)}", server.dns_log())
        pc.wait_for_line(r"internet: panel 3")
        pc.wait_idle()
        pc.send_key("ret")  # OK: download
        assert int(pc.wait_for_line(r"internet: downloaded (\d+) bytes", timeout=NET_TIMEOUT).group(1)) == len(
            new_image)
        pc.wait_for_line(r"flash: carried driver EFI_SUCCESS", timeout=NET_TIMEOUT)
        _idle_after_download(pc)
        assert pc.drives.flash.read_bytes()[OUR_VOLUME] == volume_before
        pc.send_key("ret")  # update: Yes
        pc.wait_for_line(r"update: flash done", timeout=600)
        pc.wait_for_line(r"VornBootManager: ", timeout=300)
        assert pc.drives.flash.read_bytes()[OUR_VOLUME] == new_image[512:]
        # A real dissector reads every frame the PC sent, discovery, PPP and the IPv4 inside, without complaint.
        assert server.malformed_frames() == []
        assert server.frame_count(f"eth.src == {PC_MAC} && pppoe.code == 0x09") >= 2, "no PADI was seen"
        assert server.frame_count(f"eth.src == {PC_MAC} && chap.code == 2") >= 2
        assert server.frame_count(f"eth.src == {PC_MAC} && pppoes && tcp") > 0
        for secret in (password, "wrongpass"):
            assert not _holds_secret(pc.debug.lines, secret.lower()), "a password reached the debug log"
            assert not _holds_secret(server.pppoe_log().splitlines(), secret.lower()), "the concentrator logged it"


@pytest.mark.screens
def test_pppoe_with_pap_reaches_the_server_and_an_up_to_date_board_keeps_the_session(online_pc, screens, tmp_path):
    releases = [Release(4204, "11/30/2018", b"\0" * 4096)]
    account = PppoeAccount("vornuser", "papPass77", auth="pap")
    with UpdateServer(tmp_path / "server", MODEL, releases, pppoe=account) as server:
        pc = online_pc(server, _stack_on)
        _choose_internet(pc)
        _connect_by_pppoe(pc, "vornuser", "papPass77")
        pc.wait_for_line(r"internet: link up, type 2", timeout=NET_TIMEOUT)
        assert pc.wait_for_line(r"internet: result (\d)", timeout=NET_TIMEOUT).group(1) == "4"
        pc.wait_idle()
        screens.save(pc, "internet-pppoe-up-to-date")
        log = server.pppoe_log()
        assert "PAP: accepted" in log and "IPCP opened" in log

        # The link stays up: the Internet button fetches the index again at once, over the same session.
        pc.send_key("ret")  # OK: back to the utility page
        pc.wait_idle()
        pc.click(*UTILITY_INTERNET)
        assert pc.wait_for_line(r"internet: (newest|link up)", timeout=NET_TIMEOUT).group(1) == "newest"
        assert pc.wait_for_line(r"internet: result (\d)", timeout=NET_TIMEOUT).group(1) == "4"
        log = server.pppoe_log()
        assert log.count("IPCP opened") == 1
        assert "ends" not in log and "PADT" not in log, "the session was ended though the board is up to date"
        assert [line.split()[0] for line in server.access_log()] == [SESSION_CLIENT] * 2
        assert not _holds_secret(pc.debug.lines, "pappass77"), "the password reached the debug log"


@pytest.mark.parametrize("auth", ["chap", "pap"])
def test_pppoe_against_the_packaged_concentrator_negotiates_the_session(online_pc, tmp_path, auth):
    """The packaged PPPoE server with a PPP peer behind its session relay: discovery, LCP, the authentication it
    asks for and IPCP run against real implementations, and the PC's frames dissect cleanly. The peer then ends its
    side of IPCP for want of an address of its own, so the data road is left to the scripted concentrator's tests;
    the page still ends in its stated message."""
    releases = [Release(4204, "11/30/2018", b"\0" * 4096)]
    account = PppoeAccount("vornuser", "acPass42", auth=auth)
    with UpdateServer(tmp_path / "server", MODEL, releases, pppoe=account, concentrator="pppoe-server",
                      capture=True) as server:  # fmt: skip
        pc = online_pc(server, _stack_on)
        _choose_internet(pc)
        _connect_by_pppoe(pc, "vornuser", "acPass42")
        pc.wait_for_line(r"IPCP Current State = OPENED", timeout=NET_TIMEOUT)
        pc.wait_for_line(r"internet: result (\d)", timeout=NET_TIMEOUT)
        ac, us = f"eth.dst == {PC_MAC}", f"eth.src == {PC_MAC}"
        assert server.frame_count(f"{ac} && pppoed && pppoe.code == 0x65") == 1, "no session was granted"
        assert server.frame_count(f"{ac} && lcp && ppp.code == 2") >= 1, "our LCP request was not acknowledged"
        if auth == "chap":
            assert server.frame_count(f"{us} && chap.code == 2") >= 1
            assert server.frame_count(f"{ac} && chap.code == 3") >= 1, "the concentrator did not accept the answer"
        else:
            assert server.frame_count(f"{us} && pap.code == 1") >= 1
            assert server.frame_count(f"{ac} && pap.code == 2") >= 1, "the concentrator did not accept the account"
        assert server.frame_count(f"{ac} && ipcp && ppp.code == 3") >= 1, "no address was offered"
        assert server.frame_count(f"{ac} && ipcp && ppp.code == 2") >= 1, "our IPCP request was not acknowledged"
        assert server.frame_count(f"{us} && ipcp && ppp.code == 2") >= 1
        assert server.malformed_frames() == []
        assert not _holds_secret(pc.debug.lines, "acpass42"), "the password reached the debug log"
