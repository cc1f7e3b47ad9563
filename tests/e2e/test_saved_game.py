"""A game quit after a move is saved, and the next visit goes on with it."""

import os
import re
import unittest

import board
from harness import DoorCase, write_config


class SavedGameTest(DoorCase, unittest.TestCase):
    def setUp(self):
        super().setUp()
        # Twelve columns to win: the game never ends by itself.
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"), columns_to_win=12)

    def visit(self, clock):
        return self.start_caller(clock, l40="Y")

    def move(self, door, game):
        door.wait_for(board.at_prompt, timeout=15)
        door.settle()
        dice = board.read_dice(door)
        first, second = game.choose(dice, "win")
        door.type(str(first))
        door.wait_for(" and ", row=19)
        door.type(str(second))
        game.apply(dice, first, second)
        door.wait_for(board.at_prompt, timeout=15)
        door.settle()
        board.assert_board(door, game)

    def quit_visit(self, door):
        door.answer("q")
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        door.answer("\r")
        self.assertEqual(door.wait_exit(15), 0)

    def test_quit_after_a_move_saves_and_the_next_visit_loads(self):
        door = self.visit("@2026-12-21 10:00:00 x10")
        game = board.Game()
        self.move(door, game)
        self.move(door, game)
        door.answer("q")
        door.wait_for(" GAME SAVE IN PROGRESS !! ", row=21)
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        door.answer("\r")
        self.assertEqual(door.wait_exit(15), 0)

        index = self.read("KESTRON.INX")
        match = re.fullmatch(rb"JOHN DOE {22},(JOHN@(\d{3})\.SAV),261221\r\n", index)
        self.assertIsNotNone(match, index)
        self.assertTrue(220 <= int(match.group(2)) <= 998)
        save = match.group(1).decode()
        lines = self.read(save).split(b"\r\n")
        self.assertEqual(len(lines), 110)  # 109 lines, each ended
        self.assertEqual(lines[72:85], [b" %d " % game.positions.get(slot, 0)
                                        for slot in range(1, 14)])

        # The next visit: the game comes back, its file and entry are gone.
        door = self.visit("@2026-12-22 10:00:00 x10")
        door.wait_for("LOADING PREVIOUSLY SAVED GAME....", row=11)
        self.assertEqual(door.find("LOADING PREVIOUSLY SAVED GAME...."), (11, 23))
        door.wait_for(board.at_prompt, timeout=15)
        door.settle()
        board.assert_board(door, game)
        self.assertEqual(self.read("KESTRON.INX"), b"")
        self.assertFalse(os.path.exists(self.path(save)))
        # The loaded game goes on with a fresh roll and is saved again at "Q".
        self.move(door, game)
        self.quit_visit(door)
        self.assertRegex(self.read("KESTRON.INX"), rb"^JOHN DOE {22},JOHN@\d{3}\.SAV,261222\r\n$")


if __name__ == "__main__":
    unittest.main()
