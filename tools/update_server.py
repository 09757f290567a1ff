#!/usr/bin/python3
"""A local update server for the emulated PC, in a network namespace of its own.

The namespace holds one tap device for the PC's network card (10.55.0.1/24 on the server's side), dnsmasq as the
DHCP server and the resolver (every name under vorn.example is the server), and nginx serving the update site: an
index per board model and the releases it lists, each a ZIP made by `zip` with the image in it. Nothing leaves the
machine: the namespace has no other way out.

With a PPPoE account the namespace also runs an access concentrator (tools/access_concentrator.py) on the tap: the
PC then reaches the same servers over a PPPoE session, from the session's own addresses (10.56.0.0/24). With
`concentrator="pppoe-server"` the concentrator is instead the packaged PPPoE server, whose session relay is joined
(by socat, over ptys) to slirp speaking PPP: LCP, PAP or CHAP and IPCP then come from real peers, and slirp carries
the session's IPv4 to the servers from inside the namespace.

Run by hand it starts the server and the PC attached to it (`make run-online`); the system tests use the same set-up
through `UpdateServer`.
"""

from __future__ import annotations

import argparse
import getpass
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zlib
from dataclasses import dataclass, field
from pathlib import Path

import emulated_pc
import run_pc

SERVER_ADDRESS = "10.55.0.1"
PREFIX_LENGTH = 24
NETMASK = "255.255.255.0"
DHCP_RANGE = ("10.55.0.100", "10.55.0.199")
# An address for the fixed-IP road, outside the DHCP range.
FIXED_ADDRESS = "10.55.0.50"
DOMAIN = "vorn.example"
TAP = "vorntap0"
PC_MAC = "52:54:00:56:4f:52"
INDEX_FOLDERS = ("/pub/VORN/mb/idx/Z2", "/pub/VORN/mb/idx/AM4/private")
RELEASE_FOLDER = "/pub/VORN/mb/fw"
START_TIMEOUT = 10.0
# The PPPoE session's addresses: the concentrator's end, the one it gives the PC, and the resolver it names.
SESSION_LOCAL = "10.56.0.1"
SESSION_CLIENT = "10.56.0.2"
SESSION_TUN = "vornppp0"
CONCENTRATOR = Path(__file__).resolve().parent / "access_concentrator.py"
# Where either concentrator logs, in the server's folder.
CONCENTRATOR_LOG = "pppoe.log"
# The packaged concentrator: the service it offers and its name.
PPPOE_SERVICE = "BIOS"
PPPOE_AC_NAME = "vorn-ac"
# The address slirp gives the PC over the session (its own fixed plan).
SLIRP_CLIENT = "10.0.2.15"

# Run by pppoe-server in pppd's place. pppoe-server hands pppd the session relay as `pty COMMAND`; the command holds
# the PC's MAC address, whose colons socat would take for address options, so it goes into a script of its own.
# slirp reads its settings (PPP mode, the resolver to name, the authentication to ask for) from HOME.
_PPPD_STAND_IN = """#!/bin/sh
work="$(dirname "$0")"
echo "pppd stand-in: $*" >> "$work/{log}"
relay=""
while [ $# -gt 0 ]; do
    if [ "$1" = pty ]; then relay="$2"; shift; fi
    shift
done
script="$work/relay-$$.sh"
printf '#!/bin/sh\nexec %s\n' "$relay" > "$script"
chmod 700 "$script"
HOME="$work/slirp-home" exec socat -d EXEC:"$script",pty,raw,echo=0 EXEC:slirp-fullbolt,pty,raw,echo=0 \
    >> "$work/{log}" 2>&1
""".format(log=CONCENTRATOR_LOG)


class ServerError(RuntimeError):
    """The server could not be set up; the message says why."""


@dataclass
class Release:
    version: int
    date: str  # day/month/year, as the index writes it
    image: bytes
    name: str = ""  # the image's file name in the ZIP; by default <model>-<version>.CAP

    def file_name(self, model: str) -> str:
        return self.name or f"{model}-{self.version}.CAP"


