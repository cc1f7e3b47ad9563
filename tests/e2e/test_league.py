"""The league tool between three boards over real mailers: Debian's binkd on
loopback, a hub serving and two members polling it. Standings made by one board's
door reach the other boards' doors through `kestron league export` and `import`,
and the month's turn gives every board the same prior winner."""

import os
import struct
import subprocess
import unittest

import board
import mailer
from harness import (FAKETIME_LIB, CRLF, Door, DoorCase, binary_path, door_sys_lines,
                     player_record, write_config, write_lines)

DECEMBER = "@2026-12-21 10:00:00"
JANUARY = "@2027-01-02 10:00:00"
LEAGUE = "KDL"

ENTRY = struct.Struct("<35s25sd8s5ss3s5s41s120s")   # a KESTRON.ISC entry, 251 bytes
HEADER = struct.Struct("<22s2s25s11sd8s35s140s")    # its header record


def isc_entry(bbs, name, score, date, loc="   ", plays=1):
    return ENTRY.pack(bbs.ljust(35).encode(), name.ljust(25).encode(), float(score), b"KESTRON0",
                      date.encode(), b" ", loc.encode(), str(plays).rjust(5).encode(), b" " * 41, b" " * 120)


def isc_header():
    return HEADER.pack(b"\0" * 22, b"00", b"No Prior Month High Score".ljust(25), b"\0" * 11, 0.0,
                       b"\0" * 8, b" " * 35, b"\0" * 140)


