"""Waiting for the caller and the sysop: time-outs, the time limit, hang-ups,
the sysop's keys on the status line, file display and terminal detection."""

import time
import unittest

import board
from harness import (CRLF, DoorCase, door_sys_lines, door_sys_written_back, write_config,
                     write_lines)

ESC = "\x1b"


class InputCase(DoorCase):
    def setUp(self):
        super().setUp()
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"))

    def write_door_sys(self, **changes):
        lines = door_sys_lines(**changes)
        write_lines(self.path("DOOR.SYS"), lines)
        return lines

    def expect_door_sys(self, lines, minutes_left):
        self.assertEqual(self.read("DOOR.SYS").decode("cp437").split("\r\n"),
                         door_sys_written_back(lines, minutes_left) + [""])

    def write_instructions(self, lines):
        write_lines(self.path("KESTRON.INS"), lines)

    def offer(self, door, answer):
        door.wait_for(" Want Instructions? ", row=22)
        door.answer(answer)


class TimeLimitTest(InputCase, unittest.TestCase):
    def test_idle_caller_is_timed_out_after_five_minutes(self):
        lines = self.write_door_sys()
        self.write_instructions(["How to play: roll, pick a pair, climb."])
        door = self.start_bbs()
        self.offer(door, "y")
        door.wait_for(" Press (ENTER) to Continue ", row=23)  # no time-out of its own
        door.settle()
        # Just short of five idle minutes: the 10:05:00 refresh counts the minutes first.
        door.set_time("@2026-12-21 10:04:58")
        door.wait_for("Keyboard timeout after 5.0 minutes . . .", timeout=15)
        row, column = door.find("Keyboard timeout after 5.0 minutes . . .")
        self.assertEqual((column, door.cell(row, column).fg), (20, 12), door.dump())
        door.wait_for("Thank you for using KESTRON", timeout=15)
        self.assertEqual(door.wait_exit(), 0)
        self.expect_door_sys(lines, 55)

    def test_time_runs_out_at_a_prompt(self):
        lines = self.write_door_sys(l19="3")
        door = self.start_bbs()
        door.wait_for(" Want Instructions? ", row=22)
        door.settle()
        # At the next half-minute refresh one minute is left: the caller is out of time.
        door.set_time("@2026-12-21 10:02:29")
        door.wait_for("Sorry, but your time has expired!", timeout=15)
        door.wait_for("Thank you for using KESTRON", timeout=15)
        self.assertEqual(door.wait_exit(), 0)
        self.expect_door_sys(lines, 1)

    def test_hangup_while_a_long_screen_is_sent(self):
        lines = self.write_door_sys()
        # An animated screen (cursor movements) of about 2 MB goes out in one piece.
        self.write_instructions([ESC + "[A" + "x" * 76] * 26000)
        door = self.start_bbs()
        door.wait_for(" Want Instructions? ", row=22)
        door.settle()
        door.send("y")  # and read no more
        # The caller stops reading: the door fills the line and blocks while sending.
        deadline, before = time.monotonic() + 10, -1
        while time.monotonic() < deadline and not 0 < before == door.pending_output():
            before = door.pending_output()
            time.sleep(0.2)
        self.assertIsNone(door.poll_exit(), "door ended before the hang-up")
        self.assertGreater(door.pending_output(), 0, "the door is not sending the screen")
        door.hangup()
        started = time.monotonic()
        door.proc.wait(10)
        elapsed = time.monotonic() - started
        self.assertLess(elapsed, 1.0, "door took %.2fs to notice the hang-up" % elapsed)
        self.assertEqual(door.proc.returncode, 0)
        self.expect_door_sys(lines, 60)


class SysopKeysTest(InputCase, unittest.TestCase):
    def test_status_line_keys_from_the_local_keyboard(self):
        door = self.start_local()
        door.wait_for(" Want Instructions? ", row=22)
        door.settle()
        self.assertEqual(door.text_at(25, 15, 8), "Sec(0)=0", door.dump())
        self.assertEqual(door.text_at(25, 71, 3), "999")

        door.press("Home")  # the key legend
        door.wait_for("F3=Print[N]  F4=Page[N]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  "
                      "F10=Chat", row=25)
        self.assertIn("\u2191 = Add Time     \u2193 = Subtract Time     \u2192 = Add Level"
                      "     \u2190 = Subtract Level", door.row_text(24), door.dump())
        door.press("Home")  # back to the caller's data
        door.wait_for("HOME=Help", row=25)
        for key, field in (("Up", (70, "1004")), ("Down", (71, "999")), ("Right", (15, "Sec(0)=1")),
                           ("Left", (15, "Sec(0)=0"))):
            door.press(key)
            column, text = field
            self.assertEqual(door.text_at(25, column, len(text)), text,
                             "after %s\n%s" % (key, door.dump()))

        door.press("F10")  # chat: both sides type into one line
        door.wait_for("Sysop CHAT active at 10:00", row=1)
        door.type("hello")
        door.wait_for("hello", row=3)
        self.assertEqual(door.cell(3, 1).fg, 10)
        door.type("\r")
        door.settle()
        door.answer(ESC)
        door.wait_for("Sysop CHAT ended at 10:00")
        door.wait_for(" Press (ENTER) to Continue ", row=23)
        door.answer("\r")
        door.wait_for(" Want Instructions? ", row=22)  # the screen comes back
        door.wait_for("KESTRON Dice", row=7)

        door.press("F9")  # local display off: the whole console is cleared
        door.wait_for(lambda d: d.screen_text().strip() == "")
        door.press("F9")
        door.wait_for("HOME=Help", row=25)

        door.press("F8")  # the sysop ends the visit
        door.wait_for("Returning you to DOS")
        self.assertEqual(door.wait_exit(), 0)


