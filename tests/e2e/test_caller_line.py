"""With /FD standard input/output is the caller's, whatever the drop file says:
a drop file that calls the caller local (COM0:, a rate of 0, LOCAL) neither hands
the caller the sysop's console nor the sysop's keys."""

import os
import time
import unittest

from harness import Door, DoorCase, config_lines, door_sys_lines, write_lines
from test_pcboard import pcboard_sys, put, users_sys

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bbs", "fixtures")


def local_pcboard_sys():
    s = pcboard_sys()
    put(s, 18, b"LOCAL")  # the connect rate of a session at the BBS's console
    return bytes(s)


def fixture_lines(folder, name, **changes):
    with open(os.path.join(FIXTURES, folder, name), "rb") as f:
        lines = f.read().decode("cp437").split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    for key, value in changes.items():
        lines[int(key[1:]) - 1] = value
    return lines


# Each format's drop file for a caller it calls local: the file the configuration
# names, every file to write (lines, or bytes), and where the write-back keeps the
# "local" marker (a line number, or a byte range).
LOCAL_CALLERS = {
    "DOOR.SYS": ("DOOR.SYS", {"DOOR.SYS": door_sys_lines(l1="COM0:")}, ("DOOR.SYS", 1, "COM0:")),
    "CALLINFO.BBS": ("CALLINFO.BBS",
                     {"CALLINFO.BBS": fixture_lines("callinfo", "CALLINFO.BBS", l2="5", l11="09:59  12/21/26",
                                                    l28="LOCAL")},
                     ("CALLINFO.BBS", 2, "5")),
    "DORINFO1.DEF": ("DORINFO1.DEF",
                     {"DORINFO1.DEF": fixture_lines("dorinfo_local", "DORINFO.DEF")},
                     ("DORINFO1.DEF", 4, "COM0")),
    "SFDOORS.DAT": ("SFDOORS.DAT", {"SFDOORS.DAT": fixture_lines("sfdoors", "SFDOORS.DAT",
                                                                 l5="0")},
                    ("SFDOORS.DAT", 5, "0")),
    "USERINFO.DAT": ("USERINFO.DAT",
                     {"DOOR.SYS": door_sys_lines(l1="COM0:"),
                      "USERINFO.DAT": fixture_lines("userinfo", "USERINFO.DAT", l2="LOCAL")},
                     ("USERINFO.DAT", 2, "LOCAL")),
    "GTUSER.BBS": ("GTUSER.BBS",
                   {"GTUSER.BBS": ["A JOHN SMITH X LOCAL ANSI 12-21-93 60 90 09:55"]}, None),
    "TRIBBS.SYS": ("TRIBBS.SYS", {"TRIBBS.SYS": fixture_lines("tribbs", "TRIBBS.SYS")},
                   ("TRIBBS.SYS", 13, "0")),
    "PCBOARD.SYS": ("PCBOARD.SYS", {"PCBOARD.SYS": local_pcboard_sys()},
                    ("PCBOARD.SYS", (18, 23), b"LOCAL")),
    "USERS.SYS": ("USERS.SYS", {"PCBOARD.SYS": local_pcboard_sys(), "USERS.SYS": users_sys()},
                  ("PCBOARD.SYS", (18, 23), b"LOCAL")),
}

# The sysop's keys as the caller's terminal sends them: F5 (shell), F10 (chat),
# Home both ways (the help line), Up (five minutes more), F8 (end the visit).
SYSOP_KEYS = ["\x1b[15~", "\x1b[21~", "\x1bOH", "\x1b[H", "\x1b[A", "\x1b[19~"]


