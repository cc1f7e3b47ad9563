"""SIGTERM and SIGHUP end the door in order from its first moment: during a
start-up wait, and in local mode, where the sysop's terminal gets its modes back."""

import os
import signal
import termios
import time
import unittest

from harness import DoorCase, write_config


class SignalsTest(DoorCase, unittest.TestCase):
    def wait_until_sleeping(self, door, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                with open("/proc/%d/stat" % door.pid) as f:
                    if f.read().rsplit(")", 1)[1].split()[0] == "S":
                        return
            except OSError:
                return
            time.sleep(0.02)

    def test_sigterm_during_the_start_up_wait_ends_the_door_with_code_0(self):
        # A missing drop file: "Error reading System File!!" and its 3-second wait.
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"))
        door = self.start_bbs()
        time.sleep(0.3)
        self.wait_until_sleeping(door)
        os.kill(door.pid, signal.SIGTERM)
        self.assertEqual(door.wait_exit(10), 0, door.dump())
        self.assertIn(b"ERROR #  53  in Line 30 ", self.read("QUORVN.ERR"))

    def test_sigterm_and_sighup_in_local_mode_restore_the_terminal(self):
        write_config(self.path("KESTRON.CFG"))
        for number in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=number):
                door = self.start_local()
                door.wait_for(" Want Instructions? ", row=22)
                door.settle()
                self.assertFalse(termios.tcgetattr(door.master)[3] & termios.ECHO)  # raw now
                os.kill(door.pid, number)
                self.assertEqual(door.wait_exit(10), 0, door.dump())
                self.assertEqual(termios.tcgetattr(door.master), door.initial_modes)


if __name__ == "__main__":
    unittest.main()
