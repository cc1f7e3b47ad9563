"""The README's league set-up run as the README writes it: its league file for
the member Alpha BBS and its two binkd configurations, with only the
directories, the port and the host names put in. An export of the member
reaches the hub's secure inbound in one poll, and `league check` finds the
member's file ready."""

import os
import re
import subprocess
import unittest

import mailer
from harness import DoorCase, binary_path

README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")


def readme_block(after):
    """The first fenced block after the line that starts with `after`."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    start = text.index("\n" + after)
    found = re.search(r"\n```\n(.*?)\n```\n", text[start:], re.S)
    return found.group(1) + "\n"


@unittest.skipUnless(mailer.binkd_available(), "binkd is not installed")
class ReadmeLeagueTest(DoorCase, unittest.TestCase):
    def put_in(self, text, root, port):
        text = text.replace("/var/spool/ftn", root).replace("/bbs/doors/kestron", self.path("door"))
        text = re.sub(r"\b[a-z]+\.example\.org", "127.0.0.1", text)
        text = text.replace(":24554", ":%d" % port)
        # As the README says for a set-up on one machine.
        return text.replace("iport    24554", "listen 127.0.0.1:%d" % port)

    def test_a_members_export_reaches_the_hub_with_the_readmes_files(self):
        port = mailer.free_port()
        roots = {}
        for name in ("hub", "alpha"):
            roots[name] = self.path(name)
            for sub in ("inb", "inb-unsecure", "tmp", "outb"):
                os.makedirs(os.path.join(roots[name], sub))
        os.makedirs(self.path("door"))
        hub_cfg, alpha_cfg = self.path("hub.cfg"), self.path("alpha.cfg")
        with open(hub_cfg, "w") as f:
            f.write(self.put_in(readme_block("and for the hub 1:999/1"), roots["hub"], port))
        with open(alpha_cfg, "w") as f:
            f.write(self.put_in(readme_block("A worked binkd configuration for the member 1:999/2"),
                                roots["alpha"], port))
        league = self.path("door/LEAGUE.CFG")
        with open(league, "w") as f:
            f.write(self.put_in(readme_block("The league's configuration file, one per board."),
                                roots["alpha"], port))

        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        check = subprocess.run([binary_path(), "league", "check"], cwd=self.path("door"), env=env,
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertIn("The league file is ready.", check.stdout)
        export = subprocess.run([binary_path(), "league", "export", league], env=env,
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(export.returncode, 0, export.stderr)

        hub = subprocess.Popen([mailer.BINKD, "-s", hub_cfg], cwd=self.dir, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (hub.terminate(), hub.wait(10)))
        poll = None
        for _ in range(50):  # until the hub listens
            poll = subprocess.run([mailer.BINKD, "-p", "-P", "1:999/1", alpha_cfg], cwd=self.dir,
                                  stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
            if any(n.endswith(".kdl") for n in os.listdir(os.path.join(roots["hub"], "inb"))):
                break
            subprocess.run(["sleep", "0.2"])
        received = os.listdir(os.path.join(roots["hub"], "inb"))
        self.assertTrue(any(re.match(r"KDL\.1-999-2-0\.\d+\.kdl$", n) for n in received),
                        (received, poll.stdout[-2000:] if poll else ""))
        self.assertEqual(os.listdir(os.path.join(roots["hub"], "inb-unsecure")), [])


if __name__ == "__main__":
    unittest.main()
