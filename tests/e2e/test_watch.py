"""The sysop watches a node from another terminal: a door run by a BBS with
"/FD" on one pty, `kestron watch` on a second pty, both real processes."""

import fcntl
import os
import socket
import struct
import termios
import time
import unittest

import board
from harness import (Cell, DoorCase, door_sys_lines, write_config, write_lines)

NODE = "2"  # the node of the harness's DOOR.SYS
SOCKET = os.path.join(".kestron", "node2.sock")


def same_cells(a, b, rows):
    return all(a.row_text(r) == b.row_text(r) for r in rows)


class WatchTest(DoorCase, unittest.TestCase):
    def setUp(self):
        super().setUp()
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"))
        write_lines(self.path("DOOR.SYS"), door_sys_lines())

    def watcher(self, *args, env=None, binary=None, prefix=()):
        return self.start(list(prefix) + ["watch"] + list(args), local=True, env=env, binary=binary)

    def start_door(self):
        door = self.start_bbs()
        door.wait_for(" Want Instructions? ", row=22)
        return door

    def on_board(self, door):
        door.answer("n")
        door.wait_for(board.at_prompt)
        door.settle()

    def wait_same_screen(self, caller, watcher, rows=range(1, 24)):
        deadline = time.monotonic() + 10
        while not same_cells(caller, watcher, rows) and time.monotonic() < deadline:
            caller.drain(0.05)
            watcher.drain(0.05)
        for r in rows:
            for c in range(1, 81):
                seen, shown = caller.cell(r, c), watcher.cell(r, c)
                # A blank's foreground shows nowhere: terminals differ there only.
                ink = (lambda cell: cell.fg if cell.char != " " else None)
                self.assertEqual((seen.char, ink(seen), seen.bg, seen.blink),
                                 (shown.char, ink(shown), shown.bg, shown.blink),
                                 "row %d column %d\n%s\n%s" % (r, c, caller.dump(), watcher.dump()))

    @staticmethod
    def shown_minutes(watcher):
        text = watcher.text_at(25, 70, 4).strip()
        return int(text) if text.isdigit() else None

    def minutes_left(self, watcher):
        # The pty may hand over a redrawn status line in pieces.
        watcher.wait_for(lambda w: self.shown_minutes(w) is not None)
        return self.shown_minutes(watcher)

    def test_watcher_sees_the_callers_screen_gives_time_chats_and_ends_the_visit(self):
        door = self.start_door()
        self.on_board(door)
        watch = self.watcher(NODE)
        # On a 25-row terminal the watch's own line shows over row 25 for a moment.
        watch.wait_for("Watching node 2 (John Doe)   Ctrl-] leaves   keyboard: yours", row=25)
        watch.wait_for("HOME=Help", row=25)
        # The caller's board, cell for cell, code page 437 drawn as UTF-8 glyphs.
        self.wait_same_screen(door, watch)
        self.assertIn("\u2550".encode("utf-8"), bytes(watch.raw))
        self.assertNotIn(b"HOME=Help", bytes(door.raw))

        left = self.minutes_left(watch)
        watch.send(watch.key("Up"))
        watch.wait_for(lambda w: self.shown_minutes(w) == left + 5)

        watch.send(watch.key("F10"))
        door.wait_for("Sysop CHAT active at 10:00", row=1)
        watch.type("Hello from the sysop\r")
        door.wait_for("Hello from the sysop", row=3)
        door.type("hi")
        watch.wait_for("hi", row=4)
        self.wait_same_screen(door, watch)
        watch.send("\x1b")
        door.wait_for("Sysop CHAT ended at 10:00")
        watch.send("\r")
        door.wait_for(board.at_prompt)

        watch.send(watch.key("F8"))
        self.assertEqual(door.wait_exit(), 0)
        self.assertEqual(watch.wait_exit(), 0)
        self.assertIn("the door has ended", watch.screen_text())
        # The five minutes went back to the BBS with the caller.
        self.assertEqual(self.read("DOOR.SYS").split(b"\r\n")[18], str(left + 5).encode())
        self.assertFalse(os.path.exists(self.path(SOCKET)))

    def test_a_watcher_typing_without_pause_neither_starves_the_caller_nor_gives_unbounded_time(self):
        door = self.start_door()
        watch = self.watcher(NODE)
        watch.wait_for("HOME=Help", row=25)
        # The watcher answers the instructions prompt without pause; the caller's
        # one key still gets through.
        def flood(seconds, until=lambda: False):
            deadline = time.monotonic() + seconds
            while not until() and time.monotonic() < deadline:
                watch.send("x")  # about as fast as a held key repeats
                watch.pump(0.015)
                door.pump(0.015)
        flood(1)
        door.send("n")
        flood(8, until=lambda: "Want Instructions?" not in door.row_text(22))
        door.wait_for(board.at_prompt)
        door.settle()
        watch.drain(0.5)
        # Held Up: never more than a day given in all.
        # (A minute of the clock may pass meanwhile: one minute less is as good.)
        # The door's keyboard buffer holds 64 keys, as a PC's did: held Up in bursts.
        left = self.minutes_left(watch)
        for _ in range(20):
            watch.send(watch.key("Up") * 20)
            watch.drain(0.1)
        watch.wait_for(lambda w: self.shown_minutes(w) in (left + 1440, left + 1439))
        watch.send(watch.key("Up") * 5)
        watch.drain(0.5)
        self.assertIn(self.shown_minutes(watch), (left + 1440, left + 1439))
        watch.send(watch.key("F8"))
        self.assertEqual(door.wait_exit(), 0)
        self.assertIn(int(self.read("DOOR.SYS").split(b"\r\n")[18]), (left + 1440, left + 1439))

    def test_list_leave_and_one_keyboard_among_watchers(self):
        door = self.start_door()
        listing = self.watcher()
        self.assertEqual(listing.wait_exit(), 0)
        self.assertRegex(listing.screen_text(), r"\n\s+2\s+John Doe\s+none yet\s+60\s+0")

        first = self.watcher(NODE)
        first.wait_for("HOME=Help", row=25)
        second = self.watcher(NODE)
        second.wait_for("HOME=Help", row=25)
        # Only the first watcher holds the keyboard.
        second.send(second.key("Up"))
        second.drain(0.5)
        self.assertEqual(self.minutes_left(second), 60)
        first.send("\x1d")
        self.assertEqual(first.wait_exit(), 0)
        self.assertIn("the door plays on", first.screen_text())
        # The keyboard passes on; the door never noticed the first one leave.
        second.send(second.key("Up"))
        second.wait_for(lambda w: self.shown_minutes(w) == 65)
        door.answer("n")
        door.wait_for(board.at_prompt)

    def test_f5_runs_the_shell_in_the_watcher_not_the_door(self):
        shell = self.path("shell.sh")
        with open(shell, "w") as f:
            f.write("#!/bin/sh\necho \"SHELL RAN $$ parent $PPID\"\necho $PPID > %s\nsleep 0.3\n"
                    % self.path("shell.parent"))
        os.chmod(shell, 0o755)
        door = self.start_door()
        watch = self.watcher(NODE, env={"SHELL": shell})
        watch.wait_for("HOME=Help", row=25)
        watch.send(watch.key("F5"))
        door.wait_for("Sysop has exited to DOS ...")
        door.wait_for("I'm back. Thanks for waiting!", timeout=10)
        watch.wait_for("I'm back. Thanks for waiting!")
        with open(self.path("shell.parent")) as f:
            self.assertEqual(int(f.read()), watch.pid)
        self.assertIn(b"SHELL RAN", bytes(watch.raw))
        self.assertNotIn(b"SHELL RAN", bytes(door.raw))
        watch.send("\r")
        door.wait_for(" Want Instructions? ", row=22)

    def test_a_shell_nobody_asked_for_is_not_run(self):
        # The watcher's shell is the watching user's (root, maybe): a door that asks
        # for one unprompted gets its end back at once and no shell.
        shell = self.path("shell.sh")
        with open(shell, "w") as f:
            f.write("#!/bin/sh\ntouch %s\n" % self.path("shell.ran"))
        os.chmod(shell, 0o755)
        os.mkdir(self.path(".kestron"), 0o700)
        door = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(door.close)
        door.bind(self.path(os.path.join(".kestron", "node5.sock")))
        door.listen(1)
        watch = self.watcher("5", env={"SHELL": shell})
        door.settimeout(10)
        conn, _ = door.accept()
        self.addCleanup(conn.close)
        conn.settimeout(10)

        def frame(kind, payload=b""):
            return kind + struct.pack("<I", len(payload)) + payload

        def read_frame():
            head = b""
            while len(head) < 5:
                head += conn.recv(5 - len(head))
            length = struct.unpack("<I", head[1:])[0]
            body = b""
            while len(body) < length:
                body += conn.recv(length - len(body))
            return head[:1], body

        self.assertEqual(read_frame(), (b"H", b"watch"))
        conn.sendall(frame(b"I", b"node=5\ncaller=Nobody\nkeyboard=yes\n") + frame(b"S"))
        self.assertEqual(read_frame(), (b"D", b""))
        conn.close()
        self.assertEqual(watch.wait_exit(), 0)
        self.assertFalse(os.path.exists(self.path("shell.ran")))

    @unittest.skipUnless(os.geteuid() == 0, "needs root to run a watcher as another user")
    def test_another_user_is_refused(self):
        os.chmod(self.dir, 0o755)
        door = self.start_door()
        self.assertEqual(os.stat(self.path(".kestron")).st_mode & 0o777, 0o700)
        self.assertEqual(os.stat(self.path(SOCKET)).st_mode & 0o777, 0o600)
        nobody = ["--reuid=65534", "--regid=65534", "--clear-groups", self.binary_for_another_user()]
        outsider = self.watcher("-d", self.dir, NODE, binary="/usr/bin/setpriv", prefix=nobody)
        self.assertEqual(outsider.wait_exit(), 1)
        self.assertIn("permission denied", outsider.stderr())
        # With the modes loosened by hand, the door's own check still refuses.
        os.chmod(self.path(".kestron"), 0o711)
        os.chmod(self.path(SOCKET), 0o666)
        outsider = self.watcher("-d", self.dir, NODE, binary="/usr/bin/setpriv", prefix=nobody)
        self.assertEqual(outsider.wait_exit(), 1)
        self.assertIn("only the door's own user and root may watch", outsider.stderr())
        door.answer("n")
        door.wait_for(board.at_prompt)

    def test_stale_sockets_are_replaced_and_tidied(self):
        os.mkdir(self.path(".kestron"), 0o700)
        for node in ("2", "7"):
            stale = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            stale.bind(self.path(os.path.join(".kestron", "node%s.sock" % node)))
            stale.close()  # as a killed door leaves it
        self.start_door()
        listing = self.watcher()
        self.assertEqual(listing.wait_exit(), 0)
        self.assertIn("John Doe", listing.screen_text())
        self.assertEqual(os.listdir(self.path(".kestron")), ["node2.sock"])
        missing = self.watcher("9")
        self.assertEqual(missing.wait_exit(), 1)
        self.assertIn("node 9 is not running", missing.stderr())


class SmallTerminalTest(DoorCase, unittest.TestCase):
    def test_notice_on_the_last_row_and_a_resize_redraws(self):
        write_config(self.path("KESTRON.CFG"))
        door = self.start_local()
        door.wait_for("HOME=Help", row=25)
        fcntl.ioctl(door.master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
        door.wait_for("is smaller than the console's 80x25", row=24, timeout=5)
        self.assertIn("Terminal 80x24", door.row_text(24))
        self.assertTrue(door.cell(24, 1).fg == 0 or door.cell(24, 1).bg == 7)
        fcntl.ioctl(door.master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        door.wait_for("HOME=Help", row=25, timeout=5)
        door.wait_for("SysOp", row=24)


if __name__ == "__main__":
    unittest.main()