def _index_text(model: str, releases: list[Release]) -> bytes:
    lines = []
    for release in releases:
        zip_name = release.file_name(model).rsplit(".", 1)[0] + ".zip"
        lines += [f"<version>{release.version}", f"<release-date>{release.date}", f"<path>{RELEASE_FOLDER}/{zip_name}"]
    return ("\r\n".join(lines) + "\r\n").encode()


def _nginx_config(work: Path, www: Path) -> str:
    temp = work / "nginx-temp"
    return f"""daemon off;
master_process off;
worker_processes 1;
pid {work}/nginx.pid;
error_log {work}/nginx-error.log info;
events {{ worker_connections 64; }}
http {{
    log_format update '$remote_addr $connection $connection_requests "$host" "$request" $status $body_bytes_sent';
    access_log {work}/nginx-access.log update;
    client_body_temp_path {temp}/body;
    proxy_temp_path {temp}/proxy;
    fastcgi_temp_path {temp}/fastcgi;
    uwsgi_temp_path {temp}/uwsgi;
    scgi_temp_path {temp}/scgi;
    types {{ application/zip zip; text/plain idx; }}
    default_type application/octet-stream;
    keepalive_timeout 65;
    gzip off;
    server {{
        listen {SERVER_ADDRESS}:80;
        server_name _;
        root {www};
    }}
}}
"""


@dataclass
class PppoeAccount:
    """The account the access concentrator accepts, and how it asks for it ("pap" or "chap")."""

    account: str
    password: str
    auth: str = "chap"

    def __repr__(self) -> str:  # a failing test prints its fixtures: the password is not among what it shows
        return f"PppoeAccount({self.account!r}, auth={self.auth!r})"


