"""`kestron players --reset / --rename / --delete`: one player changed in the door
directory, the saved game and this board's standings entry with it, the bulletins
rewritten; a delete waits until no node runs."""

import os
import subprocess
import unittest

from harness import (DoorCase, binary_path, bulletins, player_record, read_records,
                     write_config, write_lines, door_sys_lines)
from test_standings import standings_entry, standings_header

BOARD = "The Kestron BBS"
PLAYERS = [("Ann Alpha", 900, 9, "12-20-26", 2), ("Jane Doe", 500, 5, "12-21-26", 3),
           ("Bob Beta", 300, 3, "12-19-26", 1)]


def run_players(directory, *arguments):
    return subprocess.run([binary_path(), "players", directory, *arguments],
                          capture_output=True, text=True, stdin=subprocess.DEVNULL)


class PlayersAdminTest(DoorCase, unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.plain, self.ansi = self.path("TOP.ASC"), self.path("TOP.ANS")
        write_config(self.path("node1.cfg"), drop_path=self.path("DOOR.SYS"), bbs_name=BOARD,
                     bulletin=self.plain, ansi_bulletin=self.ansi)
        self.records = [player_record(*player) for player in PLAYERS]
        self.write("KESTRON.USR", b"".join(self.records))
        self.write("KESTRON.INX", b"JANE DOE" + b" " * 22 + b",JANE@001.SAV,261221\r\n"
                   b"ANN ALPHA" + b" " * 21 + b",ANN@001.SAV,261220\r\n")
        self.write("JANE@001.SAV", b"a saved game\r\n")
        self.write("ANN@001.SAV", b"another\r\n")
        self.far = standings_entry("FAR AWAY BBS", "JANE DOE", 700, "12-19", "NYC", "    7")
        self.others = standings_entry(BOARD, "ANN ALPHA", 900, "12-20", "   ", "    9")
        self.write("KESTRON.ISC", standings_header("OLD CHAMP", 4321, "FAR AWAY BBS") + self.far
                   + standings_entry(BOARD, "JANE DOE", 500, "12-21", "   ", "    5") + self.others)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def assert_bulletins(self, entries):
        plain, ansi = bulletins(entries)
        self.assertEqual(self.read("TOP.ASC"), plain)
        self.assertEqual(self.read("TOP.ANS"), ansi)

    def test_reset_zeroes_the_player_and_nothing_else(self):
        done = run_players(self.dir, "--reset", "jane doe")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("players: reset JANE DOE (was score 500, 5 games this month, 3 on 12-21-26)",
                      done.stderr)
        with open(self.path("KESTRON.USR"), "rb") as f:
            data = f.read()
        self.assertEqual(data, self.records[0] + player_record("Jane Doe", 0, 0, "12-21-26", 0)
                         + self.records[2])
        self.assert_bulletins([("Ann Alpha", 900), ("Bob Beta", 300)])
        self.assertTrue(os.path.exists(self.path("JANE@001.SAV")))

    def test_the_configuration_found_or_none(self):
        # The example's name serves as well as init's; with neither, the player file
        # alone changes and the tool says so.
        os.rename(self.path("node1.cfg"), self.path("KESTRON.CFG"))
        done = run_players(self.dir, "--reset", "Bob Beta")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assert_bulletins([("Ann Alpha", 900), ("Jane Doe", 500)])
        os.remove(self.path("KESTRON.CFG"))
        isc = self.read("KESTRON.ISC")
        done = run_players(self.dir, "--rename", "Jane Doe", "Jane Smith")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("the standings and the bulletins are left as they are", done.stderr)
        self.assertEqual(self.read("KESTRON.ISC"), isc)
        self.assert_bulletins([("Ann Alpha", 900), ("Jane Doe", 500)])
        self.assertEqual(read_records(self.path("KESTRON.USR"))[1][1], b"JANE SMITH".ljust(30))

    def test_rename_carries_the_saved_game_and_this_boards_entry(self):
        done = run_players(self.dir, "--rename", "Jane Doe", "Jane Smith")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(read_records(self.path("KESTRON.USR"))[1][1], b"JANE SMITH".ljust(30))
        with open(self.path("KESTRON.USR"), "rb") as f:
            data = f.read()
        self.assertEqual(data[:52] + data[104:], self.records[0] + self.records[2])
        # (the index is written from its entries' items, as the door writes it)
        self.assertEqual(self.read("KESTRON.INX"), b"JANE SMITH" + b" " * 20 + b",JANE@001.SAV,261221\r\n"
                         b"ANN ALPHA,ANN@001.SAV,261220\r\n")
        isc = self.read("KESTRON.ISC")
        self.assertEqual(isc[251:502], self.far)  # another board's JANE DOE stays
        self.assertEqual(isc[502 + 35:502 + 60], b"JANE SMITH".ljust(25))
        self.assertEqual(isc[753:], self.others)
        self.assert_bulletins([("Ann Alpha", 900), ("Jane Smith", 500), ("Bob Beta", 300)])
        for line in ("renamed JANE DOE to JANE SMITH", "1 saved game now JANE SMITH's",
                     "1 standings entry renamed", "bulletins rewritten"):
            self.assertIn("players: " + line, done.stderr)

    def test_refusals_change_nothing(self):
        before = {name: self.read(name) for name in os.listdir(self.dir)}
        for arguments, status, said in (
                (["--rename", "Jane Doe", "ann alpha"], 1, "another player's name"),
                (["--reset", "Nobody Here"], 1, "no player NOBODY HERE"),
                (["--delete", "Nobody Here"], 1, "no player NOBODY HERE"),
                (["--rename", "Jane Doe"], 2, "usage"),
                (["--reset", " "], 2, "blank"),
                (["--reset", "Jane Doe", "--delete", "Bob Beta"], 2, "usage"),
                (["--reset", "Jane Doe", "--config", self.path("missing.cfg")], 2, "cannot read")):
            with self.subTest(arguments=arguments):
                done = run_players(self.dir, *arguments)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(said, done.stderr)
                self.assertEqual({name: self.read(name) for name in os.listdir(self.dir)}, before)

    def test_delete_waits_for_no_node_then_takes_the_player_away(self):
        write_lines(self.path("DOOR.SYS"), door_sys_lines(l10="Bob Beta", l40="Y"))
        door = self.start([self.path("node1.cfg"), "/FD"], faketime="@2026-12-21 10:00:00")
        door.wait_for(" Want Instructions? ", row=22)
        refused = run_players(self.dir, "--delete", "Jane Doe")
        self.assertEqual(refused.returncode, 1, refused.stderr)
        self.assertRegex(refused.stderr, r"node \d+ runs the door")
        self.assertEqual(self.read("KESTRON.USR"), b"".join(self.records))
        door.hangup()
        self.assertEqual(door.wait_exit(), 0)

        done = run_players(self.dir, "--delete", "JANE DOE")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(self.read("KESTRON.USR"), self.records[0] + self.records[2])
        self.assertEqual(self.read("KESTRON.INX"), b"ANN ALPHA,ANN@001.SAV,261220\r\n")
        self.assertFalse(os.path.exists(self.path("JANE@001.SAV")))
        isc = self.read("KESTRON.ISC")
        self.assertEqual(isc[251:], self.far + self.others)
        self.assert_bulletins([("Ann Alpha", 900), ("Bob Beta", 300)])
        self.assertIn("players: deleted JANE DOE (score 500, 5 games this month, 3 on 12-21-26)",
                      done.stderr)


if __name__ == "__main__":
    unittest.main()
