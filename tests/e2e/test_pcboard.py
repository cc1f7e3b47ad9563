"""The door started from PCBoard's drop files, as a BBS on this system writes
them: PCBOARD.SYS alone, with USERS.SYS beside it, and the full set with
PCBOARD.DAT naming the BBS's users file by a DOS path. The caller plays on
standard input/output ("/FD"), quits, and every file is checked afterwards:
the same length, the same bytes but for the fields the door writes back."""

import os
import struct
import unittest

import board
from harness import DoorCase, read_records, write_config

CLOCK = "@2026-12-21 10:00:00"


def put(image, offset, data):
    image[offset:offset + len(data)] = data


def text(value, width, pad=b" "):
    return value.encode("cp437")[:width].ljust(width, pad)


def filler(length, seed):
    """Bytes no field covers: a pattern, so that a stray write shows."""
    return bytearray((i * 7 + seed) % 251 + 1 for i in range(length))


def pcboard_sys(length=144):
    """PCBOARD.SYS as later BBSes write it: the 128-byte record and more after it."""
    s = filler(max(length, 128), 3)
    put(s, 0, b"-1 0-1 0 -1Y ")           # display, printer, page bell, alarm, next, EC, graphics, chat
    put(s, 13, b"3840019200")             # port rate, connect rate
    put(s, 23, struct.pack("<h", 2))      # the caller's record in the users file
    put(s, 25, text("JOHN", 15))
    put(s, 40, text("SECRET", 12, b"\0"))
    put(s, 52, struct.pack("<hh", 600, 0))
    put(s, 56, b"10:00")
    put(s, 61, struct.pack("<hh", 60, 2048))
    put(s, 80, b"    ")
    put(s, 84, text("John Public", 25))
    put(s, 109, struct.pack("<h", 60) + b"\x01")
    put(s, 125, b"1")
    return s[:length]


def users_sys(version=1530, length=258):
    u = filler(max(length, 285), 5)
    put(u, 0, struct.pack("<h", version))
    put(u, 39, b"\0")
    put(u, 40, text("Mary Major", 26, b"\0"))
    put(u, 66, text("Shelbyville", 25))
    put(u, 91, text("PW", 13, b"\0"))
    put(u, 104, text("555-1111", 14) + text("555-2222", 14))
    put(u, 134, b"09:30 \x01Z")
    put(u, 145, struct.pack("<hhBhhi", 20, 12, 23, 7, 9, 123456))
    put(u, 158, text("Nice caller", 31, b"\0"))
    put(u, 220, struct.pack("<hhhhiiB", 15, 1111, 0, 77, -5, 100000, 200))
    put(u, 250, struct.pack("<ii", 90000, 70000))
    put(u, 258, b"\x01" + text("MM", 26, b"\0"))
    return u[:length]


def users_record(n):
    u = filler(400, 11 * n)
    if n == 2:
        put(u, 25, text("Springfield", 24))
        put(u, 61, text("555-1111", 13) + text("555-2222", 13) + b"931231")
        put(u, 98, b"NZ")
        put(u, 101, b"931230" + struct.pack("<BhBhh", 20, 12, 23, 7, 9))
        put(u, 123, text("Nice caller", 30))
        put(u, 183, struct.pack("<h", 12) + b"991231")
    return u


def pcboard_dat(users_path, locking="-1"):
    lines = ["0"] * 119
    lines[28] = users_path
    lines[89] = locking
    return "".join(line + "\r\n" for line in lines).encode("cp437")


def dos_path(path):
    """A path as DOS software writes it: a drive, backslashes, capitals."""
    return "C:" + path.upper().replace("/", "\\")


class PcboardTest(DoorCase, unittest.TestCase):
    def write(self, name, data):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(bytes(data))
        return bytearray(data)

    def visit(self, entry):
        """One caller's visit: a move, three minutes in all, quit, the farewell."""
        write_config(self.path("KESTRON.CFG"), drop_path=self.path(entry))
        door = self.start_bbs(faketime=CLOCK)
        door.wait_for(" Want Instructions? ", row=22)
        door.answer("n")
        door.wait_for(board.at_prompt)
        door.settle()
        board.play_move(door, board.Game())
        door.set_time("@2026-12-21 10:03:10")  # inside the keyboard time-out
        door.answer("q")
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        door.answer("\r")
        door.wait_for("Please wait while The Kestron BBS reloads.")
        self.assertEqual(door.wait_exit(), 0)
        self.assertFalse(os.path.exists(self.path("QUORVN.ERR")), door.dump())
        return door

    def assert_file(self, name, want):
        got = self.read(name)
        self.assertEqual(len(got), len(want), name)
        self.assertEqual(got, bytes(want), name)

    def time_used_and_left(self, want):
        """PCBOARD.SYS gets the minutes used (3 since the 10:00 logon) and left (60 - 3)."""
        put(want, 54, struct.pack("<h", 3))
        put(want, 109, struct.pack("<h", 57))

    def users_sys_written(self, want):
        put(want, 39, b"\x01")
        put(want, 134, b"10:03 ")

    def test_pcboard_sys_alone(self):
        sys = self.write("PCBOARD.SYS", pcboard_sys(144))
        self.visit("PCBOARD.SYS")
        self.time_used_and_left(sys)
        self.assert_file("PCBOARD.SYS", sys)  # the 16 bytes after the record kept
        self.assertEqual(read_records(self.path("KESTRON.USR"))[0][1], b"JOHN PUBLIC".ljust(30))

    def test_users_sys_with_pcboard_sys_beside_it(self):
        sys = self.write("pcboard.sys", pcboard_sys(148))
        users = self.write("USERS.SYS", users_sys(1530, 258))  # no room for the alias
        self.visit("USERS.SYS")
        self.time_used_and_left(sys)
        self.assert_file("pcboard.sys", sys)
        self.users_sys_written(users)
        self.assert_file("USERS.SYS", users)
        self.assertEqual(read_records(self.path("KESTRON.USR"))[0][1], b"MARY MAJOR".ljust(30))

    def test_full_set_with_the_users_file_by_a_dos_path(self):
        sys = self.write("PCBOARD.SYS", pcboard_sys(128))
        users = self.write("USERS.SYS", users_sys(1530, 400))  # PCBoard 15's, data after the record
        self.write("PCBOARD.DAT", pcboard_dat(dos_path(self.path("MAIN/USERS"))))
        database = self.write("main/users", b"".join(users_record(n) for n in (1, 2, 3)))
        self.visit("USERS.SYS")

        self.time_used_and_left(sys)
        self.assert_file("PCBOARD.SYS", sys)
        self.users_sys_written(users)
        put(users, 222, struct.pack("<H", 36524))  # the expiry date 991231 as a day number
        put(users, 259, text("MM", 26))             # the alias, blank-padded
        self.assert_file("USERS.SYS", users)
        # The caller's record takes USERS.SYS's city and expert flag; the other
        # records are untouched.
        put(database, 400 + 25, text("Shelbyville", 24))
        put(database, 400 + 98, b"Y")
        self.assert_file("main/users", database)
        self.assertEqual(sorted(os.listdir(self.path("main"))), ["users"])


if __name__ == "__main__":
    unittest.main()