@dataclass
class UpdateServer:
    """The namespace, its tap, dnsmasq and nginx; a context manager that tears all of it down."""

    work: Path
    model: str = "X570-VORN"
    releases: list[Release] = field(default_factory=list)
    pppoe: PppoeAccount | None = None
    concentrator: str = "scripted"  # or "pppoe-server": the packaged one, see the module's text
    capture: bool = False  # record the tap's frames for a dissector to read back (`malformed_frames`)
    netns: str = field(default_factory=lambda: f"vorn-update-{os.getpid()}-{time.monotonic_ns() % 100000}")
    _processes: list[subprocess.Popen] = field(default_factory=list)
    _groups: list[int] = field(default_factory=list)
    _capture: subprocess.Popen | None = None
    _created: bool = False

    # --- set-up ----------------------------------------------------------------------------------------------------

    def __enter__(self) -> UpdateServer:
        try:
            self._check_tools()
            self.work.mkdir(parents=True, exist_ok=True)
            self._write_site()
            self._make_namespace()
            self._start_dnsmasq()
            self._start_nginx()
            if self.capture:
                self._start_capture()
            if self.pppoe is not None and self.concentrator == "pppoe-server":
                self._start_real_concentrator()
            elif self.pppoe is not None:
                self._start_concentrator()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    @staticmethod
    def _check_tools() -> None:
        for tool in ("ip", "dnsmasq", "nginx", "zip"):
            if shutil.which(tool) is None and not Path("/usr/sbin", tool).exists():
                raise ServerError(f"{tool} is missing (tools/deps.sh installs it)")
        if os.geteuid() != 0:
            raise ServerError("a network namespace with a tap device needs root")

    @property
    def www(self) -> Path:
        return self.work / "www"

    def _write_site(self) -> None:
        shutil.rmtree(self.www, ignore_errors=True)
        index = _index_text(self.model, self.releases)
        for folder in INDEX_FOLDERS:
            target = self.www / folder.lstrip("/")
            target.mkdir(parents=True, exist_ok=True)
            (target / f"{self.model}.idx").write_bytes(index)
        releases = self.www / RELEASE_FOLDER.lstrip("/")
        releases.mkdir(parents=True, exist_ok=True)
        for release in self.releases:
            self.add_zip(release)

    def add_zip(self, release: Release) -> Path:
        """The release's ZIP, made by `zip` from a file (so that the sizes stand in the local header)."""
        name = release.file_name(self.model)
        with tempfile.TemporaryDirectory(prefix="vorn-zip-") as folder:
            (Path(folder) / name).write_bytes(release.image)
            target = self.www / RELEASE_FOLDER.lstrip("/") / (name.rsplit(".", 1)[0] + ".zip")
            target.unlink(missing_ok=True)
            subprocess.run(["zip", "-q", "-X", "-9", str(target), name], cwd=folder, check=True)
        return target

    def _ip(self, *arguments: str) -> None:
        subprocess.run(["ip", "-n", self.netns, *arguments], check=True, capture_output=True)

    def _make_namespace(self) -> None:
        subprocess.run(["ip", "netns", "add", self.netns], check=True, capture_output=True)
        self._created = True
        self._ip("link", "set", "lo", "up")
        self._ip("tuntap", "add", "dev", TAP, "mode", "tap")
        self._ip("addr", "add", f"{SERVER_ADDRESS}/{PREFIX_LENGTH}", "dev", TAP)
        self._ip("link", "set", TAP, "up")

    def _spawn(self, argv: list[str], log: Path, group: bool = False) -> subprocess.Popen:
        """Starts `argv` in the namespace; with `group`, in a process group of its own, which `close` ends whole
        (for a server whose children outlive it)."""
        with open(log, "ab") as out:
            process = subprocess.Popen(["ip", "netns", "exec", self.netns, *argv], stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=out, start_new_session=group)
        self._processes.append(process)
        if group:
            self._groups.append(process.pid)
        return process

    def _start_dnsmasq(self) -> None:
        # The PC is the only host on the tap: the ICMP check of a new address would only hold each offer back by
        # three seconds of the link's eleven-second lease wait.
        self._spawn(["dnsmasq", "--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
                     "--no-ping", f"--interface={TAP}", "--bind-interfaces", f"--listen-address={SERVER_ADDRESS}",
                     f"--dhcp-range={DHCP_RANGE[0]},{DHCP_RANGE[1]},{NETMASK},1h",
                     f"--dhcp-option=option:router,{SERVER_ADDRESS}",
                     f"--dhcp-option=option:dns-server,{SERVER_ADDRESS}",
                     f"--dhcp-leasefile={self.work / 'dnsmasq.leases'}", f"--pid-file={self.work / 'dnsmasq.pid'}",
                     f"--address=/{DOMAIN}/{SERVER_ADDRESS}", "--log-queries", "--log-dhcp",
                     f"--log-facility={self.work / 'dnsmasq.log'}", "--user=root"],
                    self.work / "dnsmasq.out")  # fmt: skip
        self._wait_for(lambda: "started" in self.dns_log(), "dnsmasq")

    def _start_nginx(self) -> None:
        for temp in ("body", "proxy", "fastcgi", "uwsgi", "scgi"):
            (self.work / "nginx-temp" / temp).mkdir(parents=True, exist_ok=True)
        config = self.work / "nginx.conf"
        config.write_text(_nginx_config(self.work, self.www))
        self._spawn(["nginx", "-p", str(self.work), "-c", str(config), "-e", str(self.work / "nginx-error.log")],
                    self.work / "nginx.out")
        self._wait_for(lambda: (self.work / "nginx.pid").exists(), "nginx")

    def _start_concentrator(self) -> None:
        # The session's packets come in on the TUN and are answered by servers bound to the tap's address.
        subprocess.run(["ip", "netns", "exec", self.netns, "sysctl", "-qw", "net.ipv4.conf.all.rp_filter=0"],
                       check=True, capture_output=True)
        with open(self.work / CONCENTRATOR_LOG, "ab") as out:
            process = subprocess.Popen(
                ["ip", "netns", "exec", self.netns, "/usr/bin/python3", "-u", str(CONCENTRATOR), f"--interface={TAP}",
                 f"--tun={SESSION_TUN}", f"--auth={self.pppoe.auth}", f"--local={SESSION_LOCAL}",
                 f"--peer={SESSION_CLIENT}", f"--dns={SERVER_ADDRESS}"],
                stdin=subprocess.PIPE, stdout=out, stderr=out)  # fmt: skip
        self._processes.append(process)
        # The account goes over a pipe, so that no process list shows the password.
        process.stdin.write((json.dumps({"account": self.pppoe.account, "password": self.pppoe.password}) + "\n")
                            .encode())
        process.stdin.close()
        self._wait_for(lambda: "ready on" in self.pppoe_log(), "the access concentrator")

    def _start_real_concentrator(self) -> None:
        for tool in ("pppoe-server", "socat", "slirp-fullbolt"):
            if shutil.which(tool) is None and not Path("/usr/sbin", tool).exists():
                raise ServerError(f"{tool} is missing (tools/deps.sh installs it)")
        home = self.work / "slirp-home"
        home.mkdir(parents=True, exist_ok=True)
        # slirp's secrets file takes the account; it is readable by its owner only, and no command line shows it.
        secrets = home / f".{self.pppoe.auth}-secrets"
        secrets.touch(mode=0o600)
        secrets.write_text(f"{self.pppoe.account} * {self.pppoe.password} *\n")
        (home / ".slirprc").write_text(f"ppp\ndns {SERVER_ADDRESS}\n+{self.pppoe.auth}\n")
        stand_in = self.work / "pppd-stand-in"
        stand_in.write_text(_PPPD_STAND_IN)
        stand_in.chmod(0o700)
        self._spawn(["pppoe-server", "-F", "-I", TAP, "-q", str(stand_in), "-S", PPPOE_SERVICE, "-C", PPPOE_AC_NAME,
                     "-L", SESSION_LOCAL, "-R", SESSION_CLIENT, "-X", str(self.work / "pppoe-server.pid")],
                    self.work / "pppoe-server.out", group=True)  # fmt: skip
        self._wait_for(lambda: (self.work / "pppoe-server.pid").exists(), "pppoe-server")

    def _start_capture(self) -> None:
        if shutil.which("dumpcap") is None or shutil.which("tshark") is None:
            raise ServerError("tshark is missing (tools/deps.sh installs it)")
        self._capture = self._spawn(["dumpcap", "-q", "-i", TAP, "-w", str(self.work / "tap.pcapng")],
                                    self.work / "dumpcap.out")
        self._wait_for(lambda: (self.work / "tap.pcapng").exists(), "dumpcap")

    def _end_capture(self) -> None:
        # dumpcap buffers its file: only a capture that has ended has written every frame it saw.
        if self._capture is not None and self._capture.poll() is None:
            self._capture.send_signal(signal.SIGINT)
            self._capture.wait(10)

    def malformed_frames(self, source_mac: str = PC_MAC) -> list[str]:
        """Ends the capture and gives the frames from `source_mac` that the dissector finds malformed or in error,
        one summary line each."""
        self._end_capture()
        result = subprocess.run(["tshark", "-n", "-r", str(self.work / "tap.pcapng"), "-Y",
                                 f"eth.src == {source_mac} && (_ws.malformed || _ws.expert.severity == error)"],
                                check=True, capture_output=True, text=True)  # fmt: skip
        return result.stdout.splitlines()

    def frame_count(self, display_filter: str) -> int:
        """Ends the capture and counts its frames that match `display_filter`."""
        self._end_capture()
        result = subprocess.run(["tshark", "-n", "-r", str(self.work / "tap.pcapng"), "-Y", display_filter],
                                check=True, capture_output=True, text=True)
        return len(result.stdout.splitlines())

    def _wait_for(self, ready, name: str) -> None:
        deadline = time.monotonic() + START_TIMEOUT
        while not ready():
            for process in self._processes:
                if process.poll() is not None:
                    raise ServerError(f"{name} stopped at start; see {self.work}")
            if time.monotonic() > deadline:
                raise ServerError(f"{name} did not start within {START_TIMEOUT} s; see {self.work}")
            time.sleep(0.05)

    # --- what the PC and the tests use ---------------------------------------------------------------------------

    def qemu_args(self, netcheck: str | None = None) -> list[str]:
        """The PC's network card on the tap; with `netcheck`, the settings of the clients' self-check driver."""
        args = ["-netdev", f"tap,id=vornnet,ifname={TAP},script=no,downscript=no",
                "-device", f"virtio-net-pci,netdev=vornnet,mac={PC_MAC},romfile="]  # fmt: skip
        if netcheck is not None:
            args += ["-fw_cfg", f"name=opt/vorn/netcheck,string={netcheck}"]
        return args

    def netns_prefix(self) -> list[str]:
        return ["ip", "netns", "exec", self.netns]

    def index_path(self, folder: str = INDEX_FOLDERS[0]) -> str:
        return f"{folder}/{self.model}.idx"

    def access_log(self) -> list[str]:
        path = self.work / "nginx-access.log"
        return path.read_text().splitlines() if path.exists() else []

    def pppoe_log(self) -> str:
        path = self.work / CONCENTRATOR_LOG
        return path.read_text() if path.exists() else ""

    def dns_log(self) -> str:
        path = self.work / "dnsmasq.log"
        return path.read_text() if path.exists() else ""

    # --- tear-down ---------------------------------------------------------------------------------------------------

    def close(self) -> None:
        for group in self._groups:
            try:
                os.killpg(group, signal.SIGTERM)
            except ProcessLookupError:
                pass
        self._groups.clear()
        for process in reversed(self._processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self._processes.clear()
        if self._created:
            subprocess.run(["ip", "netns", "delete", self.netns], check=False, capture_output=True)
            self._created = False


def crc32(data: bytes) -> int:
    return zlib.crc32(data) & 0xFFFFFFFF


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.strip().splitlines()[0])
    parser.add_argument("--firmware", type=Path, default=emulated_pc.ROOT / "build" / "firmware.fd",
                        help="flash image to run and to offer as the newest release (default: build/firmware.fd)")
    parser.add_argument("--model", default="X570-VORN", help="board model in the index's file name")
    parser.add_argument("--version", type=int, default=9999, help="version of the offered release")
    parser.add_argument("--pppoe", metavar="ACCOUNT",
                        help="also run a PPPoE access concentrator that accepts ACCOUNT; the password is asked for")
    parser.add_argument("--auth", choices=("pap", "chap"), default="chap", help="how the concentrator asks")
    options = parser.parse_args()
    pppoe = None
    if options.pppoe:
        pppoe = PppoeAccount(options.pppoe, getpass.getpass(f"password of {options.pppoe}: "), options.auth)
    if not options.firmware.exists():
        print(f"update_server: {options.firmware} is missing: `make firmware` builds it", file=sys.stderr)
        return 1
    # A stop by signal still tears the namespace and the servers down.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    work = emulated_pc.ROOT / "build" / "update-server"
    release = Release(options.version, "1/1/2026", options.firmware.read_bytes())
    try:
        with UpdateServer(work, options.model, [release], pppoe=pppoe) as server:
            print(f"update_server: {server.netns}: {SERVER_ADDRESS} serves *.{DOMAIN} (DHCP, DNS, HTTP); "
                  f"fixed IP: {FIXED_ADDRESS}/{NETMASK}, gateway and DNS {SERVER_ADDRESS}; logs in {work}")
            if pppoe is not None:
                print(f"update_server: PPPoE ({pppoe.auth.upper()}) for the account {pppoe.account}")
            run_pc.RUN.mkdir(parents=True, exist_ok=True)
            drives = run_pc.prepare_drives(options.firmware)
            # QEMU runs inside the namespace, where loopback is the namespace's own: without a window, VNC listens
            # on a socket in the file system instead.
            vnc = run_pc.RUN / "vnc.sock"
            display = [] if os.environ.get("DISPLAY") else ["-display", "none", "-vnc", f"unix:{vnc}"]
            if display:
                print(f"update_server: no display; VNC on the socket {vnc}")
            argv = [*server.netns_prefix(), *emulated_pc.qemu_command(drives, emulated_pc.accelerator()), *display,
                    "-debugcon", f"file:{run_pc.RUN / 'debug.log'}",
                    "-global", f"isa-debugcon.iobase={emulated_pc.DEBUG_CONSOLE_PORT:#x}",
                    "-serial", f"file:{run_pc.RUN / 'serial.log'}", *server.qemu_args()]  # fmt: skip
            return subprocess.run(argv, check=False).returncode
    except (OSError, ServerError, emulated_pc.PcError, subprocess.CalledProcessError) as error:
        print(f"update_server: {error}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 0


if __name__ == "__main__":
    sys.exit(main())
