"""The files a BBS hands the door, as sysops set them up: drop files and bulletins
behind symbolic links, a node directory the door's user may not write, a player
file left torn by a crash, and a temporary file a crashed door left behind."""

import os
import shutil
import socket
import stat
import subprocess
import unittest

import board
from harness import (CRLF, RECORD, DoorCase, bulletins, door_sys_lines, door_sys_written_back,
                     player_record, read_records, write_config, write_lines)

TODAY = "12-21-26"
NOBODY = 65534


def dead_pid():
    child = subprocess.Popen(["true"])
    child.wait()
    return child.pid


class FilesTest(DoorCase, unittest.TestCase):
    def visit_and_quit(self, door):
        door.wait_for(" Want Instructions? ", row=22)
        door.answer("n")
        door.wait_for(board.at_prompt)
        door.settle()
        door.answer("q")
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        door.answer("\r")
        door.wait_for("Thank you for using KESTRON")
        self.assertEqual(door.wait_exit(), 0)

    def expected_door_sys(self, lines):
        return b"".join(line.encode("cp437") + CRLF for line in door_sys_written_back(lines, 60))

    def test_links_stay_links_and_left_overs_go(self):
        bbs, node = self.path("bbs"), self.path("node1")
        os.mkdir(bbs)
        os.mkdir(node)
        lines = door_sys_lines()
        write_lines(os.path.join(bbs, "DOOR.SYS"), lines)
        os.symlink("../bbs/DOOR.SYS", os.path.join(node, "DOOR.SYS"))
        with open(os.path.join(bbs, "TOP.TXT"), "wb") as f:
            f.write(b"last month's bulletin\r\n")
        os.chmod(os.path.join(bbs, "TOP.TXT"), 0o640)
        os.symlink("../bbs/TOP.TXT", os.path.join(node, "TOP.TXT"))
        stale = ".DOOR.SYS.kestron.%s.%d.Ab12Cd" % (socket.gethostname(), dead_pid())
        with open(os.path.join(bbs, stale), "wb") as f:
            f.write(b"half a drop file")
        # A crash part way through a new record: its name and score reached the disk.
        torn = player_record("BIG WINNER", 1000000, 1, TODAY, 1)[:48]
        with open(self.path("KESTRON.USR"), "wb") as f:
            f.write(torn)
        write_config(self.path("KESTRON.CFG"), drop_path=os.path.join(node, "DOOR.SYS"),
                     bulletin=os.path.join(node, "TOP.TXT"))

        self.visit_and_quit(self.start_bbs())

        for name in ("DOOR.SYS", "TOP.TXT"):
            self.assertEqual(os.readlink(os.path.join(node, name)), "../bbs/" + name)
        with open(os.path.join(bbs, "DOOR.SYS"), "rb") as f:
            self.assertEqual(f.read(), self.expected_door_sys(lines))
        with open(os.path.join(bbs, "TOP.TXT"), "rb") as f:
            self.assertEqual(f.read(), bulletins([])[0])
        self.assertEqual(stat.S_IMODE(os.stat(os.path.join(bbs, "TOP.TXT")).st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(bbs)), ["DOOR.SYS", "TOP.TXT"])
        self.assertEqual(sorted(os.listdir(node)), ["DOOR.SYS", "TOP.TXT"])
        # The torn tail is gone and the caller's record took its place.
        self.assertEqual(os.path.getsize(self.path("KESTRON.USR")), RECORD.size)
        self.assertEqual(read_records(self.path("KESTRON.USR")),
                         [(b"12", b"JOHN DOE".ljust(30), 0.0, 1, TODAY.encode(), 1)])

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"),
                         "needs root to run the door as an unprivileged user")
    def test_node_directory_the_door_cannot_write(self):
        # The door's own directory is its user's; the node directory is the BBS's,
        # and only the drop file in it may be written by the door.
        os.chmod(self.dir, 0o777)
        node = self.path("node1")
        os.mkdir(node, 0o755)
        lines = door_sys_lines()
        drop = os.path.join(node, "DOOR.SYS")
        write_lines(drop, lines)
        os.chmod(drop, 0o666)
        before = os.stat(drop)
        write_config(self.path("KESTRON.CFG"), drop_path=drop)
        os.chmod(self.path("KESTRON.CFG"), 0o644)

        door = self.start([self.path("KESTRON.CFG"), "/FD"], local=False,
                          prefix=self.as_nobody("@2026-12-21 10:00:00"),
                          binary=self.binary_for_another_user())
        self.visit_and_quit(door)

        with open(drop, "rb") as f:
            self.assertEqual(f.read(), self.expected_door_sys(lines))
        after = os.stat(drop)
        self.assertEqual((after.st_ino, after.st_uid, after.st_gid, after.st_mode),
                         (before.st_ino, before.st_uid, before.st_gid, before.st_mode))
        self.assertEqual(os.listdir(node), ["DOOR.SYS"])
        self.assertEqual(os.stat(self.path("KESTRON.USR")).st_uid, NOBODY)


if __name__ == "__main__":
    unittest.main()
