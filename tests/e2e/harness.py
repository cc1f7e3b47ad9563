"""Drives the real kestron binary the way a BBS and a caller (or the sysop at
the console) would: a pty as the connection, a terminal emulator (pyte) to
render what the door sends, and libfaketime to fix and move the clock.

Two ways the door runs:
  local mode  `kestron KESTRON.CFG LOCAL`: the pty is the sysop's terminal; the
              door draws its 80 x 25 local console on it in UTF-8.
  BBS mode    `kestron <dir>/KESTRON.CFG /FD`: the pty is the caller's line; the
              door sends CP437 bytes with ANSI sequences.
"""

import codecs
import collections
import fcntl
import os
import pty
import select
import shutil
import signal
import socket
import stat
import struct
import subprocess
import tempfile
import termios
import threading
import time

import pyte
from pyte import graphics

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_BINARY = os.path.normpath(os.path.join(HERE, "..", "..", "build-e2e", "kestron"))
FAKETIME_LIB = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"

ROWS, COLUMNS = 25, 80
ESC = "\x1b"
CRLF = b"\r\n"


def binary_path():
    path = os.environ.get("KESTRON_BINARY") or DEFAULT_BINARY
    if not os.path.exists(path):
        raise RuntimeError("kestron binary not found at %s (set KESTRON_BINARY)" % path)
    return path


# ---------------------------------------------------------------------------
# The terminal: pyte plus the blink attribute (pyte 0.8 drops SGR 5) and the
# cursor-position answer a real terminal gives.

_CHAR_FIELDS = pyte.screens.Char._fields + ("blink",)


class BlinkChar(collections.namedtuple("BlinkChar", _CHAR_FIELDS)):
    __slots__ = ()

    def __new__(cls, data, fg="default", bg="default", bold=False, italics=False,
                underscore=False, strikethrough=False, reverse=False, blink=False):
        return super().__new__(cls, data, fg, bg, bold, italics, underscore,
                               strikethrough, reverse, blink)


class DoorScreen(pyte.Screen):
    def __init__(self, columns, lines, answer, ansi_bbs=False):
        self._answer = answer
        self.ansi_bbs = ansi_bbs
        super().__init__(columns, lines)

    def erase_in_display(self, how=0, *args, **kwargs):
        super().erase_in_display(how, *args, **kwargs)
        # BBS callers' terminals follow ANSI.SYS: clearing the screen homes the cursor.
        if how == 2 and self.ansi_bbs:
            self.cursor_position()

    @property
    def default_char(self):
        return BlinkChar(data=" ", reverse=pyte.modes.DECSCNM in self.mode)

    def reset(self):
        super().reset()
        self.cursor.attrs = self.default_char

    def select_graphic_rendition(self, *attrs):
        blink = getattr(self.cursor.attrs, "blink", False)
        rest = []
        for attr in attrs:
            if attr == 0:
                blink = False
            elif attr in (5, 6):
                blink = True
                continue
            elif attr == 25:
                blink = False
                continue
            rest.append(attr)
        if rest or not attrs:
            super().select_graphic_rendition(*rest)
        current = self.cursor.attrs
        if not isinstance(current, BlinkChar):
            current = BlinkChar(*current)
        self.cursor.attrs = current._replace(blink=blink)

    def write_process_input(self, data):
        self._answer(data)


# PC colour numbers from what pyte holds: a colour name (plus bold for the
# bright half) or a 256-colour table entry.
_NAMES = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "white"]
_ANSI_TO_PC = {name: pc for pc, name in enumerate(_NAMES)}
_XTERM_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]


def _pc_colour(value, bold, default):
    if value == "default":
        base = default
    elif value in _ANSI_TO_PC:
        base = _ANSI_TO_PC[value]
    elif value.startswith("bright") and value[6:] in _ANSI_TO_PC:
        return _ANSI_TO_PC[value[6:]] + 8
    else:
        try:
            index = graphics.FG_BG_256.index(value.lower())
        except ValueError:
            return -1
        if index < 16:
            return _XTERM_TO_PC[index]
        return -1
    return base + 8 if bold and base < 8 else base


