"""Broken set-ups as a sysop meets them. Every start-up error is seen: on the
sysop's terminal when the door runs without /FD or in LOCAL mode, and with /FD
(the terminal is the caller's) on standard error, in KESTRON.LOG and in the
system log, while the caller gets one line saying the door cannot start.
Failures the error log cannot take still reach the logs; a log that cannot be
written never ends a visit."""

import os
import shutil
import subprocess
import unittest

import board
from harness import (DoorCase, SystemLog, config_lines, door_sys_lines, write_config,
                     write_lines)

LOG_USER_ERR = 8 + 3
CANNOT_START = "Sorry, this door cannot start now. The sysop has been told."


class StartUpErrorsTest(DoorCase, unittest.TestCase):
    # name: (files to write, first word, texts on the sysop's screen, text logged);
    # %(dir)s in a logged text is the test's directory.
    CASES = {
        "missing configuration": (
            lambda t: None, "NOSUCH.CFG", ["File not found", "NOSUCH.CFG"],
            "ERROR # 53 (File not found) in Line 1: configuration file %(dir)s/NOSUCH.CFG does not exist"),
        "unknown drop-file name": (
            lambda t: write_config(t.path("KESTRON.CFG"), drop_path=t.path("NODE1.TXT")),
            "KESTRON.CFG", ["Configuration error!", "TRIBBS.SYS."],
            "names '%(dir)s/NODE1.TXT', which is none of"),
        "missing drop file": (
            lambda t: write_config(t.path("KESTRON.CFG"), drop_path=t.path("DOOR.SYS")),
            "KESTRON.CFG", ["Error reading System File!!", "File not found", "does not exist"],
            "ERROR # 53 (File not found) in Line 30: drop file %(dir)s/DOOR.SYS does not exist "
            "(named by line 1 of "),
    }

    def logged(self, text):
        return text % {"dir": self.dir}

    def door_log(self):
        path = self.path("KESTRON.LOG")
        return open(path, encoding="utf-8").read() if os.path.exists(path) else ""

    def test_without_fd_the_sysops_terminal_shows_every_start_up_error(self):
        for name, (setup, first, texts, logged) in self.CASES.items():
            with self.subTest(name):
                setup(self)
                door = self.start([first], local=True, faketime="@2026-12-21 10:00:00 x10")
                for text in texts:
                    door.wait_for(text, timeout=15)
                self.assertEqual(door.wait_exit(15), 0)
                self.assertIn(self.logged(logged), door.stderr())
                self.assertIn(self.logged(logged), self.door_log())
        door = self.start([], local=True, faketime="@2026-12-21 10:00:00 x10")
        door.wait_for("No Configuration file has been specified!", row=20, timeout=15)
        self.assertEqual(door.wait_exit(15), 0)
        self.assertIn("No Configuration file has been specified! (see kestron --help)", self.door_log())

    def test_with_fd_the_logs_have_them_and_the_caller_a_line(self):
        log = SystemLog(self.dir) if SystemLog.usable() else None
        if log:
            self.addCleanup(log.close)
        for name, (setup, first, texts, logged) in self.CASES.items():
            with self.subTest(name):
                setup(self)
                args = [self.path(first), "/FD"]
                binary = None
                if log:
                    binary, args = log.launch(args)
                door = self.start(args, binary=binary, faketime="@2026-12-21 10:00:00 x10")
                door.wait_for(CANNOT_START, timeout=15)
                self.assertEqual(door.wait_exit(15), 0)
                want = self.logged(logged)
                self.assertIn(want, door.stderr())
                self.assertIn(want, self.door_log())
                for text in texts[:1] + ["ERROR!", "Aborting"]:
                    self.assertFalse(text.encode() in door.raw, "the caller saw %r" % text)
                if log:
                    found = [p_t for p_t in log.messages() if want in p_t[1]]
                    self.assertTrue(found, log.messages())
                    self.assertEqual(found[0][0], LOG_USER_ERR)

    def test_a_number_out_of_range_names_the_files_line(self):
        # Game line 2 is the file's line 6 after the four BBS lines.
        lines = config_lines(drop_path=self.path("DOOR.SYS"))
        lines[5] = "99999"
        write_lines(self.path("KESTRON.CFG"), lines)
        write_lines(self.path("DOOR.SYS"), door_sys_lines())
        want = 'KESTRON.CFG line 6 (game line 2): "99999" does not fit 16 bits (-32768..32767)'
        door = self.start_bbs(faketime="@2026-12-21 10:00:00 x10")
        door.wait_for(CANNOT_START, timeout=15)
        self.assertEqual(door.wait_exit(15), 0)
        self.assertIn(want, self.door_log())
        self.assertIn("ERROR # 6 (Overflow) in Line 202", self.door_log())

        door = self.start(["KESTRON.CFG", "LOCAL"], local=True, faketime="@2026-12-21 10:00:00 x10")
        door.wait_for("Overflow", row=20, timeout=15)
        door.wait_for("KESTRON.CFG line 6 (game line 2)", timeout=15)
        self.assertEqual(door.wait_exit(15), 0)

    def test_a_malformed_blackout_line_is_logged_with_its_line(self):
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"), blackout=["2300/0100"])
        write_lines(self.path("DOOR.SYS"), door_sys_lines())
        door = self.start_bbs(faketime="@2026-12-21 10:00:00")
        door.wait_for("CONFIG FILE ERROR - BLACKOUT PERIOD Parameter", timeout=15)
        self.assertEqual(door.wait_exit(15), 0)
        log = self.door_log()
        place = '%s line 39 "2300/0100"' % self.path("KESTRON.CFG")
        self.assertIn("caller sent back: malformed blackout period", log)
        self.assertIn(place, log)
        self.assertIn('configuration values replaced or refused: %s line 39 (blackout period) "2300/0100"'
                      % self.path("KESTRON.CFG"), log)
        self.assertIn("visit ends: blackout setting malformed, exit Y", log)

    def test_missing_instructions_are_logged_when_the_caller_asks(self):
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"))
        write_lines(self.path("DOOR.SYS"), door_sys_lines())
        door = self.start_bbs(faketime="@2026-12-21 10:00:00")
        door.wait_for(" Want Instructions? ", row=22)
        door.answer("y")
        door.wait_for("File not found!")
        door.wait_for(board.at_prompt, timeout=15)
        self.assertIn("the caller asked for KESTRON.INS, which is not in %s" % self.dir, self.door_log())

    def test_a_log_that_cannot_be_written_never_ends_the_visit(self):
        os.symlink("/dev/full", self.path("KESTRON.LOG"))
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"))
        door = self.start_caller("@2026-12-21 10:00:00")
        door.wait_for(board.at_prompt)  # past the visit's first log lines: the game is on
        self.assertIsNone(door.poll_exit())
        self.assertTrue(os.path.islink(self.path("KESTRON.LOG")))

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"),
                         "needs root to run the door as an unprivileged user")
    def test_a_door_directory_its_user_cannot_write_stops_before_the_title(self):
        os.chmod(self.dir, 0o755)  # root's
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"))
        os.chmod(self.path("KESTRON.CFG"), 0o644)
        write_lines(self.path("DOOR.SYS"), door_sys_lines())
        os.chmod(self.path("DOOR.SYS"), 0o666)
        as_nobody = self.as_nobody("@2026-12-21 10:00:00")
        door = self.start([self.path("KESTRON.CFG"), "/FD"], local=False, prefix=as_nobody,
                          binary=self.binary_for_another_user())
        door.wait_for("Sorry, this door cannot write its files (Permission denied).")
        self.assertEqual(door.wait_exit(10), 0)
        self.assertNotIn(b"Presents", door.raw)  # no title for a visit that cannot be played
        self.assertIn("the door's directory %s (owner root, mode 0755) cannot be written by nobody "
                      "(uid 65534): Permission denied" % self.dir, door.stderr())
        self.assertEqual(sorted(n for n in os.listdir(self.dir) if not n.startswith(".")),
                         ["DOOR.SYS", "KESTRON.CFG"])

        # The check, run as the door's user, says so and exits 1.
        check = subprocess.run(as_nobody[:5] + [self.binary_for_another_user(), "--check-config", "KESTRON.CFG"],
                               cwd=self.dir, capture_output=True, text=True, timeout=30)
        self.assertEqual(check.returncode, 1, check.stdout)
        self.assertIn("the door cannot write its files: %s (owner root, mode 0755) cannot be written by "
                      "nobody (uid 65534): Permission denied" % self.dir, check.stdout)

    def test_a_read_only_door_directory_is_explained_to_caller_and_sysop(self):
        if not SystemLog.usable():
            self.skipTest("needs root and unshare for a read-only door directory")
        log = SystemLog(self.dir)
        self.addCleanup(log.close)
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"))
        write_lines(self.path("DOOR.SYS"), door_sys_lines())
        binary, args = log.launch([self.path("KESTRON.CFG"), "/FD"], read_only=self.dir)
        door = self.start(args, binary=binary, faketime="@2026-12-21 10:00:00")
        door.wait_for("Sorry, this door cannot write its files (Read-only file system).")
        self.assertEqual(door.wait_exit(10), 0)
        self.assertNotIn(b"Want Instructions?", door.raw)
        texts = [t for _, t in log.messages()]
        self.assertTrue(any("ERROR # 70" in t and "the door's directory %s" % self.dir in t
                            and t.endswith("Read-only file system") for t in texts), texts)
        self.assertTrue(any(t.startswith("QUORVN.ERR not written") for t in texts), texts)
        self.assertIn("cannot be written by root (uid 0): Read-only file system", door.stderr())
        self.assertFalse(os.path.exists(self.path("QUORVN.ERR")))


if __name__ == "__main__":
    unittest.main()