class FileDisplayTest(InputCase, unittest.TestCase):
    ENTER_OR_EXIT = " Press (ENTER) to Continue or (E) to Exit "

    @staticmethod
    def at_enter_only(door):
        # The plain prompt's text is part of the paging prompt's: wait for the change.
        row = door.row_text(23)
        return " Press (ENTER) to Continue " in row and "to Exit" not in row

    def test_plain_file_pages_at_21_lines(self):
        text = ["Line %02d of the instructions" % n for n in range(1, 43)]
        for answer in ("\r", "e"):
            with self.subTest(answer=answer):
                self.write_door_sys()
                self.write_instructions(text)
                door = self.start_bbs()
                self.offer(door, "y")
                door.wait_for(self.ENTER_OR_EXIT, row=23)
                for row in range(1, 22):
                    self.assertEqual(door.text_at(row, 1, 27), text[row - 1], door.dump())
                self.assertIsNone(door.find("Line 22"), door.dump())
                # Each line goes out as the text, a NUL and CR LF.
                self.assertIn(text[0].encode() + b"\x00" + CRLF, door.raw)
                door.answer(answer)
                if answer == "\r":
                    door.wait_for(text[41], row=21)
                    self.assertEqual(door.text_at(1, 1, 27), text[21], door.dump())
                    door.wait_for(self.ENTER_OR_EXIT, row=23)
                    door.answer("\r")
                    door.wait_for(self.at_enter_only)
                    self.assertIsNone(door.find("Line"), door.dump())
                else:
                    door.wait_for(self.at_enter_only)
                    self.assertNotIn(b"Line 22", door.raw)
                door.answer("\r")
                door.wait_for(board.at_prompt)
                door.close()

    def test_animated_file_is_sent_in_one_piece(self):
        self.write_door_sys()
        frames = ["%s[%d;%dHFrame %02d%s[C*" % (ESC, n, 10 + n, n, ESC) for n in range(1, 31)]
        self.write_instructions(frames)
        door = self.start_bbs()
        self.offer(door, "y")
        door.wait_for(" Press (ENTER) to Continue ", row=23)
        self.assertIn("".join(frames).encode() + b"\x00", door.raw)
        self.assertNotIn(b"to Exit", door.raw)
        self.assertEqual(door.text_at(5, 15, 10), "Frame 05 *", door.dump())
        door.answer("\r")
        door.wait_for(board.at_prompt)


class TerminalKeysTest(InputCase, unittest.TestCase):
    """Keys of the caller's terminal that no prompt takes: each sequence vanishes
    whole, nothing is echoed, the prompt is not drawn again, and the next real key
    counts."""

    def keys_change_nothing(self, door):
        door.settle()
        before = len(door.raw)
        # Up, Home, F1 and a late cursor-position report, each as the terminal sends it.
        for key in (door.key("Up"), door.key("Home"), door.key("F1"), ESC + "[12;40R"):
            door.send(key)
            door.pump(0.1)
        door.settle()
        self.assertEqual(bytes(door.raw[before:]), b"", door.dump())

    def test_sequences_at_the_instructions_pair_and_another_game_prompts(self):
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"), columns_to_win=1)
        self.write_door_sys()
        door = self.start_bbs()
        door.wait_for(" Want Instructions? ", row=22)
        self.keys_change_nothing(door)
        door.type("n")
        door.wait_for(board.at_prompt, timeout=15)
        self.keys_change_nothing(door)
        game = board.Game()
        dice = board.read_dice(door)
        first, second = game.choose(dice, "win")
        door.type(str(first))
        door.wait_for(" and ", row=19)
        door.type(str(second))
        game.apply(dice, first, second)
        if game.completed():
            door.wait_for(board.WON, row=20, timeout=15)
        else:
            board.play_game(door, game, "win", 1)
        door.wait_for("Do You Want Another Game?", row=20, timeout=15)
        self.keys_change_nothing(door)
        door.type("n")
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        door.answer("\r")
        door.wait_for("Thank you for using KESTRON")
        self.assertEqual(door.wait_exit(), 0)


class DetectionTest(InputCase, unittest.TestCase):
    def test_ansi_terminal_is_detected_at_once(self):
        self.write_door_sys()
        door = self.start_bbs()
        door.wait_for("KESTRON Dice", row=7, timeout=10)
        elapsed = time.monotonic() - door.started
        # Any start-up that waited out the 2-second detection wait lands past 2 s.
        self.assertLess(elapsed, 1.9, "title after %.2fs: the detection waited" % elapsed)

    def test_caller_without_ansi_may_return_to_the_bbs(self):
        lines = self.write_door_sys()
        door = self.start_bbs(faketime="@2026-12-21 10:00:00 x10", answer_cpr=False)
        door.wait_for("Want to (C)ontinue or (R)eturn to BBS?", timeout=15)
        # Asked twice, each time the ANSI and the UTF-8 question in one write; the
        # UTF-8 character is blanked in the same write.
        self.assertEqual(door.raw.count(b"\x1b[6n\r\xc3\xa9\x1b[6n\r" + b" " * 14 + b"\r"), 2,
                         bytes(door.raw))
        self.assertNotIn("\u251c\u2310", door.screen_text())  # the character, as CP437 shows it
        question = bytes(door.raw[door.raw.rfind(b"\x1b[6n") + 4:])
        self.assertIn(b"I was not able to detect the use of ANSI.", question)
        self.assertIn(b"You will need ANSI to play this Door!", question)
        self.assertNotIn(b"\x1b", question)  # plain text only
        door.answer("r")
        self.assertEqual(door.wait_exit(), 0)
        self.assertNotIn(b"Thank you for using", door.raw)
        self.expect_door_sys(lines, 60)


if __name__ == "__main__":
    unittest.main()
