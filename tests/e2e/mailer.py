"""FidoNet-style mailers for the league tool's end-to-end tests: Debian's binkd,
one instance per board, each with its own configuration, node address, port,
inbound and outbound under a temporary directory, all on 127.0.0.1.

A hub runs `binkd -s` (a server only); a member runs `binkd -p -P HUB` (one poll
of the hub, then it quits), which sends the member's attaches for the hub and
brings back the hub's attaches for the member in one session."""

import os
import shutil
import socket
import subprocess
import time

BINKD = shutil.which("binkd") or "/usr/sbin/binkd"
PASSWORD = "leaguepw"


def binkd_available():
    return os.access(BINKD, os.X_OK)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Mailer:
    def __init__(self, root, name, address):
        self.name = name
        self.address = address            # "1:999/2"
        self.zone = int(address.split(":")[0])
        self.root = os.path.join(root, "mailer-" + name)
        self.inbound = os.path.join(self.root, "in")
        self.outbound = os.path.join(self.root, "out")
        self.config = os.path.join(self.root, "binkd.cfg")
        self.log = os.path.join(self.root, "binkd.log")
        self.port = free_port()
        self.peers = []
        self.server = None
        for d in (self.inbound, self.outbound, os.path.join(self.root, "tmp"),
                  os.path.join(self.root, "unsecure")):
            os.makedirs(d, exist_ok=True)

    def link(self, other):
        """Each knows the other's address, port and the session password."""
        self.peers.append(other)
        other.peers.append(self)

    def write_config(self):
        lines = [
            "domain fidonet %s %d" % (self.outbound, self.zone),
            "address %s@fidonet" % self.address,
            'sysname "%s"' % self.name,
            'sysop "Sysop of %s"' % self.name,
            'location "Loopback"',
            "nodeinfo 115200,TCP,BINKP",
            "iport %d" % self.port,
            "inbound %s" % self.inbound,
            "inbound-nonsecure %s" % os.path.join(self.root, "unsecure"),
            "temp-inbound %s" % os.path.join(self.root, "tmp"),
            "log %s" % self.log,
            "loglevel 4",
            "conlog 0",
            "pid-file %s" % os.path.join(self.root, "binkd.pid"),
        ]
        for peer in self.peers:
            lines.append("node %s@fidonet 127.0.0.1:%d %s" % (peer.address, peer.port, PASSWORD))
        with open(self.config, "w") as f:
            f.write("\n".join(lines) + "\n")

    def serve(self):
        # The free port may be taken by a test running alongside before binkd binds
        # it: binkd then ends at once, and is started again on another port.
        for _ in range(3):
            self.write_config()
            self.server = subprocess.Popen([BINKD, "-s", self.config], stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline and self.server.poll() is None:
                try:
                    with socket.create_connection(("127.0.0.1", self.port), timeout=0.5):
                        return
                except OSError:
                    time.sleep(0.05)
            if self.server.poll() is None:
                break
            self.port = free_port()
        raise RuntimeError("binkd of %s did not listen on port %d" % (self.name, self.port))

    def poll(self, other):
        """One session with the other board's server; returns when binkd quits."""
        self.write_config()
        done = subprocess.run([BINKD, "-p", "-P", other.address, self.config], stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)
        if done.returncode != 0:
            raise RuntimeError("binkd poll of %s by %s failed: %s" % (other.name, self.name, self.read_log()))

    def stop(self):
        if self.server and self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
        self.server = None

    def read_log(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()[-3000:]
        except OSError:
            return ""

    def received(self):
        return sorted(os.listdir(self.inbound))
