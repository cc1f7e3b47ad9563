"""The month turning: the first game of the new month closes the old one into the
hall of fame, with its bulletin copies, and starts a new player file."""

import unittest

import board
from harness import ESC, DoorCase, player_record, read_records, write_config

CRLF = "\r\n"


class MonthlyTest(DoorCase, unittest.TestCase):
    def setUp(self):
        super().setUp()
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"), hof_bulletin=self.path("HOF.ASC"),
                     ansi_hof_bulletin=self.path("HOF.ANS"), columns_to_win=12)

    def quit_visit(self, door):
        """Quits before a move (nothing saved) and passes every pause to the exit."""
        door.wait_for(board.at_prompt, timeout=15)
        door.answer("q")
        while True:
            door.settle(timeout=15)
            if door.eof or door.poll_exit() is not None:
                break
            self.assertIn(" Press (ENTER) to Continue ", door.row_text(23), door.dump())
            door.send("\r")
        self.assertEqual(door.wait_exit(15), 0)

    def visit(self, clock):
        return self.start_caller(clock, l40="Y")

    def test_first_game_of_the_month_closes_the_old_one(self):
        with open(self.path("KESTRON.USR"), "wb") as f:
            f.write(player_record("Alice", 750, 4, "12-30-26", 1)
                    + player_record("Bob", 750, 2, "12-30-26", 1))
        # The 31st: still December, nothing is closed.
        self.quit_visit(self.visit("@2026-12-31 23:50:00 x10"))
        self.assertEqual(len(read_records(self.path("KESTRON.USR"))), 3)

        door = self.visit("@2027-01-01 00:10:00 x10")
        door.wait_for("- One Moment Please -", row=13, timeout=15)
        self.assertEqual(door.find("Performing Monthly Hall of Fame Maintenance"), (11, 19))
        self.assertEqual(door.find("- One Moment Please -"), (13, 30))
        self.quit_visit(door)

        bbs = " " * 32 + "The Kestron BBS"          # (80 - 15) / 2 = 32.5: halves to even
        title = " " * 28 + "KESTRON    Hall of Fame"
        # Alice and Bob tie: the one created earlier wins.
        entry = "12/26  ALICE" + "." * 25 + " " + "     750"
        plain = bbs + CRLF + title + CRLF + " " + CRLF + " " * 17 + entry + CRLF
        ansi = (ESC + "[2J" + CRLF + ESC + "[1;34m" + bbs + CRLF + ESC + "[1;31m" + title + CRLF
                + " " + CRLF + " " * 17 + ESC + "[1;33m12/26  " + ESC + "[1;36mALICE" + "." * 25
                + " " + ESC + "[1;37m     750" + CRLF)
        self.assertEqual(self.read("MARHOF.ASC").decode("cp437"), plain)
        self.assertEqual(self.read("MARHOF.ANS").decode("cp437"), ansi)
        self.assertEqual(self.read("HOF.ASC"), self.read("MARHOF.ASC"))
        self.assertEqual(self.read("HOF.ANS"), self.read("MARHOF.ANS"))
        # A new month's file: only the caller, with the game just started.
        self.assertEqual(read_records(self.path("KESTRON.USR")),
                         [(b"01", b"JOHN DOE".ljust(30), 0.0, 1, b"01-01-27", 1)])


if __name__ == "__main__":
    unittest.main()