class CallerLineTest(DoorCase, unittest.TestCase):
    def children(self, door):
        try:
            with open("/proc/%d/task/%d/children" % (door.pid, door.pid)) as f:
                return f.read().split()
        except OSError:
            return []

    def test_a_local_caller_on_the_bbs_connection_is_an_ordinary_caller(self):
        doors = {}
        for name, (dropped, files, _) in LOCAL_CALLERS.items():
            folder = os.path.join(self.dir, name.replace(".", "_"))
            os.mkdir(folder)
            for file_name, content in files.items():
                if isinstance(content, (bytes, bytearray)):
                    with open(os.path.join(folder, file_name), "wb") as f:
                        f.write(content)
                else:
                    write_lines(os.path.join(folder, file_name), content)
            config = config_lines(drop_path=os.path.join(folder, dropped))
            if dropped == "GTUSER.BBS":
                config[4:4] = ["COM1", "1"]  # GT Power's port and node
            write_lines(os.path.join(folder, "KESTRON.CFG"), config)
            # Each node in a directory of its own, with a clock of its own.
            door = Door(folder, [os.path.join(folder, "KESTRON.CFG"), "/FD"],
                        faketime="@2026-12-21 10:00:00")
            self.doors.append(door)
            doors[name] = (folder, door)

        # Every node is read until its first screen is up: a terminal answers the
        # door's ANSI question only when its output is read, and a node left unread
        # past the question's wait would take its caller for one without ANSI.
        deadline = time.monotonic() + 30
        waiting = [door for _, door in doors.values()]
        while waiting and time.monotonic() < deadline:
            for door in list(waiting):
                door.pump(0.01)
                if " Want Instructions? " in door.row_text(22):
                    waiting.remove(door)
        for name, (folder, door) in doors.items():
            with self.subTest(drop_file=name):
                door.wait_for(" Want Instructions? ", row=22, timeout=20)
                door.settle()
                # Code page 437 as to any caller (the title's box corner is byte 201),
                # no UTF-8, and no status line of the sysop's.
                self.assertTrue(b"\xc9" in door.raw, door.dump())
                self.assertFalse("\u2554".encode("utf-8") in door.raw, door.dump())
                self.assertFalse(b"HOME=Help" in door.raw, door.dump())
                self.assertEqual(door.row_text(24).strip() + door.row_text(25).strip(), "",
                                 door.dump())
                before = door.screen_text()

                for key in SYSOP_KEYS:
                    door.send(key)
                    door.settle()
                self.assertEqual(door.screen_text(), before, door.dump())
                self.assertEqual(self.children(door), [], "the caller's keys started a program")
                self.assertIsNone(door.poll_exit(), door.dump())

                door.hangup()
                self.assertEqual(door.wait_exit(10), 0)
                kept = LOCAL_CALLERS[name][2]
                if kept:
                    file_name, where, marker = kept
                    with open(os.path.join(folder, file_name), "rb") as f:
                        written = f.read()
                    if isinstance(where, tuple):
                        self.assertEqual(written[where[0]:where[1]], marker)
                    else:
                        lines = written.decode("cp437").split("\r\n")
                        self.assertEqual(lines[where - 1], marker, "written back: %r" % lines)
                        if name == "DOOR.SYS":
                            # Up gave no five minutes: the hour the BBS allowed, none used.
                            self.assertEqual(lines[18], "60", "written back: %r" % lines)


    def test_the_instructions_start_at_row_1_on_a_terminal_whose_clear_keeps_the_cursor(self):
        write_lines(self.path("KESTRON.CFG"), config_lines(drop_path=self.path("DOOR.SYS")))
        write_lines(self.path("DOOR.SYS"), door_sys_lines())
        write_lines(self.path("KESTRON.INS"), ["How to play Kestron Dice", "Pick two dice."])
        door = self.start_bbs(clear_homes=False)
        door.wait_for(" Want Instructions? ", row=22)
        door.answer("y")
        door.wait_for("Pick two dice.")
        self.assertEqual(door.row_text(1).strip(), "How to play Kestron Dice", door.dump())
        self.assertEqual(door.row_text(2).strip(), "Pick two dice.")


if __name__ == "__main__":
    unittest.main()
