"""A blackout period closes the door from its first minute to its last."""

import os
import unittest

from harness import DoorCase, door_sys_lines, write_config, write_lines


class BlackoutTest(DoorCase, unittest.TestCase):
    def setUp(self):
        super().setUp()
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"),
                     blackout=["2300/2359", "0200/0430"])
        write_lines(self.path("DOOR.SYS"), door_sys_lines())

    def test_refused_at_the_start_minute_and_let_in_a_minute_after_the_end(self):
        door = self.start_bbs(faketime="@2026-12-21 02:00:00")
        # The whole screen is drawn once its pause prompt is up.
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        self.assertEqual(door.find("This Door is Not Available"), (8, 26))
        self.assertEqual(door.text_at(10, 27, 24), "Between  23:00 and 23:59")
        self.assertEqual(door.text_at(11, 27, 24), "         02:00 and 04:30")
        self.assertEqual(door.find("Please Try Again Later"), (16, 28))
        door.answer("\r")
        door.wait_for("Thank you for using KESTRON", timeout=15)
        self.assertEqual(door.wait_exit(15), 0)
        self.assertFalse(any(name.startswith("KESTRON.") and name not in ("KESTRON.CFG", "KESTRON.LOG")
                             for name in os.listdir(self.dir)),
                         "no game file touched")
        self.assertIn("visit ends: blackout period, exit Y", self.read("KESTRON.LOG").decode())

        door = self.start_bbs(faketime="@2026-12-21 04:31:00")
        door.wait_for(" Want Instructions? ", row=22, timeout=15)
        self.assertNotIn("This Door is Not Available", door.screen_text())


if __name__ == "__main__":
    unittest.main()