def read_isc(path):
    with open(path, "rb") as f:
        data = f.read()
    header = HEADER.unpack_from(data, 0)
    entries = [ENTRY.unpack_from(data, k * 251) for k in range(1, len(data) // 251)]
    prior = (header[2].decode().rstrip(), header[6].decode().rstrip(), header[4], header[1].decode())
    return prior, [(e[0].decode().rstrip(), e[1].decode().rstrip(), e[2], e[4].decode(), e[6].decode())
                   for e in entries]


class Board:
    def __init__(self, root, name, address, location):
        self.name, self.address, self.location = name, address, location
        self.door = os.path.join(root, "door-" + location.lower())
        os.makedirs(self.door)
        self.mailer = mailer.Mailer(root, location.lower(), address)
        self.config = os.path.join(self.door, "league.cfg")

    def path(self, name):
        return os.path.join(self.door, name)

    def write_league_config(self, hub, boards):
        lines = ["# league of the end-to-end test", "league " + LEAGUE, "board " + self.name,
                 "location " + self.location, "hub " + ("self" if hub is self else hub.address)]
        lines += ["member %s %s" % (b.address, b.name) for b in boards]
        lines += ["inbound " + self.mailer.inbound, "outbound " + self.mailer.outbound,
                  "door " + self.door]
        with open(self.config, "w") as f:
            f.write("\n".join(lines) + "\n")


@unittest.skipUnless(mailer.binkd_available(), "binkd is not installed")
class LeagueTest(DoorCase, unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.hub = Board(self.dir, "Kestron Hub BBS", "1:999/1", "HUB")
        self.alpha = Board(self.dir, "Alpha BBS", "1:999/2", "ALP")
        self.beta = Board(self.dir, "Beta BBS", "1:999/3", "BET")
        boards = [self.hub, self.alpha, self.beta]
        for b in boards:
            b.write_league_config(self.hub, boards)
            write_config(b.path("KESTRON.CFG"), drop_path=b.path("DOOR.SYS"), bbs_name=b.name,
                         bulletin=b.path("STAND.ASC"), ansi_bulletin=b.path("STAND.ANS"), inter_bbs=1)
        self.hub.mailer.link(self.alpha.mailer)
        self.hub.mailer.link(self.beta.mailer)
        self.hub.mailer.serve()

    def tearDown(self):
        self.hub.mailer.stop()
        super().tearDown()

    def league(self, b, verb, clock=DECEMBER):
        env = dict(os.environ, LD_PRELOAD=FAKETIME_LIB, FAKETIME=clock, TZ="UTC",
                   ASAN_OPTIONS="detect_leaks=0:verify_asan_link_order=0")
        done = subprocess.run([binary_path(), "league", verb, b.config], env=env, capture_output=True,
                              timeout=60, cwd=self.dir)
        log = done.stderr.decode("utf-8", "replace")
        self.assertEqual(done.returncode, 0, log)
        self.assertNotIn("Sanitizer", log)
        return log

    def exchange(self, *members):
        for b in members:
            b.mailer.poll(self.hub.mailer)

    def visit(self, b, caller, clock=DECEMBER):
        """One caller at the board's door: a game begun and quit, then the standings."""
        write_lines(b.path("DOOR.SYS"), door_sys_lines(l10=caller))
        door = Door(b.door, [b.path("KESTRON.CFG"), "/FD"], faketime=clock)
        self.doors.append(door)
        door.wait_for(" Want Instructions? ", row=22)
        door.answer("n")
        door.wait_for(board.at_prompt)
        door.settle()
        door.answer("q")
        door.wait_for("Inter-BBS Standings", row=1, timeout=15)
        door.wait_for(" Press (ENTER) to Continue ", row=23)
        return door

    def leave(self, door):
        door.answer("\r")
        self.assertEqual(door.wait_exit(timeout=15), 0, door.dump())

    def test_a_players_standing_reaches_the_other_member(self):
        # Alpha's and Beta's players each have points this month.
        with open(self.alpha.path("KESTRON.USR"), "wb") as f:
            f.write(player_record("John Doe", 750, 3, "12-20-26", 0))
        with open(self.beta.path("KESTRON.USR"), "wb") as f:
            f.write(player_record("Mary Roe", 420, 2, "12-20-26", 0))
        self.leave(self.visit(self.alpha, "John Doe"))

        self.league(self.alpha, "export")
        self.exchange(self.alpha)
        self.assertEqual(len(self.hub.mailer.received()), 1, self.hub.mailer.read_log())
        self.league(self.hub, "import")
        self.assertEqual(self.hub.mailer.received(), [], "the hub used the packet up")
        self.league(self.hub, "export")
        self.exchange(self.beta)
        self.league(self.beta, "import")

        # Beta's caller sees Alpha's player, with Alpha's location code, beside himself.
        door = self.visit(self.beta, "Mary Roe")
        rows = {door.text_at(r, 1, 25).strip(): door.row_text(r) for r in range(7, 10)}
        self.assertIn("JOHN DOE", rows, door.dump())
        self.assertEqual(rows["JOHN DOE"][25:31], "   750", door.dump())
        self.assertEqual(rows["JOHN DOE"][40:49], "Alpha BBS", door.dump())
        self.assertEqual(rows["JOHN DOE"][76:79], "ALP", door.dump())
        self.assertIn("MARY ROE", rows, door.dump())
        self.leave(door)
        with open(self.beta.path("STAND.ASC"), "rb") as f:
            bulletin = f.read().decode("cp437").split("\r\n")
        listed = [line[:25].strip() for line in bulletin[6:] if line.strip()]
        self.assertEqual(listed, ["JOHN DOE", "MARY ROE"], bulletin)

    def test_the_month_turn_gives_every_board_the_same_prior_winner(self):
        for b, player, score in ((self.alpha, "JOHN DOE", 750), (self.beta, "MARY ROE", 900)):
            with open(b.path("KESTRON.ISC"), "wb") as f:
                f.write(isc_header() + isc_entry(b.name, player, score, "12-20"))
            self.league(b, "export")
        self.exchange(self.alpha, self.beta)
        self.league(self.hub, "import")
        self.league(self.hub, "export")
        self.exchange(self.alpha, self.beta)
        for b in (self.alpha, self.beta):
            self.league(b, "import")
        self.assertEqual(len(read_isc(self.alpha.path("KESTRON.ISC"))[1]), 2)

        # January: the hub closes December and names its best entry.
        log = self.league(self.hub, "import", JANUARY)
        self.assertIn("prior winner MARY ROE of Beta BBS", log)
        self.league(self.hub, "export", JANUARY)
        self.exchange(self.alpha, self.beta)
        for b in (self.alpha, self.beta):
            self.league(b, "import", JANUARY)
        for b in (self.hub, self.alpha, self.beta):
            prior, entries = read_isc(b.path("KESTRON.ISC"))
            self.assertEqual(prior, ("MARY ROE", "Beta BBS", 900.0, "01"), b.name)
            self.assertEqual(entries, [], b.name + ": December's entries are gone, its own too")

        # Alpha's door shows the prior winner and adds its player afresh.
        with open(self.alpha.path("KESTRON.USR"), "wb") as f:
            f.write(player_record("John Doe", 100, 1, "01-02-27", 0))
        door = self.visit(self.alpha, "John Doe", JANUARY)
        self.assertEqual(door.row_text(3).strip(), "Prior Winner: MARY ROE, Beta BBS 900", door.dump())
        self.leave(door)
        self.assertEqual(read_isc(self.alpha.path("KESTRON.ISC"))[1],
                         [("Alpha BBS", "JOHN DOE", 100.0, "01-02", "   ")])


if __name__ == "__main__":
    unittest.main()
