"""The Debian package, as a sysop gets it: built from a clean clone with the
README's command, checked with dpkg-deb and lintian, installed on this machine,
used by its installed path, and removed again leaving the door directory alone.

Installing needs root; the machine is put back as it was (the package removed)
whatever happens. A machine that already has a kestron package is left alone."""

import io
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest

import board
import test_init
from harness import DOOR_SYS, Door, DoorCase, write_lines

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, "..", ".."))
INSTALLED = "/usr/bin/kestron"
DOOR32_SYS = ["2", "-1", "38400", "Synchronet BBS 3.20", "7", "Jane Doe", "Jane", "20", "60", "1",
              "1"]
TOOLS = ("git", "cmake", "cpack", "dpkg-deb", "dpkg-shlibdeps", "file", "lintian")


def run(command, **options):
    options.setdefault("check", True)
    return subprocess.run(command, capture_output=True, text=True, stdin=subprocess.DEVNULL,
                          **options)


def package_installed():
    status = run(["dpkg-query", "-W", "-f=${Status}", "kestron"], check=False).stdout
    return "install ok installed" in status or "unpacked" in status or "half" in status


class PackageTest(DoorCase, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        missing = [tool for tool in TOOLS if not shutil.which(tool)]
        if missing:
            raise unittest.SkipTest("not installed: %s (install-deps.sh --tests)" % " ".join(missing))
        if run(["git", "-C", TOP, "rev-parse", "--git-dir"], check=False).returncode != 0:
            raise unittest.SkipTest("the source tree is no git checkout to clone")
        cls.work = tempfile.mkdtemp(prefix="kestron-package-")
        source, build = os.path.join(cls.work, "source"), os.path.join(cls.work, "build")
        run(["git", "clone", "-q", TOP, source])
        # The README's commands, in a Release build without the tests.
        run(["cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
             "-DKESTRON_TESTS=OFF"])
        cls.targets = run(["cmake", "--build", build, "--target", "help"]).stdout
        run(["cmake", "--build", build, "-j4"])
        run(["cpack", "-G", "DEB"], cwd=build)
        cls.debs = [os.path.join(build, name) for name in os.listdir(build) if name.endswith(".deb")]
        cls.version = run([os.path.join(build, "kestron"), "--version"]).stdout.split()[-1]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def deb(self):
        self.assertEqual(len(self.debs), 1, self.debs)
        return self.debs[0]

    def test_release_build_without_tests_has_no_benchmarks(self):
        self.assertIn("kestron", self.targets)
        self.assertNotIn("bench_", self.targets)

    def test_package_contents_and_lintian(self):
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        self.assertEqual(os.path.basename(self.deb()), "kestron_%s_%s.deb" % (self.version, arch))
        info = run(["dpkg-deb", "-I", self.deb()]).stdout
        fields = dict(re.findall(r"^ (\w[\w-]*): (.*)$", info, re.M))
        self.assertEqual(fields["Package"], "kestron")
        self.assertEqual(fields["Version"], self.version)
        # The libraries come from dpkg-shlibdeps, with their versions; the font by hand.
        for library in ("libc6 (>=", "libstdc++6 (>=", "libvterm0 (>=", "libtinfo6 (>=",
                        "zlib1g (>=", "libdeflate0 (>="):
            self.assertIn(library, fields["Depends"])
        self.assertIn("console-setup-linux", fields["Recommends"])

        listing = run(["dpkg-deb", "-c", self.deb()]).stdout
        files = {line.split()[-1] for line in listing.splitlines()}
        for path in ("./usr/bin/kestron", "./usr/share/man/man1/kestron.1.gz",
                     "./usr/share/kestron/KESTRON.CFG", "./usr/share/kestron/KESTRON.CFG.md",
                     "./usr/share/kestron/KESTRON.INS", "./usr/share/doc/kestron/README.md",
                     "./usr/share/doc/kestron/copyright", "./usr/share/doc/kestron/changelog.gz"):
            self.assertIn(path, files)
        for line in listing.splitlines():
            self.assertIn(" root/root ", line)
        tree = subprocess.run(["dpkg-deb", "--fsys-tarfile", self.deb()], capture_output=True,
                              check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(tree)) as tar:
            copyright = tar.extractfile("./usr/share/doc/kestron/copyright").read().decode()
        self.assertIn("Copyright: 2026 the Kestron Dice authors", copyright)
        self.assertIn("License: Expat", copyright)

        checked = run(["lintian", "--no-tag-display-limit", self.deb()], check=False)
        errors = [line for line in checked.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], checked.stdout)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_installed_package_runs_and_goes_without_touching_the_door(self):
        if os.geteuid() != 0:
            self.skipTest("installing the package needs root")
        if package_installed() or os.path.exists(INSTALLED):
            self.skipTest("this machine already has a kestron package or %s: left alone" % INSTALLED)
        self.addCleanup(self.remove_package)
        # Container images often keep dpkg from unpacking manual pages and docs.
        run(["dpkg", "--path-include=/usr/share/man/man1/kestron.1.gz",
             "--path-include=/usr/share/doc/kestron/*", "-i", self.deb()])
        self.assertEqual(run([INSTALLED, "--version"]).stdout.split()[-1], self.version)
        self.assertEqual(run(["man", "-w", "kestron"]).stdout.strip(),
                         "/usr/share/man/man1/kestron.1.gz")

        # Two kinds of BBS, each with its drop file in its door directory; the entry
        # printed is the README's, the installed binary's path and all.
        entries = test_init.readme_entries()
        for kind, drop_name, drop_lines in (("synchronet", "door32.sys", DOOR32_SYS),
                                            ("doorsys", "DOOR.SYS", DOOR_SYS)):
            door_dir = self.path(kind)
            drop = os.path.join(door_dir, drop_name)
            made = run([INSTALLED, "init", door_dir, "--bbs", kind, "--drop", drop])
            if kind == "synchronet":  # (a --drop of its own leaves out the "change it" of doorsys)
                self.assertEqual(made.stdout.replace(drop, test_init.KINDS[kind])
                                 .replace(door_dir, test_init.README_DIR), entries[kind])
            write_lines(drop, drop_lines)
            config = os.path.join(door_dir, "node1.cfg")
            checked = run([INSTALLED, "--check-config", "node1.cfg"], cwd=door_dir, check=False)
            self.assertEqual(checked.returncode, 0, checked.stdout)
        self.play_one_visit(door_dir, config)
        before = self.snapshot(self.dir)
        self.assertIn("doorsys/KESTRON.USR", before)

        run(["dpkg", "-r", "kestron"])
        self.assertFalse(os.path.exists(INSTALLED))
        self.assertFalse(os.path.exists("/usr/share/kestron"))
        self.assertFalse(package_installed())
        self.assertEqual(self.snapshot(self.dir), before)

    def play_one_visit(self, door_dir, config):
        # The door keeps its files in the directory it runs in, as the BBS sets it.
        door = Door(door_dir, [config, "/FD"], binary=INSTALLED, faketime="@2026-12-21 10:00:00",
                    stderr_path=self.path("door-stderr"))
        self.doors.append(door)
        door.wait_for(" Want Instructions? ", row=22)
        door.answer("n")
        door.wait_for(board.at_prompt, timeout=15)
        board.play_move(door, board.Game())
        door.answer("q")
        door.wait_for(" Press (ENTER) to Continue ", row=23, timeout=15)
        door.answer("\r")
        door.wait_for("Thank you for using KESTRON")
        self.assertEqual(door.wait_exit(), 0)

    @staticmethod
    def snapshot(directory):
        files = {}
        for folder, _, names in os.walk(directory):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    files[os.path.relpath(path, directory)] = (os.stat(path).st_mode, f.read())
        return files

    @staticmethod
    def remove_package():
        if package_installed():
            subprocess.run(["dpkg", "--purge", "kestron"], capture_output=True)


if __name__ == "__main__":
    unittest.main()