class Cell:
    """One rendered screen cell, colours as PC colour numbers (0..15)."""

    def __init__(self, char):
        self.char = char.data
        fg = _pc_colour(char.fg, char.bold, 7)
        bg = _pc_colour(char.bg, False, 0)
        if char.reverse:
            fg, bg = bg, fg
        self.fg, self.bg, self.bold = fg, bg, char.bold
        self.blink = getattr(char, "blink", False)

    def __repr__(self):
        return "Cell(%r fg=%d bg=%d%s)" % (self.char, self.fg, self.bg, " blink" if self.blink else "")


# ---------------------------------------------------------------------------
# Keys as a terminal (TERM=xterm) sends them.

_FUNCTION_KEYS = {
    "F1": ESC + "OP", "F2": ESC + "OQ", "F3": ESC + "OR", "F4": ESC + "OS",
    "F5": ESC + "[15~", "F6": ESC + "[17~", "F7": ESC + "[18~", "F8": ESC + "[19~",
    "F9": ESC + "[20~", "F10": ESC + "[21~",
}
_CURSOR_KEYS = {"Up": "A", "Down": "B", "Right": "C", "Left": "D", "Home": "H", "End": "F"}


class DoorError(AssertionError):
    pass


class Door:
    """One run of the binary under a pty."""

    _runs = 0

    def __init__(self, workdir, args, local=False, faketime=None, env=None,
                 answer_cpr=True, binary=None, clear_homes=None, prefix=None,
                 stderr_path=None, keep_fds=()):
        # prefix: a command that runs the door (setpriv to run it as another user);
        # keep_fds: descriptors the door inherits under their numbers.
        self.workdir = workdir
        self.args = list(args)
        self.local = local
        self.answer_cpr = answer_cpr
        self.keep_fds = tuple(keep_fds)
        self.raw = bytearray()          # every byte the door sent
        # clear_homes=False: a caller's terminal of today (xterm and its kin), on
        # which a clear leaves the cursor where it was.
        self.screen = DoorScreen(COLUMNS, ROWS, self._answer,
                                 ansi_bbs=(not local) if clear_homes is None else clear_homes)
        self.stream = pyte.Stream(self.screen)
        if local:
            self._decode = codecs.getincrementaldecoder("utf-8")("replace").decode
        else:
            self._decode = lambda data: data.decode("cp437")
        self.exit_code = None
        self.eof = False
        Door._runs += 1
        # Several drivers may share one working directory (nodes of one BBS).
        self.stderr_path = stderr_path or os.path.join(workdir, ".door-stderr.%d" % Door._runs)
        self.read_size = 65536          # at most this many bytes per read of the line
        self.time_file = None

        child_env = dict(os.environ)
        child_env.pop("LD_PRELOAD", None)
        child_env.update({"TERM": "xterm", "LINES": str(ROWS), "COLUMNS": str(COLUMNS),
                          "TZ": "UTC", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        asan = child_env.get("ASAN_OPTIONS", "detect_leaks=0")
        if "verify_asan_link_order" not in asan:
            # libfaketime comes first through LD_PRELOAD; a sanitizer build must accept that.
            asan += ":verify_asan_link_order=0"
        child_env["ASAN_OPTIONS"] = asan
        if faketime is not None:
            # The clock comes from a file so that a test can move it while the door runs.
            self.time_file = os.path.join(workdir, ".faketime")
            with open(self.time_file, "w") as f:
                f.write(faketime + "\n")
            child_env.pop("FAKETIME", None)
            child_env.update({"LD_PRELOAD": FAKETIME_LIB,
                              "FAKETIME_TIMESTAMP_FILE": self.time_file,
                              "FAKETIME_NO_CACHE": "1"})
        # Known dice unless a test asks otherwise: the seed the clock's second 0 gave.
        child_env.setdefault("KESTRON_SEED", "1")
        if env:
            child_env.update(env)

        self._stderr = open(self.stderr_path, "wb")
        self.started = time.monotonic()
        self._launch(list(prefix or []) + [binary or binary_path()] + self.args, child_env)
        self.pid = self.proc.pid

    def _launch(self, command, child_env):
        """Starts the door with a pty as its standard input/output; self.master is
        the harness's end."""
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        # The line's modes before the door can change them (it may run before Popen returns).
        self.initial_modes = termios.tcgetattr(slave)

        def become_session_leader():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen(command, cwd=self.workdir,
                                     stdin=slave, stdout=slave, stderr=self._stderr,
                                     env=child_env, preexec_fn=become_session_leader,
                                     close_fds=True, pass_fds=self.keep_fds)
        os.close(slave)
        self.master = master

    def caller_uses_utf8(self):
        """The caller's terminal takes UTF-8 (and so answers the door's probe that way)."""
        self._decode = codecs.getincrementaldecoder("utf-8")("replace").decode

    # -- output ------------------------------------------------------------

    def _answer(self, data):
        if self.answer_cpr and self.master is not None:
            try:
                os.write(self.master, data.encode("ascii"))
            except OSError:
                pass

    def pump(self, timeout=0.0):
        """Reads what is waiting (up to timeout for the first bytes); False at end of file."""
        if self.master is None or self.eof:
            return False
        ready, _, _ = select.select([self.master], [], [], max(0.0, timeout))
        if not ready:
            return True
        try:
            data = os.read(self.master, self.read_size)
        except OSError:
            data = b""
        if not data:
            self.eof = True
            return False
        self.raw += data
        self.stream.feed(self._decode(data))
        return True

    def pending_output(self):
        """Bytes the door has sent that the harness has not read yet."""
        return struct.unpack("i", fcntl.ioctl(self.master, termios.FIONREAD, b"\0" * 4))[0]

    def drain(self, quiet=0.05):
        """Reads until the door has sent nothing for `quiet` seconds."""
        while True:
            before = len(self.raw)
            if not self.pump(quiet) or len(self.raw) == before:
                return

    def wait_for(self, target, timeout=10.0, row=None):
        """Reads until the screen shows target (a text, on `row` when given, or a
        predicate on this Door). Fails with the screen dump on time-out."""
        deadline = time.monotonic() + timeout
        while True:
            if self._matches(target, row):
                return
            if time.monotonic() > deadline:
                raise DoorError("timed out after %.1fs waiting for %r%s\n%s" % (
                    timeout, target, "" if row is None else " on row %d" % row, self.dump()))
            if not self.pump(0.05):
                if self._matches(target, row):
                    return
                self.poll_exit()
                raise DoorError("door ended (exit %r) while waiting for %r%s\n%s" % (
                    self.exit_code, target, "" if row is None else " on row %d" % row,
                    self.dump()))

    def _matches(self, target, row):
        if callable(target):
            return target(self)
        if row is not None:
            return target in self.row_text(row)
        return target in self.screen_text()

    def wait_raw(self, data, timeout=10.0, start=0):
        """Reads until the bytes the door sent (from offset `start`) hold data."""
        deadline = time.monotonic() + timeout
        while bytes(data) not in bytes(self.raw[start:]):
            if time.monotonic() > deadline or not self.pump(0.05):
                raise DoorError("no %r in the door's output\n%s" % (data, self.dump()))

    # -- input -------------------------------------------------------------

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        os.write(self.master, data)

    def type(self, keys, gap=0.03):
        """Types keys one by one, reading the output in between: the characters of
        a text, or the items of a list (each sent whole, as a terminal sends a
        function key's sequence)."""
        for key in keys:
            self.send(key)
            self.pump(gap)
            self.drain(0.0)

    def press(self, name):
        """Presses a named key (F1..F10, Up, Down, Left, Right, Home, End) once the
        door waits for it, and waits until it has been handled."""
        self.settle()
        self.send(self.key(name))
        self.settle()

    def key(self, name):
        """A function or cursor key as xterm sends it (cursor keys follow DECCKM)."""
        if name in _FUNCTION_KEYS:
            return _FUNCTION_KEYS[name]
        application = (1 << 5) in self.screen.mode
        return ESC + ("O" if application else "[") + _CURSOR_KEYS[name]

    def waiting_for_input(self):
        """True when the door sleeps in its input wait (poll/select in the kernel)."""
        try:
            with open("/proc/%d/wchan" % self.pid) as f:
                wchan = f.read()
            with open("/proc/%d/stat" % self.pid) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            return False
        return state == "S" and ("poll" in wchan or "select" in wchan)

    def settle(self, timeout=10.0, quiet=0.05):
        """Waits until the door is idle in its input wait with nothing more to send,
        so that a key typed now is not discarded by a flush before the prompt."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.drain(quiet)
            if self.eof:
                return
            if self.waiting_for_input():
                before = len(self.raw)
                self.pump(quiet)
                if len(self.raw) == before and self.waiting_for_input():
                    return
        raise DoorError("door never settled in its input wait\n" + self.dump())

    def answer(self, keys, gap=0.03):
        """Types keys once the door waits for them."""
        self.settle()
        self.type(keys, gap)

    # -- the clock ---------------------------------------------------------

    def set_time(self, value, wake=True):
        """Moves the door's clock, e.g. "@2026-12-21 10:05:01" (optionally " x10").
        A waiting door sleeps until the next second its clock makes due, so a caller's
        byte that means nothing (NUL) wakes it to look at the moved clock; wake=False
        leaves it asleep. A local door gets no such byte (a NUL there starts a key)."""
        assert self.time_file, "door started without faketime"
        tmp = self.time_file + ".new"
        with open(tmp, "w") as f:
            f.write(value + "\n")
        os.replace(tmp, self.time_file)
        if wake and not self.local:
            self.send(b"\0")

    # -- the screen --------------------------------------------------------

    def row_text(self, row):
        line = self.screen.buffer[row - 1]
        return "".join(line[x].data for x in range(COLUMNS))

    def screen_text(self):
        return "\n".join(self.row_text(r) for r in range(1, ROWS + 1))

    def cell(self, row, column):
        return Cell(self.screen.buffer[row - 1][column - 1])

    def text_at(self, row, column, length):
        return self.row_text(row)[column - 1:column - 1 + length]

    def find(self, text):
        """(row, column) of the first occurrence of text on the screen, or None."""
        for r in range(1, ROWS + 1):
            c = self.row_text(r).find(text)
            if c >= 0:
                return r, c + 1
        return None

    def dump(self):
        lines = ["---- screen (%s mode) ----" % ("local" if self.local else "BBS")]
        for r in range(1, ROWS + 1):
            lines.append("%2d|%s|" % (r, self.row_text(r)))
        lines.append("cursor at row %d, column %d" % (self.screen.cursor.y + 1,
                                                       self.screen.cursor.x + 1))
        lines.append("last bytes: %r" % bytes(self.raw[-300:]))
        err = self.stderr()
        if err:
            lines.append("---- stderr ----\n" + err[-2000:])
        return "\n".join(lines)

    def stderr(self):
        try:
            with open(self.stderr_path, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    # -- the end -----------------------------------------------------------

    def poll_exit(self):
        if self.exit_code is None:
            self.exit_code = self.proc.poll()
        return self.exit_code

    def wait_exit(self, timeout=10.0):
        """Reads the rest of the output and returns the exit code."""
        deadline = time.monotonic() + timeout
        while self.poll_exit() is None:
            if time.monotonic() > deadline:
                raise DoorError("door did not end within %.1fs\n%s" % (timeout, self.dump()))
            if not self.pump(0.05):
                try:
                    self.proc.wait(max(0.0, deadline - time.monotonic()))
                except subprocess.TimeoutExpired:
                    pass
        self.drain(0.02)
        return self.exit_code

    def hangup(self):
        """Drops the line: the pty master is closed (the door gets SIGHUP and EOF)."""
        if self.master is not None:
            os.close(self.master)
            self.master = None

    def close(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.pid, signal.SIGKILL)
            except OSError:
                self.proc.kill()
            self.proc.wait(5)
        if self.master is not None:
            os.close(self.master)
            self.master = None
        self._stderr.close()


# ---------------------------------------------------------------------------
# The system log: a receiver of the door's syslog(3) lines. The door runs in a
# mount namespace of its own whose /dev is a small tmpfs with /dev/log bound to
# the receiver's socket, so nothing of the machine's own log changes (and no
# journal is needed). Needs root and unshare(1); tests skip without them.

_PRIVATE_DEV_LOG = r"""
set -e
sock=$1; read_only=$2; shift 2
mount --make-rprivate /
if [ -n "$read_only" ]; then
    mount --bind "$read_only" "$read_only"; mount -o remount,bind,ro "$read_only"
fi
dev=$(mktemp -d)
mount -t tmpfs -o mode=755 kestron-dev "$dev"
for node in null zero urandom random tty full; do
    touch "$dev/$node"; mount --bind "/dev/$node" "$dev/$node"
done
for tree in pts shm; do
    if [ -d "/dev/$tree" ]; then mkdir "$dev/$tree"; mount --rbind "/dev/$tree" "$dev/$tree"; fi
done
touch "$dev/log"; mount --bind "$sock" "$dev/log"
mount --move "$dev" /dev
cd "$(pwd)"  # the working directory as the new mounts show it
exec "$@"
"""


class SystemLog:
    _usable = None

    def __init__(self, directory):
        self.path = os.path.join(directory, ".dev-log")
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.socket.bind(self.path)
        self.socket.setblocking(False)
        self.lines = []

    @classmethod
    def usable(cls):
        if cls._usable is None:
            cls._usable = False
            unshare = shutil.which("unshare")
            if os.geteuid() == 0 and unshare:
                try:
                    cls._usable = subprocess.run(
                        [unshare, "--mount", "/bin/sh", "-c", _PRIVATE_DEV_LOG, "sh",
                         "/dev/null", "", "true"], stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL, timeout=10).returncode == 0
                except (OSError, subprocess.SubprocessError):
                    pass
        return cls._usable

    def launch(self, args, read_only=""):
        """The binary and arguments that run the door with this receiver as its log
        (and, when given, the directory read_only mounted read-only for it)."""
        return shutil.which("unshare"), ["--mount", "/bin/sh", "-c", _PRIVATE_DEV_LOG, "sh",
                                         self.path, read_only, binary_path()] + list(args)

    def messages(self):
        """The texts logged so far as (priority, text), without syslog's header."""
        while True:
            try:
                data = self.socket.recv(65536)
            except (BlockingIOError, InterruptedError):
                break
            line = data.decode("utf-8", "replace")
            priority = int(line[1:line.index(">")]) if line.startswith("<") else -1
            marker = line.find("kestron[")
            text = line[line.index("]: ", marker) + 3:] if marker >= 0 else line
            self.lines.append((priority, text))
        return list(self.lines)

    def close(self):
        self.socket.close()


# ---------------------------------------------------------------------------
# The caller on a socket: one the BBS hands the door (DOOR32.SYS line 2), or a
# connection the door makes back to a port the BBS listens on (--connect).

IAC, SB, SE = 255, 250, 240
WILL, WONT, DO, DONT = 251, 252, 253, 254


class TelnetClient:
    """The caller's telnet side: takes commands out of what arrives, keeps them in
    `commands`, agrees to binary, suppress-go-ahead and the door's echo."""

    def __init__(self, answer):
        self._answer = answer
        self._state = "data"
        self._verb = 0
        self.commands = []

    def feed(self, data):
        out = bytearray()
        for byte in data:
            if self._state == "data":
                if byte == IAC:
                    self._state = "iac"
                else:
                    out.append(byte)
            elif self._state == "iac":
                if byte == IAC:
                    out.append(byte)
                    self._state = "data"
                elif byte in (WILL, WONT, DO, DONT):
                    self._verb, self._state = byte, "option"
                elif byte == SB:
                    self._state = "sub"
                else:
                    self.commands.append((byte, None))
                    self._state = "data"
            elif self._state == "option":
                self.commands.append((self._verb, byte))
                if self._verb == WILL:
                    self._answer(bytes([IAC, DO if byte in (0, 1, 3) else DONT, byte]))
                elif self._verb == DO:
                    self._answer(bytes([IAC, WILL if byte in (0, 3) else WONT, byte]))
                self._state = "data"
            elif self._state == "sub":
                if byte == IAC:
                    self._state = "subiac"
            elif self._state == "subiac":
                self._state = "data" if byte == SE else "sub"
        return bytes(out)


class SocketDoor(Door):
    """The door with the caller on a socket. pair: (door's end, caller's end) of
    a socket pair, the door's end kept open in the door under the same number;
    listener: a listening socket the door connects to. Standard input/output is /dev/null, as from a BBS
    that hands over a socket."""

    def __init__(self, workdir, args, pair=None, listener=None, telnet=False, **options):
        self._pair = pair
        self._listener = listener
        self.telnet = TelnetClient(self.send_raw) if telnet else None
        super().__init__(workdir, args, **options)
        decode = self._decode
        if self.telnet:
            self._decode = lambda data: decode(self.telnet.feed(data))

    def caller_uses_utf8(self):
        super().caller_uses_utf8()
        if self.telnet:
            decode = self._decode
            self._decode = lambda data: decode(self.telnet.feed(data))

    def _launch(self, command, child_env):
        keep = [self._pair[0].fileno()] if self._pair else []
        self.proc = subprocess.Popen(command, cwd=self.workdir, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self._stderr,
                                     env=child_env, start_new_session=True, pass_fds=keep)
        if self._pair:
            self._pair[0].close()  # the door has its copy
            self.master = self._pair[1].detach()
        else:
            self._listener.settimeout(10)
            connection, _ = self._listener.accept()
            self.master = connection.detach()

    def send_raw(self, data):
        """Bytes as they are: telnet commands of the caller's own."""
        if self.master is not None:
            try:
                os.write(self.master, data)
            except OSError:
                pass

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        if self.telnet:
            data = data.replace(b"\xff", b"\xff\xff")
        self.send_raw(data)


class DelayLink:
    """A link with a round trip of `delay` seconds between the door (which connects
    to `port`) and the caller's listener: every chunk is handed on half the round
    trip after it came, in order. `chunks` records (direction, time handed on,
    bytes), direction "down" for the door's output and "up" for the caller's."""

    def __init__(self, caller_listener, delay):
        self.delay = delay
        self.chunks = []
        self._lock = threading.Lock()
        self._server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(1)
        self.port = self._server.getsockname()[1]
        self._caller_port = caller_listener.getsockname()[1]
        self._threads = [threading.Thread(target=self._run, daemon=True)]
        self._threads[0].start()

    def _run(self):
        self._server.settimeout(15)
        door, _ = self._server.accept()
        caller = socket.create_connection(("127.0.0.1", self._caller_port))
        for sock in (door, caller):
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for source, target, direction in ((door, caller, "down"), (caller, door, "up")):
            queue, ready = [], threading.Condition()
            threading.Thread(target=self._read, args=(source, queue, ready), daemon=True).start()
            threading.Thread(target=self._hand_on, args=(target, queue, ready, direction),
                             daemon=True).start()

    def _read(self, source, queue, ready):
        while True:
            try:
                data = source.recv(65536)
            except OSError:
                data = b""
            with ready:
                queue.append((time.monotonic() + self.delay / 2, data))
                ready.notify()
            if not data:
                return

    def _hand_on(self, target, queue, ready, direction):
        while True:
            with ready:
                while not queue:
                    ready.wait()
                due, data = queue.pop(0)
            time.sleep(max(0.0, due - time.monotonic()))
            if not data:
                try:
                    target.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                return
            with self._lock:
                self.chunks.append((direction, time.monotonic(), data))
            try:
                target.sendall(data)
            except OSError:
                return

    def round_trips_before(self, marker):
        """How many times the caller's answers went up before the door's output
        holding marker came down: answers within a tenth of the round trip (at least
        5 ms) of each other are one round trip."""
        trips, last_up = 0, None
        with self._lock:
            chunks = list(self.chunks)
        for direction, when, data in chunks:
            if direction == "down" and marker in data:
                return trips
            if direction == "up":
                if last_up is None or when - last_up > max(self.delay / 10, 0.005):
                    trips += 1
                last_up = when
        return None


def socket_pair():
    """(door's end, caller's end): the door's end is inheritable."""
    door_end, caller_end = socket.socketpair()
    door_end.set_inheritable(True)
    return door_end, caller_end


def loopback_listener():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    return listener


def door32_sys_lines(comm_type=2, handle="-1", name="Johnny", real_name="John Smith",
                     minutes="60", emulation="1", node="1", bbs="Synchronet 3.20"):
    return [str(comm_type), str(handle), "38400", bbs, "14", real_name, name, "50",
            str(minutes), str(emulation), str(node)]


# ---------------------------------------------------------------------------
# Files the door reads.

DEFAULT_DEDUCTIONS = [50, 100, 300, 1000, 2000, 3000, 5000, 7000, 9000, 10000, 15000]


def config_lines(drop_path="DOOR.SYS", bbs_name="The Kestron BBS", sysop=("Jane", "Doe"),
                 games_per_day=3, carry_over=0, bulletin="NONE", ansi_bulletin="NONE",
                 hof_bulletin="NONE", ansi_hof_bulletin="NONE", keyboard_timeout="4",
                 columns_to_win=3, deductions=None, maintenance="Y", sysop_unlimited="N",
                 limit_lines=None, blackout=None, inter_bbs=0):
    limits = list(limit_lines or []) + ["000=00/00"] * 10
    periods = list(blackout or []) + ["XXXX/YYYY"] * 5
    lines = [drop_path, bbs_name, sysop[0], sysop[1],
             "KESTRON Dice settings", str(games_per_day), str(carry_over), bulletin,
             ansi_bulletin, hof_bulletin, ansi_hof_bulletin, "", str(keyboard_timeout),
             str(columns_to_win)]
    lines += [str(d) for d in (deductions or DEFAULT_DEDUCTIONS)]
    lines += ["", maintenance, sysop_unlimited]
    lines += limits[:10] + periods[:5] + [str(inter_bbs)]
    assert len(lines) == 44
    return lines


def write_lines(path, lines, ending=CRLF):
    with open(path, "wb") as f:
        for line in lines:
            f.write((line.encode("cp437") if isinstance(line, str) else line) + ending)


def write_config(path, **settings):
    write_lines(path, config_lines(**settings))


DOOR_SYS = [
    "COM1:", "38400", "8", "2", "38400", "Y", "N", "Y", "N",
    "John Doe", "Springfield", "555-1234", "555-5678", "SECRET",
    "20", "12", "12/20/26", "3600", "60", "GR", "24", "N", "1,2,3", "1", "12/31/99",
    "5", "Z", "3", "7", "0", "9999", "01/01/70", "C:\\BBS\\MAIN", "C:\\BBS\\GEN",
    "Jane Doe", "Johnny", "00:00", "Y", "Y", "N", "7", "0", "12/20/26", "09:55",
    "09:30", "999", "0", "100", "200", "Nothing to say", "5", "3",
]


def door_sys_lines(**changes):
    """The 52 DOOR.SYS lines; changes maps a 1-based line number (as l19=...) to its text."""
    lines = list(DOOR_SYS)
    for key, value in changes.items():
        lines[int(key[1:]) - 1] = str(value)
    return lines


def door_sys_written_back(lines, minutes_left):
    """What the door writes back for a DOOR.SYS read as `lines`."""
    out = list(lines)
    date = lines[16]
    out[16] = date[0:2] + "-" + date[3:5] + "-" + date[-2:]
    out[18] = str(minutes_left)
    out[19] = lines[19].upper()
    return out


# ---------------------------------------------------------------------------
# Files the door writes.

RECORD = struct.Struct("<2s30sdh8sh")     # KESTRON.USR
JACKPOT = struct.Struct("<d50s")          # Jackpot


def player_record(name, score, games_month, date, games_today, month=None):
    month = month or date[:2]
    return RECORD.pack(month.encode(), name.upper().ljust(30).encode("cp437"), float(score),
                       games_month, date.encode(), games_today)


def read_records(path):
    with open(path, "rb") as f:
        data = f.read()
    return [RECORD.unpack_from(data, i * RECORD.size) for i in range(len(data) // RECORD.size)]


def read_pool(path):
    with open(path, "rb") as f:
        data = f.read()
    return JACKPOT.unpack(data)[0] if len(data) >= JACKPOT.size else None


def score_text(score):
    value = float(score)
    text = str(int(value)) if value == int(value) else repr(value)
    return (" " + text).rjust(7)


def bulletins(entries):
    """The plain and ANSI top-players bulletins for (name, score) entries in rank order."""
    pad = " " * 16
    listed = []
    for name, score in entries:
        if name.startswith("..") or score == 0:
            break
        listed.append(name.upper().ljust(30) + "  " + score_text(score))
    plain = [pad + "KESTRO'S          TOP           PLAYERS", pad + "=" * 39,
             pad + "Player's Name                     Score", pad + "_" * 39, " "]
    plain += [pad + line for line in listed]
    e = ESC + "["
    ansi = [e + "2J", pad + e + "1;32;40mKESTRO'S          TOP           PLAYERS",
            pad + e + "1;37;40m" + "=" * 39,
            pad + e + "1;31;40mPlayer's Name                     Score",
            pad + e + "1;37;40m" + "_" * 39, " "]
    ansi += [pad + e + "1;36;40m" + line for line in listed]
    join = lambda lines: b"".join(l.encode("cp437") + CRLF for l in lines)
    return join(plain), join(ansi)


# ---------------------------------------------------------------------------
# A test's scratch directory and the door runs in it.

class DoorCase:
    """Mixin for unittest.TestCase: a fresh directory per test and clean-up of
    every door started."""

    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="kestron-e2e-")
        self.doors = []

    def tearDown(self):
        reports = []
        for door in self.doors:
            door.close()
            err = door.stderr()
            if "Sanitizer" in err or "runtime error:" in err:
                reports.append(err[-3000:])
        if os.environ.get("KESTRON_E2E_KEEP"):
            print("kept", self.dir)
        else:
            shutil.rmtree(self.dir, ignore_errors=True)
        super().tearDown()
        if reports:
            self.fail("the door's sanitizers reported:\n" + "\n".join(reports))

    def path(self, name):
        return os.path.join(self.dir, name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def binary_for_another_user(self):
        """The door's binary where an unprivileged user can run it: a clean clone may
        lie under a directory only root may enter (/root), so then a copy in the
        test's directory is used."""
        path = os.path.realpath(binary_path())
        folder, reachable = path, bool(os.stat(path).st_mode & stat.S_IXOTH)
        while reachable and folder != os.path.dirname(folder):
            folder = os.path.dirname(folder)
            reachable = bool(os.stat(folder).st_mode & stat.S_IXOTH)
        if reachable:
            return path
        copy = self.path(".kestron-for-another-user")
        shutil.copy(path, copy)
        os.chmod(copy, 0o755)
        return copy

    def as_nobody(self, faketime):
        """The prefix that runs a command as the unprivileged user 65534 with the
        clock at faketime; libfaketime goes in after the change of user, since its
        shared memory must be the door's."""
        clock = self.path(".faketime-door")
        with open(clock, "w") as f:
            f.write(faketime + "\n")
        return ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                "env", "LD_PRELOAD=" + FAKETIME_LIB, "FAKETIME_TIMESTAMP_FILE=" + clock,
                "FAKETIME_NO_CACHE=1"]

    def start(self, args, **options):
        door = Door(self.dir, args, **options)
        self.doors.append(door)
        return door

    def start_local(self, faketime="@2026-12-21 10:00:00", **options):
        return self.start(["KESTRON.CFG", "LOCAL"], local=True, faketime=faketime, **options)

    def start_socket(self, args, faketime="@2026-12-21 10:00:00", **options):
        door = SocketDoor(self.dir, args, faketime=faketime, **options)
        self.doors.append(door)
        return door

    def start_bbs(self, faketime="@2026-12-21 10:00:00", **options):
        return self.start([self.path("KESTRON.CFG"), "/FD"], local=False,
                          faketime=faketime, **options)

    def start_caller(self, faketime, **door_sys_changes):
        """A BBS visit of the DOOR.SYS caller (the configuration's drop path must be
        this directory's DOOR.SYS) up to the instructions offer, answered "n"."""
        write_lines(self.path("DOOR.SYS"), door_sys_lines(**door_sys_changes))
        door = self.start_bbs(faketime=faketime)
        door.wait_for(" Want Instructions? ", row=22)
        door.answer("n")
        return door
