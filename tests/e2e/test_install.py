"""`cmake --install` with a prefix lays out what a sysop's machine gets."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import binary_path


class InstallTest(unittest.TestCase):
    def test_prefix_gets_binary_manual_and_examples(self):
        build = os.path.dirname(binary_path())
        prefix = tempfile.mkdtemp(prefix="kestron-install-")
        self.addCleanup(shutil.rmtree, prefix, True)
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)
        for name in ("bin/kestron", "share/man/man1/kestron.1", "share/kestron/KESTRON.CFG",
                     "share/kestron/KESTRON.CFG.md", "share/kestron/KESTRON.INS"):
            self.assertTrue(os.path.isfile(os.path.join(prefix, name)), name)
        self.assertTrue(os.access(os.path.join(prefix, "bin/kestron"), os.X_OK))
        # The manual names where the examples went: the prefix given when installing.
        with open(os.path.join(prefix, "share/man/man1/kestron.1"), encoding="utf-8") as f:
            self.assertIn(prefix + "/share/kestron/", f.read())
        with open(os.path.join(prefix, "share/kestron/KESTRON.CFG"), "rb") as f:
            self.assertEqual(len(f.read().split(b"\r\n")) - 1, 44)

        if not shutil.which("groff"):
            self.skipTest("groff is not installed")
        page = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z",
                               os.path.join(prefix, "share/man/man1/kestron.1")],
                              capture_output=True, text=True)
        self.assertEqual(page.stderr, "")
        text = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou",
                               os.path.join(prefix, "share/man/man1/kestron.1")],
                              capture_output=True, text=True, check=True).stdout
        for section in ("SYNOPSIS", "COMMANDS", "FILES", "ENVIRONMENT", "EXIT STATUS", "EXAMPLES"):
            self.assertIn("\n" + section, text)
        self.assertNotIn("@DATADIR@", text)


if __name__ == "__main__":
    unittest.main()
