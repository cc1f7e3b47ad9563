"""Whole visits at the console: games played through the keys from what the
board shows, checked turn by turn against the rules, and the player file, the
pool and the bulletins checked byte for byte afterwards."""

import struct
import unittest

import board
from harness import (DEFAULT_DEDUCTIONS, DoorCase, bulletins, player_record, read_records,
                     score_text, write_config)

TODAY = "12-21-26"
CLOCK = "@2026-12-21 10:00:00 x10"


class VisitTest(DoorCase, unittest.TestCase):
    def configure(self, **settings):
        write_config(self.path("KESTRON.CFG"), bulletin=self.path("TOP.ASC"),
                     ansi_bulletin=self.path("TOP.ANS"), **settings)

    def assert_panel(self, door, number, allowed, score, pool):
        shown = (door.text_at(3, 68, 3), door.text_at(3, 72, 2), door.text_at(3, 74, 3),
                 door.text_at(9, 70, 7), door.text_at(21, 70, 7))
        want = (str(number).rjust(3), "of", (" %d" % allowed).ljust(3), str(score).rjust(7),
                str(int(pool)).rjust(7))
        self.assertEqual(shown, want, door.dump())

    def assert_listing(self, door, entries):
        """The top-players screen lists entries (name, score, date) from the fourth
        row under its column titles (row 7)."""
        # The titles first: the prompt of the screen before may still be on row 23.
        door.wait_for("Player's Name                     Score     Last  Play")
        door.wait_for(" Press (ENTER) to Continue ", row=23)
        titles, column = door.find("Player's Name")
        self.assertEqual(column, 13, door.dump())
        for row, (name, score, date) in enumerate(entries, start=titles + 4):
            line = name.ljust(30) + "  " + score_text(score) + " " * 6 + date
            self.assertEqual(door.text_at(row, 13, len(line)), line, door.dump())
        self.assertEqual(door.row_text(titles + 4 + len(entries)).strip(), "", door.dump())

    def assert_daily_limit(self, door):
        door.wait_for("You have  played the  maximum number  of games")
        row, column = door.find("You have  played the  maximum number  of games")
        self.assertEqual(column, 18, door.dump())
        line = " ( 3)  for today.  You can play again tomorrow"
        self.assertEqual(door.text_at(row + 1, 18, len(line)), line, door.dump())
        self.assertEqual((door.cell(row, 18).fg, door.cell(row, 18).bg), (15, 1))

    def finish_visit(self, door):
        door.wait_for(" Press (ENTER) to Continue ", row=23)
        door.answer("\r")
        door.wait_for("Returning you to DOS")
        self.assertEqual(door.wait_exit(), 0)

    def test_won_games_then_the_daily_limit(self):
        self.configure(games_per_day=3, columns_to_win=1)
        door = self.start_local(faketime=CLOCK)
        door.wait_for(" Want Instructions? ", row=22)
        door.answer("n")

        score, pool, wins = 0, 100.0, 0
        for number in (1, 2, 3):
            door.wait_for(board.at_prompt, timeout=15)
            door.settle()
            self.assert_panel(door, number, 3, score, pool)
            game = board.Game()
            board.assert_board(door, game, fresh=True)
            result, detail = board.play_game(door, game, "win", 1)
            if result == "won":
                wins += 1
                won = board.points(detail, pool)
                door.wait_for("Congratulations! You have won %d points." % won, row=20)
                board.assert_board(door, game)
                if 2 in detail and 12 in detail:
                    pool = 100.0
                score += won
            else:
                cut = board.deduction(score, DEFAULT_DEDUCTIONS)
                score, pool = max(0, score - cut), pool + cut
            if number < 3:
                door.wait_for("Do You Want Another Game?", row=20)
                door.answer("\r" if number == 1 else "y")  # Enter means yes
        self.assertGreater(wins, 0, "no game won in three (unlucky dice?)")

        # The last game allowed today ends with the daily-limit screen.
        door.wait_for("Press   ANY   Key", row=20)
        door.answer(" ")
        door.wait_for(" Press (ENTER) to Continue ", row=23)
        self.assert_daily_limit(door)
        door.answer("\r")
        self.assert_listing(door, [("SYSOP", score, TODAY)] if score else [])
        self.finish_visit(door)

        user_file = self.read("KESTRON.USR")
        self.assertEqual(read_records(self.path("KESTRON.USR")),
                         [(b"12", b"SYSOP".ljust(30), float(score), 3, TODAY.encode(), 3)])
        self.assertEqual(self.read("Jackpot"), struct.pack("<d", pool) + bytes(50))
        plain, ansi = bulletins([("SYSOP", score)])
        self.assertEqual(self.read("TOP.ASC"), plain)
        self.assertEqual(self.read("TOP.ANS"), ansi)

        # Later the same day the first game start is refused; the record stays as it was.
        door = self.start_local(faketime="@2026-12-21 11:00:00 x10")
        door.wait_for(" Want Instructions? ", row=22)
        door.answer("n")
        door.wait_for(" Press (ENTER) to Continue ", row=23)
        self.assert_daily_limit(door)
        door.answer("\r")
        self.assert_listing(door, [("SYSOP", score, TODAY)] if score else [])
        self.finish_visit(door)
        self.assertEqual(self.read("KESTRON.USR"), user_file)
        self.assertEqual(self.read("TOP.ASC"), plain)
        self.assertEqual(self.read("TOP.ANS"), ansi)

    def test_dice_follow_the_clock_seconds(self):
        # The generator is seeded from the clock's seconds: the same start, the same roll.
        self.configure()
        rolls = []
        for _ in range(2):
            door = self.start_local(faketime="@2026-12-21 10:00:00")
            door.wait_for(" Want Instructions? ", row=22)
            door.answer("n")
            door.wait_for(board.at_prompt, timeout=15)
            rolls.append(board.read_dice(door))
            door.close()
        self.assertEqual(rolls[0], rolls[1])

    def test_lost_game_at_101_pays_the_deduction_into_the_pool(self):
        # With twelve columns to win (at most five can be used) a game ends only by a loss.
        self.configure(games_per_day=3, columns_to_win=12)
        alice = player_record("Alice", 300, 4, "12-19-26", 1)
        with open(self.path("KESTRON.USR"), "wb") as f:
            f.write(alice + player_record("SysOp", 101, 2, "12-20-26", 2))
        tail = bytes(range(1, 51))
        with open(self.path("Jackpot"), "wb") as f:
            f.write(struct.pack("<d", 400.0) + tail)

        door = self.start_local(faketime=CLOCK)
        door.wait_for(" Want Instructions? ", row=22)
        door.answer("n")
        door.wait_for(board.at_prompt, timeout=15)
        door.settle()
        self.assert_panel(door, 1, 3, 101, 400)
        game = board.Game()
        board.assert_board(door, game, fresh=True)
        result, _ = board.play_game(door, game, "lose", 12)
        self.assertEqual(result, "lost")
        door.wait_for("Do You Want Another Game?", row=20)
        door.answer("n")

        self.assert_listing(door, [("ALICE", 300, "12-19-26"), ("SYSOP", 51, TODAY)])
        self.finish_visit(door)

        # Only the caller's record changed: 101 - 50, counted as a game of a new day.
        records = self.read("KESTRON.USR")
        self.assertEqual(records[:52], alice)
        self.assertEqual(records[52:], player_record("SysOp", 51, 3, TODAY, 1, month="12"))
        self.assertEqual(self.read("Jackpot"), struct.pack("<d", 450.0) + tail)
        plain, ansi = bulletins([("ALICE", 300), ("SYSOP", 51)])
        self.assertEqual(self.read("TOP.ASC"), plain)
        self.assertEqual(self.read("TOP.ANS"), ansi)


if __name__ == "__main__":
    unittest.main()
