"""The sysop starts the door at the console: title screen, instructions offer,
an empty game quit at once, the top players, and back to DOS."""

import os
import struct
import unittest

from harness import DoorCase, read_records, write_config


class TitleTest(DoorCase, unittest.TestCase):
    def test_title_screen_then_quit_back_to_dos(self):
        write_config(self.path("KESTRON.CFG"))
        door = self.start_local()
        door.wait_for(" Want Instructions? ", row=22)
        door.settle()

        # Centred texts: column (80 - length) / 2.
        self.assertEqual(door.text_at(3, 36, 8), "Presents", door.dump())
        self.assertEqual(door.text_at(7, 34, 12), "KESTRON Dice", door.dump())
        for column in range(34, 46):
            cell = door.cell(7, column)
            self.assertEqual((cell.fg, cell.bg), (10, 0), "row 7 column %d: %r" % (column, cell))
        self.assertEqual(door.text_at(11, 29, 21), " Inter-BBS   Capable ", door.dump())
        self.assertEqual((door.cell(11, 30).fg, door.cell(11, 30).bg), (14, 1))
        self.assertTrue(door.cell(11, 30).blink)
        self.assertEqual((door.cell(11, 42).fg, door.cell(11, 42).bg), (15, 1))
        self.assertFalse(door.cell(11, 42).blink)
        # The box around the title, frame in light cyan.
        for row, column, corner in ((5, 26, "\u2554"), (5, 52, "\u2557"), (9, 26, "\u255a"),
                                    (9, 52, "\u255d")):
            self.assertEqual(door.text_at(row, column, 1), corner, door.dump())
            self.assertEqual(door.cell(row, column).fg, 11)
        self.assertTrue(door.row_text(1).strip(), "no banner on row 1\n" + door.dump())
        self.assertEqual(door.cell(1, 40).bg, 4)

        self.assertEqual(door.text_at(16, 24, 8), "Version:", door.dump())
        self.assertEqual(door.cell(16, 24).fg, 2)
        self.assertEqual(door.text_at(16, 32, 4), " 4.2")
        self.assertEqual(door.cell(16, 33).fg, 15)
        self.assertEqual(door.text_at(16, 41, 14), "Date: 12/30/93")
        self.assertEqual((door.cell(16, 41).fg, door.cell(16, 47).fg), (2, 15))

        # The offer on row 22, black on grey, with a blinking white y/n.
        offer = " Want Instructions? <y/n> "
        self.assertEqual(door.text_at(22, 27, len(offer)), offer, door.dump())
        self.assertEqual((door.cell(22, 28).fg, door.cell(22, 28).bg), (0, 7))
        y = door.cell(22, 27 + offer.index("y/n"))
        self.assertEqual((y.char, y.fg, y.blink), ("y", 15, True))

        # The sysop's status line below the caller's screen.
        self.assertEqual(door.text_at(25, 60, 9), "HOME=Help", door.dump())
        self.assertIn("KESTRON 4.2", door.row_text(24))
        self.assertIn("SysOp", door.row_text(24))
        self.assertEqual(door.cell(24, 50).bg, 7)

        door.answer("x")  # not an answer: asked again
        door.wait_for(" Want Instructions? ", row=22)
        door.answer("n")
        door.wait_for("Choose a Pair of Dice:", row=19)
        door.answer("q")
        door.wait_for(" Press (ENTER) to Continue ", row=23)
        door.wait_for("Player's Name")
        # The only player has 0 points: the list under the titles is empty.
        titles = door.find("Player's Name")[0]
        self.assertEqual([door.row_text(r).strip() for r in range(titles + 2, 23)],
                         [""] * (21 - titles), door.dump())
        door.answer("\r")
        door.wait_for("Returning you to DOS")
        self.assertEqual(door.wait_exit(), 0)

        # Local mode writes no drop file; the quit game left no save.
        files = sorted(f for f in os.listdir(self.dir) if not f.startswith("."))
        self.assertEqual(files, ["Jackpot", "KESTRON.CFG", "KESTRON.LOG", "KESTRON.USR"])
        self.assertEqual(read_records(self.path("KESTRON.USR")),
                         [(b"12", b"SYSOP".ljust(30), 0.0, 1, b"12-21-26", 1)])
        self.assertEqual(self.read("Jackpot"), struct.pack("<d", 100.0) + bytes(50))


if __name__ == "__main__":
    unittest.main()
