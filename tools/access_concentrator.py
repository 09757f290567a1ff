#!/usr/bin/python3
"""A PPPoE access concentrator for the emulated PC, on raw Ethernet inside the update server's network namespace.

It offers the service "BIOS" with an AC-Name and a cookie, grants one session, runs LCP, authenticates the client
with PAP or CHAP-MD5, assigns the client an address and the resolver by IPCP, and then carries the session's IPv4
packets through a TUN device of the namespace, so that the namespace's own DNS and HTTP servers answer them. As a
concentrator should, it sends its own requests first and repeats them until they are answered; the client never
repeats its own.

The account arrives on standard input as one JSON line {"account": ..., "password": ...}, so it shows in no process
list, and the log never holds the password, neither as text nor in a frame dump. Run it with `ip netns exec`.
"""

from __future__ import annotations

import argparse
import fcntl
import hashlib
import json
import os
import select
import socket
import struct
import subprocess
import sys
import time
from dataclasses import dataclass, field

ETH_P_ALL = 0x0003
ETH_P_DISCOVERY = 0x8863
ETH_P_SESSION = 0x8864
PACKET_OUTGOING = 4
BROADCAST = b"\xff" * 6

PADI, PADO, PADR, PADS, PADT = 0x09, 0x07, 0x19, 0x65, 0xA7
TAG_END, TAG_SERVICE_NAME, TAG_AC_NAME, TAG_HOST_UNIQ, TAG_AC_COOKIE = 0x0000, 0x0101, 0x0102, 0x0103, 0x0104
SERVICE = b"BIOS"
AC_NAME = b"vorn-ac"

PPP_IPV4, PPP_IPCP, PPP_LCP, PPP_PAP, PPP_CHAP = 0x0021, 0x8021, 0xC021, 0xC023, 0xC223
CONF_REQ, CONF_ACK, CONF_NAK, CONF_REJ, TERM_REQ, TERM_ACK, CODE_REJ, PROTO_REJ, ECHO_REQ, ECHO_REP = range(1, 11)
LCP_MRU, LCP_AUTH, LCP_MAGIC = 1, 3, 5
IPCP_ADDRESS, IPCP_DNS1, IPCP_DNS2 = 3, 129, 131
CHAP_MD5 = 5
MRU = 1492
RESEND_SECONDS = 2.0
MAX_RESENDS = 10

TUNSETIFF = 0x400454CA
IFF_TUN = 0x0001
IFF_NO_PI = 0x1000


def ip_bytes(text: str) -> bytes:
    return socket.inet_aton(text)


def tags_of(payload: bytes) -> dict[int, bytes] | None:
    """The discovery tags, or None when one runs past the payload."""
    tags: dict[int, bytes] = {}
    at = 0
    while at + 4 <= len(payload):
        kind, length = struct.unpack_from("!HH", payload, at)
        if at + 4 + length > len(payload):
            return None
        if kind == TAG_END:
            break
        tags.setdefault(kind, payload[at + 4:at + 4 + length])
        at += 4 + length
    return tags


def tag(kind: int, value: bytes) -> bytes:
    return struct.pack("!HH", kind, len(value)) + value


def options_of(data: bytes) -> list[tuple[int, bytes]] | None:
    options = []
    at = 0
    while at < len(data):
        if at + 2 > len(data):
            return None
        kind, length = data[at], data[at + 1]
        if length < 2 or at + length > len(data):
            return None
        options.append((kind, data[at + 2:at + length]))
        at += length
    return options


def option(kind: int, value: bytes) -> bytes:
    return bytes([kind, len(value) + 2]) + value


@dataclass
class Negotiation:
    """One control protocol's two halves: our request until it is acked, and the client's."""

    ours_acked: bool = False
    theirs_acked: bool = False
    identifier: int = 0
    sent_at: float = 0.0
    resends: int = 0

    @property
    def opened(self) -> bool:
        return self.ours_acked and self.theirs_acked


@dataclass
class Session:
    client: bytes
    session_id: int
    lcp: Negotiation = field(default_factory=Negotiation)
    ipcp: Negotiation = field(default_factory=Negotiation)
    authenticated: bool = False
    refused: bool = False
    challenge: bytes = b""
    challenge_id: int = 0
    challenge_sent_at: float = 0.0
    magic: bytes = b""


