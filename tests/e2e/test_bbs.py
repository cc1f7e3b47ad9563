"""The door started the way a BBS starts it: `kestron <dir>/KESTRON.CFG /FD`,
a DOOR.SYS for the node, and the caller on standard input/output (a pty)."""

import os
import signal
import unittest

import board
from harness import (CRLF, DoorCase, door_sys_lines, door_sys_written_back, read_records,
                     write_config, write_lines)

TODAY = "12-21-26"


class BbsTest(DoorCase, unittest.TestCase):
    def setUp(self):
        super().setUp()
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"))

    def write_door_sys(self, name="DOOR.SYS", ending=CRLF, **changes):
        lines = door_sys_lines(**changes)
        write_lines(self.path(name), lines, ending)
        return lines

    def expect_door_sys(self, lines, minutes_left, name="DOOR.SYS", ending=CRLF):
        want = b"".join(line.encode("cp437") + ending
                        for line in door_sys_written_back(lines, minutes_left))
        self.assertEqual(self.read(name).decode("cp437").split(ending.decode()),
                         want.decode("cp437").split(ending.decode()))

    def start_game(self, door):
        door.wait_for(" Want Instructions? ", row=22)
        door.answer("n")
        door.wait_for(board.at_prompt)
        door.settle()

    def move_once(self, door, game):
        board.play_move(door, game)
        board.assert_board(door, game)

    def test_caller_plays_quits_and_gets_the_time_back(self):
        lines = self.write_door_sys(l40="Y")  # several nodes: records are locked
        door = self.start_bbs()
        self.start_game(door)
        game = board.Game()
        board.assert_board(door, game, fresh=True)
        self.move_once(door, game)

        # Three minutes in the door, inside the prompt's own 240-second time-out.
        door.set_time("@2026-12-21 10:03:10")
        door.answer("q")
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        # The caller's top-players screen: header, titles, and nobody with points.
        self.assertEqual(door.text_at(1, 20, 39), "KESTRON Dice       TOP          PLAYERS",
                         door.dump())
        self.assertEqual(door.text_at(3, 13, 13), "Player's Name")
        self.assertEqual(door.cell(1, 20).fg, 10)
        self.assertEqual(door.row_text(7).strip(), "")
        door.answer("\r")
        door.wait_for("Please wait while The Kestron BBS reloads.")
        # Both farewell lines centred; the door's and the BBS's names in colour.
        row, column = door.find("Thank you for using KESTRON")
        self.assertEqual(column, 26, door.dump())
        self.assertEqual((door.cell(row, 30).fg, door.cell(row, 47).fg), (14, 12))
        row, column = door.find("Please wait while The Kestron BBS reloads.")
        self.assertEqual(column, 19, door.dump())
        self.assertEqual((door.cell(row, 19).fg, door.cell(row, 40).fg), (11, 13))
        self.assertEqual(door.wait_exit(), 0)

        # The caller got code page 437 bytes (pips are byte 254, no UTF-8) and
        # nothing of the sysop's status line.
        self.assertIn(b"\xfe", door.raw)
        self.assertFalse("\u25a0".encode("utf-8") in door.raw)
        self.assertFalse(b"HOME=Help" in door.raw)

        self.expect_door_sys(lines, 57)
        self.assertEqual(read_records(self.path("KESTRON.USR")),
                         [(b"12", b"JOHN DOE".ljust(30), 0.0, 1, TODAY.encode(), 1)])

    def test_hangup_in_a_game_writes_the_drop_file_without_farewell(self):
        lines = self.write_door_sys()
        door = self.start_bbs()
        self.start_game(door)
        self.move_once(door, board.Game())
        door.set_time("@2026-12-21 10:03:10")
        mark = len(door.raw)
        os.kill(door.pid, signal.SIGHUP)
        self.assertEqual(door.wait_exit(5), 0)
        self.assertNotIn(b"Thank you for using", door.raw[mark:])
        self.expect_door_sys(lines, 57)
        # A dropped game is neither saved nor scored.
        self.assertFalse(os.path.exists(self.path("KESTRON.INX")))
        self.assertEqual(read_records(self.path("KESTRON.USR")),
                         [(b"12", b"JOHN DOE".ljust(30), 0.0, 1, TODAY.encode(), 1)])

    def test_missing_drop_file_is_logged_and_ends_the_door(self):
        door = self.start_bbs(faketime="@2026-12-21 10:00:00 x10")
        self.assertEqual(door.wait_exit(15), 0)
        log = self.read("QUORVN.ERR")
        self.assertRegex(log, rb"\AQuorvane: ERROR #  53  in Line 30  ON 12-21-2026 "
                              rb"AT 10:00:\d\d\r\n\Z")
        # The failure is shown on the local screen only, and nothing is written back.
        for text in (b"Error reading System File!!", b"File not found", b"Aborting"):
            self.assertFalse(text in door.raw, "the caller was sent the local error screen: %r"
                             % bytes(door.raw[-300:]))
        self.assertFalse(os.path.exists(self.path("DOOR.SYS")))

    def test_lower_case_drop_file_with_lf_ends_is_written_back_alike(self):
        lines = self.write_door_sys(name="door.sys", ending=b"\n", l10="Mary Major")
        door = self.start_bbs()
        self.start_game(door)
        door.answer("q")
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        door.answer("\r")
        door.wait_for("Thank you for using KESTRON")
        self.assertEqual(door.wait_exit(), 0)
        self.expect_door_sys(lines, 60, name="door.sys", ending=b"\n")
        self.assertNotIn("DOOR.SYS", os.listdir(self.dir))
        self.assertEqual(read_records(self.path("KESTRON.USR"))[0][1], b"MARY MAJOR".ljust(30))


if __name__ == "__main__":
    unittest.main()
