"""The door's command line as a shell user meets it: --help and --version answer
at once, and a first word that names nothing is reported on standard error."""

import os
import unittest

from harness import DoorCase, write_config


class CommandLineTest(DoorCase, unittest.TestCase):
    def run_to_end(self, args):
        door = self.start(args)
        # The start-up waits are 2 to 5 seconds: an answer within less shows none ran.
        self.assertEqual(door.wait_exit(timeout=1.9), 0, door.dump())
        return door, bytes(door.raw).decode("utf-8", "replace")

    def test_help_and_version_print_and_exit_at_once(self):
        for word in ("--help", "-h"):
            _, out = self.run_to_end([word])
            self.assertIn("Usage: kestron CONFIG-FILE", out, word)
            self.assertIn("LOCAL", out, word)
            self.assertIn("KESTRON_SEED", out, word)
        for word in ("--version", "-V"):
            _, out = self.run_to_end([word])
            self.assertEqual(out.strip(), "kestron (KESTRON Dice) 4.2", word)
        self.assertEqual(self.dir_entries(), [], "nothing written in the door directory")

    def dir_entries(self):
        return [n for n in os.listdir(self.dir) if not n.startswith(".")]

    def test_a_first_word_that_names_nothing_is_reported_on_stderr(self):
        door = self.start(["NOSUCH.CFG", "/FD"])
        door.wait_exit(timeout=15)
        lines = [l for l in door.stderr().splitlines() if "NOSUCH.CFG" in l]
        self.assertTrue(lines, door.dump())
        self.assertIn("no configuration file, switch or command", lines[0])
        self.assertEqual(door.exit_code, 0)

    def test_an_existing_file_or_a_switch_as_first_word_is_not_reported(self):
        write_config(self.path("KESTRON.CFG"), drop_path=self.path("NONE.XYZ"))
        runs = [(args, self.start(args)) for args in (["KESTRON.CFG", "/FD"], ["KESTRON.CFG"],
                                                        ["/FD"])]
        for args, door in runs:
            door.wait_exit(timeout=15)
            self.assertNotIn("no configuration file, switch or command", door.stderr(),
                             "%r\n%s" % (args, door.dump()))


if __name__ == "__main__":
    unittest.main()
