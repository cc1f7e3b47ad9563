"""`kestron init`: a door directory in one command, and the door entry it prints
is the README's for that BBS, byte for byte."""

import os
import pwd
import re
import stat
import subprocess
import unittest

import board
from harness import DOOR_SYS, Door, DoorCase, binary_path, write_lines

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
README_DIR = "/bbs/doors/kestron"
README_BINARY = "/usr/bin/kestron"
KINDS = {
    "synchronet": "/sbbs/node1/door32.sys",
    "enigma": "/enigma-bbs/drop/node1/DOOR32.SYS",
    "mystic": "/mystic/temp1/door32.sys",
    "wwiv": "/wwiv/e/1/temp/door.sys",
    "talisman": "/bbs/node1/door32.sys",
    "doorsys": "/bbs/node1/DOOR.SYS",
}


def readme_entries():
    with open(os.path.join(TOP, "README.md"), encoding="utf-8") as f:
        text = f.read()
    found = re.findall(r"`kestron init %s --bbs (\w+)`:\n\n```text\n(.*?)```\n" % README_DIR,
                       text, re.S)
    return dict(found)


def init(*arguments, binary=None):
    return subprocess.run([binary or binary_path(), "init", *arguments], capture_output=True,
                          stdin=subprocess.DEVNULL)


def lines_of(path):
    with open(path, "rb") as f:
        return f.read().split(b"\r\n")


class InitTest(DoorCase, unittest.TestCase):
    def test_each_bbs_gets_the_readme_entry_and_a_door_directory(self):
        entries = readme_entries()
        self.assertEqual(set(entries), set(KINDS))
        binary = os.path.realpath(binary_path())
        with open(os.path.join(TOP, "config", "KESTRON.INS"), "rb") as f:
            instructions = f.read()
        for kind, drop in KINDS.items():
            with self.subTest(bbs=kind):
                directory = self.path(kind + "/doors/kestron")
                made = init(directory, "--bbs", kind, "--board", "The Kestron BBS",
                            "--sysop", "Jane Q Doe")
                self.assertEqual(made.returncode, 0, made.stderr)
                printed = made.stdout.decode("utf-8").replace(directory, README_DIR)
                self.assertEqual(printed.replace(binary, README_BINARY), entries[kind])

                self.assertEqual(stat.S_IMODE(os.stat(directory).st_mode), 0o750)
                lines = lines_of(os.path.join(directory, "node1.cfg"))
                self.assertEqual(len(lines) - 1, 44)
                self.assertEqual(lines[:4], [drop.encode(), b"The Kestron BBS", b"Jane", b"Q Doe"])
                with open(os.path.join(directory, "KESTRON.INS"), "rb") as f:
                    self.assertEqual(f.read(), instructions)
                names = {"node1.cfg", "KESTRON.INS", "kestron-door"}
                if kind == "talisman":
                    names.add("talisman-door")
                self.assertEqual(set(os.listdir(directory)), names)
                for script in names - {"node1.cfg", "KESTRON.INS"}:
                    self.assertTrue(os.access(os.path.join(directory, script), os.X_OK))

    def test_the_launcher_plays_in_the_door_directory(self):
        directory = self.path("door")
        drop = os.path.join(directory, "DOOR.SYS")
        made = init(directory, "--drop", drop, "--board", "The Kestron BBS")
        self.assertEqual(made.returncode, 0, made.stderr)
        write_lines(drop, DOOR_SYS)
        checked = subprocess.run([binary_path(), "--check-config", "node1.cfg"], cwd=directory,
                                 capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout)
        # The BBS starts the script from a directory of its own.
        elsewhere = self.path("bbs")
        os.mkdir(elsewhere)
        door = Door(elsewhere, ["node1.cfg", "/FD"], binary=os.path.join(directory, "kestron-door"),
                    faketime="@2026-12-21 10:00:00")
        self.doors.append(door)
        door.wait_for(" Want Instructions? ", row=22)
        # The sample instructions fit one page: the last line, then only the final prompt.
        door.answer("y")
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        self.assertIn("Good luck!", door.screen_text(), door.dump())
        self.assertNotIn(b"to Exit", door.raw)
        door.answer("\r")
        door.wait_for(board.at_prompt, timeout=15)
        door.answer("q")
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        door.answer("\r")
        door.wait_for("Thank you for using KESTRON")
        self.assertEqual(door.wait_exit(), 0)
        self.assertTrue(os.path.exists(os.path.join(directory, "KESTRON.USR")))
        self.assertFalse(os.path.exists(os.path.join(elsewhere, "KESTRON.USR")))

    def test_an_existing_configuration_needs_force_and_instructions_stay(self):
        directory = self.path("door")
        self.assertEqual(init(directory, "--board", "First BBS").returncode, 0)
        config = os.path.join(directory, "node1.cfg")
        with open(os.path.join(directory, "KESTRON.INS"), "wb") as f:
            f.write(b"Our own rules\r\n")
        again = init(directory, "--board", "Second BBS")
        self.assertEqual(again.returncode, 1)
        self.assertIn(b"--force", again.stderr)
        self.assertEqual(lines_of(config)[1], b"First BBS")
        self.assertEqual(init(directory, "--board", "Second BBS", "--force").returncode, 0)
        self.assertEqual(lines_of(config)[1], b"Second BBS")
        with open(os.path.join(directory, "KESTRON.INS"), "rb") as f:
            self.assertEqual(f.read(), b"Our own rules\r\n")

    def test_wrong_command_lines_make_nothing(self):
        for arguments in (["--bbs", "pcboard"], ["--drop", "/bbs/node1/NOTES.TXT"],
                          ["--user", "no-such-user-kestron"], ["--board"], ["--bogus"]):
            with self.subTest(arguments=arguments):
                directory = self.path("wrong")
                made = init(directory, *arguments)
                self.assertEqual(made.returncode, 2, made.stderr)
                self.assertFalse(os.path.exists(directory))
        self.assertEqual(init().returncode, 2)

    def test_user_gets_the_directory_and_its_files(self):
        if os.geteuid() != 0:
            self.skipTest("giving files to another user needs root")
        nobody = pwd.getpwnam("nobody")
        directory = self.path("door")
        made = init(directory, "--bbs", "synchronet", "--user", "nobody")
        self.assertEqual(made.returncode, 0, made.stderr)
        for name in ("", "node1.cfg", "KESTRON.INS", "kestron-door"):
            info = os.stat(os.path.join(directory, name))
            self.assertEqual((info.st_uid, info.st_gid), (nobody.pw_uid, nobody.pw_gid), name)
        self.assertNotIn(b"belong to root", made.stderr)


if __name__ == "__main__":
    unittest.main()
