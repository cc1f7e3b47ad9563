"""Every start-up error is seen: on the sysop's terminal when the door runs without
/FD, and with /FD (the terminal is the caller's) on standard error and in the
system log, never on the caller's screen. Failures the error log cannot take
still reach the system log."""

import os
import unittest

from harness import DoorCase, SystemLog, door_sys_lines, write_config, write_lines

LOG_USER_ERR = 8 + 3


class StartUpErrorsTest(DoorCase, unittest.TestCase):
    # name: (files to write, first word, texts on the sysop's screen, text logged)
    CASES = {
        "missing configuration": (lambda t: None, "NOSUCH.CFG", ["File not found", "NOSUCH.CFG"],
                                  "ERROR # 53 (File not found) in Line 1: configuration file"),
        "unknown drop-file name": (lambda t: write_config(t.path("KESTRON.CFG"),
                                                          drop_path=t.path("NODE1.TXT")),
                                   "KESTRON.CFG", ["Configuration error!", "TRIBBS.SYS."],
                                   "names '%s', which is none of"),
        "missing drop file": (lambda t: write_config(t.path("KESTRON.CFG"),
                                                     drop_path=t.path("DOOR.SYS")),
                              "KESTRON.CFG", ["Error reading System File!!", "File not found"],
                              "ERROR # 53 (File not found) in Line 30: %s"),
    }

    def expected_log(self, name):
        text = self.CASES[name][3]
        if name == "unknown drop-file name":
            return text % self.path("NODE1.TXT")
        if name == "missing drop file":
            return text % self.path("DOOR.SYS")
        return text

    def test_without_fd_the_sysops_terminal_shows_every_start_up_error(self):
        for name, (setup, first, texts, _) in self.CASES.items():
            with self.subTest(name):
                setup(self)
                door = self.start([first], local=True, faketime="@2026-12-21 10:00:00 x10")
                for text in texts:
                    door.wait_for(text, timeout=15)
                self.assertEqual(door.wait_exit(15), 0)
                self.assertIn(self.expected_log(name), door.stderr())
        door = self.start([], local=True, faketime="@2026-12-21 10:00:00 x10")
        door.wait_for("No Configuration file has been specified!", row=20, timeout=15)
        self.assertEqual(door.wait_exit(15), 0)

    def test_with_fd_stderr_and_the_system_log_have_them_the_caller_not(self):
        log = SystemLog(self.dir) if SystemLog.usable() else None
        if log:
            self.addCleanup(log.close)
        for name, (setup, first, texts, _) in self.CASES.items():
            with self.subTest(name):
                setup(self)
                args = [self.path(first), "/FD"]
                binary = None
                if log:
                    binary, args = log.launch(args)
                door = self.start(args, binary=binary, faketime="@2026-12-21 10:00:00 x10")
                self.assertEqual(door.wait_exit(15), 0)
                want = self.expected_log(name)
                self.assertIn(want, door.stderr())
                for text in texts[:1] + ["ERROR!", "Aborting"]:
                    self.assertFalse(text.encode() in door.raw, "the caller saw %r" % text)
                if log:
                    logged = [p_t for p_t in log.messages() if want in p_t[1]]
                    self.assertTrue(logged, log.messages())
                    self.assertEqual(logged[0][0], LOG_USER_ERR)
        if not log:
            self.skipTest("no private /dev/log (needs root and unshare): system log not checked")

    def test_a_door_directory_it_cannot_write_is_explained_to_caller_and_sysop(self):
        if not SystemLog.usable():
            self.skipTest("needs root and unshare for a read-only door directory")
        log = SystemLog(self.dir)
        self.addCleanup(log.close)
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"))
        write_lines(self.path("DOOR.SYS"), door_sys_lines())
        binary, args = log.launch([self.path("KESTRON.CFG"), "/FD"], read_only=self.dir)
        door = self.start(args, binary=binary, faketime="@2026-12-21 10:00:00")
        door.wait_for(" Want Instructions? ", row=22)
        door.answer("n")
        door.wait_for("Sorry, this door cannot write its files (Read-only file system).")
        self.assertEqual(door.wait_exit(10), 0)
        texts = [t for _, t in log.messages()]
        self.assertTrue(any("ERROR # 70" in t and "KESTRON.USR: Read-only file system" in t
                            for t in texts), texts)
        self.assertTrue(any(t.startswith("QUORVN.ERR not written") for t in texts), texts)
        self.assertIn("KESTRON.USR: Read-only file system", door.stderr())
        self.assertFalse(os.path.exists(self.path("QUORVN.ERR")))


if __name__ == "__main__":
    unittest.main()
