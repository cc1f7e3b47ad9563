"""Inter-BBS play (configuration line 40 on): the shared KESTRON.ISC standings on
the "S" key and at the end of the visit, and as the bulletins."""

import struct
import unittest

import board
from harness import ESC, DoorCase, player_record, write_config

CRLF = "\r\n"
HEADING = "Player Name.............. Score  Plays  BBS Name..........................  LOC"


def text(value, width):
    return value.ljust(width)[:width].encode("cp437")


def standings_header(prior, score, bbs):
    return (bytes(22) + b"05" + text(prior, 25) + bytes(11) + struct.pack("<d", score) + bytes(8)
            + text(bbs, 35) + bytes(140))


def standings_entry(bbs, name, score, date, loc, plays):
    return (text(bbs, 35) + text(name, 25) + struct.pack("<d", score) + b"KESTRON0" + text(date, 5)
            + b" " + text(loc, 3) + text(plays, 5) + b" " * 41 + b" " * 120)


class StandingsTest(DoorCase, unittest.TestCase):
    def setUp(self):
        super().setUp()
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("DOOR.SYS"), inter_bbs=1,
                     bulletin=self.path("STAND.ASC"), ansi_bulletin=self.path("STAND.ANS"),
                     columns_to_win=12)
        with open(self.path("KESTRON.USR"), "wb") as f:
            f.write(player_record("John Doe", 300, 4, "12-20-26", 2))
        with open(self.path("KESTRON.ISC"), "wb") as f:
            f.write(standings_header("OLD CHAMP", 4321, "FAR AWAY BBS")
                    + standings_entry("FAR AWAY BBS", "ZED ZULU", 900, "12-19", "NYC", "   12")
                    + standings_entry("FAR AWAY BBS", "JOHN DOE", 100, "12-19", "NYC", "    3"))

    def assert_standings_screen(self, door):
        door.wait_for(" KESTRON DICE Inter-BBS Standings ", row=1, timeout=15)
        door.wait_for(" Press (ENTER) to Continue ", row=23)
        self.assertIn("Prior Winner: OLD CHAMP, FAR AWAY BBS 4321", door.row_text(3))
        self.assertEqual(door.text_at(5, 1, len(HEADING)), HEADING)
        rows = [door.row_text(r) for r in (7, 8, 9)]
        self.assertEqual(rows[0][:80].rstrip(), ("ZED ZULU".ljust(25) + "   900" + "  " + "   12"
                                                 + "  " + "FAR AWAY BBS".ljust(36) + "NYC"), door.dump())
        self.assertTrue(rows[1].startswith("JOHN DOE".ljust(25) + "   300"), door.dump())
        self.assertEqual(rows[1][33:38], "    5")
        self.assertEqual(rows[1][40:55], "The Kestron BBS")
        self.assertTrue(rows[2].startswith("JOHN DOE".ljust(25) + "   100"), door.dump())
        # The caller's own entry blinks in light red; the same name on another board does not.
        own, other = door.cell(8, 1), door.cell(9, 1)
        self.assertEqual((own.fg, own.blink), (12, True))
        self.assertEqual((other.fg, other.blink), (15, False))
        self.assertEqual((door.cell(7, 26).fg, door.cell(7, 34).fg, door.cell(7, 41).fg,
                          door.cell(7, 77).fg), (12, 10, 11, 14))

    def test_scores_key_and_end_of_visit_show_both_boards(self):
        door = self.start_caller("@2026-12-21 10:00:00 x10", l40="Y")
        door.wait_for(board.at_prompt, timeout=15)
        door.answer("s")
        self.assert_standings_screen(door)
        door.answer("\r")
        door.wait_for(board.at_prompt, timeout=15)
        door.answer("q")
        self.assert_standings_screen(door)
        door.answer("\r")
        door.wait_for("Thank you for using KESTRON", timeout=15)
        self.assertEqual(door.wait_exit(15), 0)

        lines = ["ZED ZULU".ljust(25) + "   900  " + "   12  " + "FAR AWAY BBS".ljust(34) + "  NYC",
                 "JOHN DOE".ljust(25) + "   300  " + "    5  " + "The Kestron BBS".ljust(34) + "     ",
                 "JOHN DOE".ljust(25) + "   100  " + "    3  " + "FAR AWAY BBS".ljust(34) + "  NYC"]
        title = "KESTRON DICE    I n t e r - B B S    S T A N D I N G S"
        prior = "Prior Winner: OLD CHAMP, FAR AWAY BBS 4321"
        plain = (" " * (41 - 55 // 2) + title + CRLF + " " + CRLF + " " * (41 - 43 // 2) + prior + CRLF
                 + " " + CRLF + HEADING + CRLF + " " + CRLF + "".join(l + CRLF for l in lines))
        self.assertEqual(self.read("STAND.ASC").decode("cp437"), plain)
        e = ESC + "["
        ansi = (e + "2J" + CRLF + " " * (41 - 57 // 2) + e + "1;37;41m " + title + " " + CRLF
                + e + "1;37;40m " + CRLF + " " * (41 - 43 // 2) + e + "1;33;40m" + prior + CRLF
                + e + "1;37;40m " + CRLF + e + "1;37;41m" + HEADING + CRLF + e + "1;37;40m " + CRLF
                + "".join(e + "1;36;40m" + l + CRLF for l in lines))
        self.assertEqual(self.read("STAND.ANS").decode("cp437"), ansi)

        # This board's entry was added once (the "S" key and the end both updated it).
        data = self.read("KESTRON.ISC")
        self.assertEqual(len(data), 4 * 251)
        self.assertEqual(data[753:], standings_entry("The Kestron BBS", "JOHN DOE", 300, "12-21",
                                                     "   ", "    5"))


if __name__ == "__main__":
    unittest.main()