class AccessConcentrator:
    def __init__(self, interface: str, tun: str, auth: str, account: str, password: str, local: str, peer: str,
                 dns: str, log) -> None:
        self.interface = interface
        self.auth = auth
        self.account = account.encode()
        self.password = password.encode()
        self.local = ip_bytes(local)
        self.peer = ip_bytes(peer)
        self.dns = ip_bytes(dns)
        self.log = log
        with open(f"/sys/class/net/{interface}/address") as address:
            self.mac = bytes.fromhex(address.read().strip().replace(":", ""))
        self.raw = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(ETH_P_ALL))
        self.raw.bind((interface, 0))
        # The PC may send faster than this loop turns; a deep queue and draining it on each turn keep frames.
        self.raw.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
        self.raw.setblocking(False)
        self.tun = self._open_tun(tun, local, peer)
        self.cookie_key = os.urandom(16)
        self.sessions: dict[int, Session] = {}
        self.next_session = 0x2A17
        self.next_identifier = 1

    # --- plumbing ----------------------------------------------------------------------------------------------

    @staticmethod
    def _open_tun(name: str, local: str, peer: str) -> int:
        descriptor = os.open("/dev/net/tun", os.O_RDWR | os.O_NONBLOCK)
        fcntl.ioctl(descriptor, TUNSETIFF, struct.pack("16sH", name.encode(), IFF_TUN | IFF_NO_PI))
        for argv in (["ip", "addr", "add", local, "peer", peer, "dev", name],
                     ["ip", "link", "set", name, "mtu", str(MRU), "up"]):
            subprocess.run(argv, check=True, capture_output=True)
        return descriptor

    def say(self, text: str) -> None:
        print(f"{time.monotonic():.3f} {text}", file=self.log, flush=True)

    def send(self, destination: bytes, ether_type: int, payload: bytes) -> None:
        frame = destination + self.mac + struct.pack("!H", ether_type) + payload
        for _ in range(50):
            try:
                self.raw.send(frame)
                return
            except BlockingIOError:  # the socket is non-blocking for the reads: wait for room
                select.select([], [self.raw], [], 0.1)
        self.say("a frame to the client was dropped: the wire stayed busy")

    def send_discovery(self, destination: bytes, code: int, session_id: int, tags: bytes) -> None:
        self.send(destination, ETH_P_DISCOVERY, struct.pack("!BBHH", 0x11, code, session_id, len(tags)) + tags)

    def send_ppp(self, session: Session, protocol: int, code: int, identifier: int, data: bytes) -> None:
        packet = struct.pack("!HBBH", protocol, code, identifier, len(data) + 4) + data
        self.send(session.client, ETH_P_SESSION, struct.pack("!BBHH", 0x11, 0, session.session_id, len(packet))
                  + packet)

    def identifier(self) -> int:
        self.next_identifier = self.next_identifier % 255 + 1
        return self.next_identifier

    # --- discovery ---------------------------------------------------------------------------------------------

    def cookie(self, client: bytes) -> bytes:
        return hashlib.sha256(self.cookie_key + client).digest()[:16]

    def on_discovery(self, source: bytes, destination: bytes, frame: bytes) -> None:
        if len(frame) < 6:
            return
        version, code, session_id, length = struct.unpack_from("!BBHH", frame)
        tags = tags_of(frame[6:6 + length]) if version == 0x11 and 6 + length <= len(frame) else None
        if tags is None:
            self.say(f"discovery: malformed frame from {source.hex(':')}")
            return
        uniq = tag(TAG_HOST_UNIQ, tags[TAG_HOST_UNIQ]) if TAG_HOST_UNIQ in tags else b""
        if code == PADI:
            service = tags.get(TAG_SERVICE_NAME)
            self.say(f"PADI from {source.hex(':')} service {service!r}")
            if service not in (SERVICE, b""):
                return
            self.send_discovery(source, PADO, 0, tag(TAG_SERVICE_NAME, SERVICE) + tag(TAG_AC_NAME, AC_NAME)
                                + tag(TAG_AC_COOKIE, self.cookie(source)) + uniq)
        elif code == PADR and destination == self.mac:
            if tags.get(TAG_AC_COOKIE) != self.cookie(source):
                self.say("PADR without our cookie: ignored")
                return
            self.drop_sessions_of(source)
            session = Session(source, self.next_session, magic=os.urandom(4))
            self.next_session += 1
            self.sessions[session.session_id] = session
            self.say(f"PADR: session {session.session_id:04x} for {source.hex(':')}")
            self.send_discovery(source, PADS, session.session_id, tag(TAG_SERVICE_NAME, SERVICE)
                                + tag(TAG_AC_NAME, AC_NAME) + uniq)
            self.send_lcp_request(session)
        elif code == PADT:
            if self.sessions.pop(session_id, None) is not None:
                self.say(f"PADT: session {session_id:04x} ended by the client")

    def drop_sessions_of(self, client: bytes) -> None:
        for key in [key for key, session in self.sessions.items() if session.client == client]:
            del self.sessions[key]

    def end_session(self, session: Session, why: str) -> None:
        self.say(f"session {session.session_id:04x} ends: {why}")
        self.send_discovery(session.client, PADT, session.session_id, b"")
        self.sessions.pop(session.session_id, None)

    # --- LCP ---------------------------------------------------------------------------------------------------

    def lcp_options(self, session: Session) -> bytes:
        auth = struct.pack("!H", PPP_PAP) if self.auth == "pap" else struct.pack("!HB", PPP_CHAP, CHAP_MD5)
        return (option(LCP_MRU, struct.pack("!H", MRU)) + option(LCP_AUTH, auth)
                + option(LCP_MAGIC, session.magic))

    def send_lcp_request(self, session: Session, again: bool = False) -> None:
        # A repeated request keeps its identifier, so that a late Ack of the first one still counts.
        if not again:
            session.lcp.identifier = self.identifier()
        session.lcp.sent_at = time.monotonic()
        self.send_ppp(session, PPP_LCP, CONF_REQ, session.lcp.identifier, self.lcp_options(session))

    def on_lcp(self, session: Session, code: int, identifier: int, data: bytes) -> None:
        was_open = session.lcp.opened
        if code == CONF_REQ:
            options = options_of(data)
            if options is None:
                self.say("LCP: malformed request")
                return
            self.send_ppp(session, PPP_LCP, CONF_ACK, identifier, data)
            session.lcp.theirs_acked = True
        elif code == CONF_ACK and identifier == session.lcp.identifier:
            if data != self.lcp_options(session):
                self.say("LCP: the client acked other options than ours")
                return
            session.lcp.ours_acked = True
        elif code in (CONF_NAK, CONF_REJ):
            self.say(f"LCP: our request {'nak' if code == CONF_NAK else 'rejected'}: {data.hex()}")
            self.end_session(session, "the client refused our LCP options")
            return
        elif code == ECHO_REQ:
            self.send_ppp(session, PPP_LCP, ECHO_REP, identifier, session.magic + data[4:])
        elif code == TERM_REQ:
            self.send_ppp(session, PPP_LCP, TERM_ACK, identifier, b"")
            self.say(f"LCP: session {session.session_id:04x} terminated by the client")
            self.sessions.pop(session.session_id, None)
            return
        elif code in (CODE_REJ, PROTO_REJ):
            self.say(f"LCP: the client rejected {data[:4].hex()}")
        if session.lcp.opened and not was_open:
            self.say(f"LCP opened, {self.auth.upper()} next")
            if self.auth == "chap":
                self.send_challenge(session)

    # --- authentication ----------------------------------------------------------------------------------------

    def send_challenge(self, session: Session) -> None:
        session.challenge = os.urandom(16)
        session.challenge_id = self.identifier()
        session.challenge_sent_at = time.monotonic()
        self.send_ppp(session, PPP_CHAP, 1, session.challenge_id,
                      bytes([len(session.challenge)]) + session.challenge + AC_NAME)

    def authenticated(self, session: Session, accepted: bool, protocol: int, identifier: int) -> None:
        message = b"welcome" if accepted else b"refused"
        if protocol == PPP_PAP:
            self.send_ppp(session, PPP_PAP, 2 if accepted else 3, identifier, bytes([len(message)]) + message)
        else:
            self.send_ppp(session, PPP_CHAP, 3 if accepted else 4, identifier, message)
        # Which account asked is logged, never what it gave as password.
        self.say(f"{'PAP' if protocol == PPP_PAP else 'CHAP'}: {'accepted' if accepted else 'refused'} "
                 f"for the account {'we know' if accepted else 'given'}")
        session.authenticated = accepted
        session.refused = not accepted
        if accepted:
            self.send_ipcp_request(session)

    def on_pap(self, session: Session, code: int, identifier: int, data: bytes) -> None:
        if code != 1 or self.auth != "pap" or not session.lcp.opened or session.authenticated:
            return
        if not data or 1 + data[0] >= len(data):
            self.say("PAP: malformed request")
            return
        name = data[1:1 + data[0]]
        rest = data[1 + data[0]:]
        if not rest or 1 + rest[0] > len(rest):
            self.say("PAP: malformed request")
            return
        secret = rest[1:1 + rest[0]]
        self.authenticated(session, name == self.account and secret == self.password, PPP_PAP, identifier)

    def on_chap(self, session: Session, code: int, identifier: int, data: bytes) -> None:
        if code != 2 or self.auth != "chap" or session.authenticated or not session.challenge:
            return
        if identifier != session.challenge_id or not data or 1 + data[0] > len(data):
            self.say("CHAP: response to another challenge, or malformed")
            return
        value, name = data[1:1 + data[0]], data[1 + data[0]:]
        expected = hashlib.md5(bytes([identifier]) + self.password + session.challenge).digest()
        session.challenge = b""
        self.authenticated(session, name == self.account and value == expected, PPP_CHAP, identifier)

    # --- IPCP --------------------------------------------------------------------------------------------------

    def send_ipcp_request(self, session: Session, again: bool = False) -> None:
        if not again:
            session.ipcp.identifier = self.identifier()
        session.ipcp.sent_at = time.monotonic()
        self.send_ppp(session, PPP_IPCP, CONF_REQ, session.ipcp.identifier, option(IPCP_ADDRESS, self.local))

    def on_ipcp(self, session: Session, code: int, identifier: int, data: bytes) -> None:
        if not session.authenticated:
            return
        was_open = session.ipcp.opened
        if code == CONF_REQ:
            options = options_of(data)
            if options is None:
                self.say("IPCP: malformed request")
                return
            wanted = {IPCP_ADDRESS: self.peer, IPCP_DNS1: self.dns, IPCP_DNS2: self.dns}
            rejected = b"".join(option(kind, value) for kind, value in options if kind not in wanted)
            nak = b"".join(option(kind, wanted[kind]) for kind, value in options
                           if kind in wanted and value != wanted[kind])
            if rejected:
                self.send_ppp(session, PPP_IPCP, CONF_REJ, identifier, rejected)
            elif nak:
                self.send_ppp(session, PPP_IPCP, CONF_NAK, identifier, nak)
            else:
                self.send_ppp(session, PPP_IPCP, CONF_ACK, identifier, data)
                session.ipcp.theirs_acked = True
        elif code == CONF_ACK and identifier == session.ipcp.identifier:
            session.ipcp.ours_acked = True
        elif code in (CONF_NAK, CONF_REJ):
            self.end_session(session, "the client refused our IPCP address")
            return
        elif code == TERM_REQ:
            self.send_ppp(session, PPP_IPCP, TERM_ACK, identifier, b"")
        if session.ipcp.opened and not was_open:
            self.say(f"IPCP opened: client {socket.inet_ntoa(self.peer)}, resolver {socket.inet_ntoa(self.dns)}")

    # --- frames ------------------------------------------------------------------------------------------------

    def on_session(self, source: bytes, destination: bytes, frame: bytes) -> None:
        if len(frame) < 8 or destination != self.mac:
            return
        version, code, session_id, length = struct.unpack_from("!BBHH", frame)
        session = self.sessions.get(session_id)
        if version != 0x11 or code != 0 or session is None or session.client != source or 6 + length > len(frame):
            return
        ppp = frame[6:6 + length]
        protocol = struct.unpack_from("!H", ppp)[0] if len(ppp) >= 2 else 0
        if protocol == PPP_IPV4:
            if session.ipcp.opened:
                try:
                    os.write(self.tun, ppp[2:])
                except OSError as error:  # a packet the kernel refuses is lost, as on any link
                    self.say(f"IPv4 from the client not taken: {error}")
            return
        if len(ppp) < 6:
            return
        code, identifier, packet_length = struct.unpack_from("!BBH", ppp, 2)
        if packet_length < 4 or 2 + packet_length > len(ppp):
            self.say(f"PPP: malformed packet of protocol {protocol:04x}")
            return
        data = ppp[6:2 + packet_length]
        handlers = {PPP_LCP: self.on_lcp, PPP_PAP: self.on_pap, PPP_CHAP: self.on_chap, PPP_IPCP: self.on_ipcp}
        handler = handlers.get(protocol)
        if handler is None:
            self.send_ppp(session, PPP_LCP, PROTO_REJ, self.identifier(), ppp[:2 + packet_length])
            return
        handler(session, code, identifier, data)

    def on_frame(self, frame: bytes) -> None:
        if len(frame) < 14:
            return
        destination, source = frame[:6], frame[6:12]
        ether_type = struct.unpack_from("!H", frame, 12)[0]
        if ether_type == ETH_P_DISCOVERY and destination in (self.mac, BROADCAST):
            self.on_discovery(source, destination, frame[14:])
        elif ether_type == ETH_P_SESSION:
            self.on_session(source, destination, frame[14:])

    def on_tun(self, packet: bytes) -> None:
        for session in self.sessions.values():
            if session.ipcp.opened and len(packet) >= 20 and packet[16:20] == self.peer:
                self.send_ppp_data(session, packet)

    def send_ppp_data(self, session: Session, packet: bytes) -> None:
        ppp = struct.pack("!H", PPP_IPV4) + packet
        self.send(session.client, ETH_P_SESSION, struct.pack("!BBHH", 0x11, 0, session.session_id, len(ppp)) + ppp)

    def resend(self) -> None:
        now = time.monotonic()
        for session in list(self.sessions.values()):
            for negotiation, again in ((session.lcp, self.send_lcp_request), (session.ipcp, self.send_ipcp_request)):
                if negotiation is session.ipcp and not session.authenticated:
                    continue
                if negotiation.ours_acked or now - negotiation.sent_at < RESEND_SECONDS:
                    continue
                negotiation.resends += 1
                if negotiation.resends > MAX_RESENDS:
                    self.end_session(session, "no answer to our requests")
                    break
                again(session, again=True)
            if (session.session_id in self.sessions and session.challenge and not session.authenticated
                    and now - session.challenge_sent_at >= RESEND_SECONDS):
                self.send_challenge(session)

    def run(self) -> None:
        self.say(f"ready on {self.interface} ({self.mac.hex(':')}), {self.auth.upper()}")
        while True:
            readable, _, _ = select.select([self.raw, self.tun], [], [], RESEND_SECONDS / 2)
            if self.raw in readable:
                self.drain_wire()
            if self.tun in readable:
                self.drain_tun()
            self.resend()

    def drain_wire(self) -> None:
        while True:
            try:
                frame, address = self.raw.recvfrom(65536)
            except BlockingIOError:
                return
            if address[2] != PACKET_OUTGOING:
                self.on_frame(frame)

    def drain_tun(self) -> None:
        while True:
            try:
                packet = os.read(self.tun, 65536)
            except BlockingIOError:
                return
            self.on_tun(packet)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("--interface", required=True)
    parser.add_argument("--tun", default="vornppp0")
    parser.add_argument("--auth", choices=("pap", "chap"), default="chap")
    parser.add_argument("--local", required=True, help="the concentrator's address on the session")
    parser.add_argument("--peer", required=True, help="the address the client is given")
    parser.add_argument("--dns", required=True, help="the resolver the client is given")
    options = parser.parse_args()
    account = json.loads(sys.stdin.readline())
    concentrator = AccessConcentrator(options.interface, options.tun, options.auth, account["account"],
                                      account["password"], options.local, options.peer, options.dns, sys.stdout)
    try:
        concentrator.run()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
