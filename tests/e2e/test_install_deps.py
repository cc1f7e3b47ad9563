"""scripts/install-deps.sh installs by purpose and never leaves a service enabled."""

import glob
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.normpath(os.path.join(HERE, "..", "..", "scripts", "install-deps.sh"))
TEST_ONLY = {"libgtest-dev", "googletest", "libbenchmark-dev", "faketime", "python3-pyte",
             "binkd", "lintian"}


def chosen(*arguments):
    out = subprocess.run(["bash", SCRIPT, "--list", *arguments], check=True,
                         capture_output=True, text=True).stdout
    return out.split()


def service_links():
    """Every enabled-service link systemd and sysvinit keep, with its target."""
    links = {}
    for pattern in ("/etc/systemd/system/*.wants/*", "/etc/rc[0-6S].d/*"):
        for path in glob.glob(pattern):
            links[path] = os.readlink(path) if os.path.islink(path) else ""
    return links


class InstallDepsTest(unittest.TestCase):
    def test_build_list_has_no_test_package_and_tests_add_them(self):
        build = chosen()
        self.assertIn("libvterm-dev", build)
        self.assertEqual(TEST_ONLY & set(build), set())
        self.assertEqual(TEST_ONLY - set(chosen("--tests")), set())
        self.assertIn("dpkg-dev", chosen("--package"))
        self.assertEqual(TEST_ONLY & set(chosen("--package")), set())
        usage = subprocess.run(["bash", SCRIPT, "--bogus"], capture_output=True, text=True)
        self.assertEqual(usage.returncode, 2)
        self.assertIn("usage", usage.stderr)

    def test_default_install_enables_no_service(self):
        before = service_links()
        run = subprocess.run(["bash", SCRIPT], stdin=subprocess.DEVNULL, capture_output=True,
                             text=True, timeout=600)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(service_links(), before)

    def test_new_binkd_is_installed_held_back_and_disabled(self):
        # The package tools are stand-ins that write down what they were asked;
        # the real policy-rc.d path is what invoke-rc.d reads, so it is checked as
        # the stand-in apt-get sees it.
        for binkd_there, expect_disable in ((False, True), (True, False)):
            with self.subTest(binkd_already_installed=binkd_there):
                fake = tempfile.mkdtemp(prefix="kestron-deps-")
                self.addCleanup(shutil.rmtree, fake, True)
                log = os.path.join(fake, "log")
                installed = "" if binkd_there else "binkd"

                def tool(name, body):
                    path = os.path.join(fake, name)
                    with open(path, "w") as f:
                        f.write("#!/bin/sh\n" + body + "\n")
                    os.chmod(path, stat.S_IRWXU)

                # Everything is installed but binkd (when it is missing) and faketime.
                tool("dpkg-query", 'for p; do :; done\ncase "$p" in %s|faketime) exit 1;; esac\n'
                     "printf 'install ok installed'" % (installed or "@none@"))
                tool("apt-get", 'echo "apt-get $*" >> %s\n'
                     'if [ "$1" = install ]; then /usr/sbin/policy-rc.d x start; '
                     'echo "policy $?" >> %s; fi' % (log, log))
                tool("deb-systemd-helper", 'echo "deb-systemd-helper $*" >> %s' % log)
                tool("systemctl", 'echo "systemctl $*" >> %s' % log)
                tool("update-rc.d", 'echo "update-rc.d $*" >> %s' % log)
                tool("sudo", 'exec "$@"')
                env = dict(os.environ, PATH=fake + ":" + os.environ["PATH"])
                had_policy = os.path.exists("/usr/sbin/policy-rc.d")
                if not had_policy and os.geteuid() != 0:
                    self.skipTest("no policy-rc.d on this machine and not root to add one")
                run = subprocess.run(["bash", SCRIPT, "--tests"], env=env, capture_output=True,
                                     text=True, stdin=subprocess.DEVNULL)
                self.assertEqual(run.returncode, 0, run.stderr)
                with open(log) as f:
                    calls = f.read()
                install = [line for line in calls.splitlines() if line.startswith("apt-get") and
                           " install " in line][0]
                self.assertIn("faketime", install)
                self.assertEqual("binkd" in install.split(), not binkd_there)
                if expect_disable:
                    if not had_policy:
                        self.assertIn("policy 101", calls)
                    self.assertIn("deb-systemd-helper disable binkd.service", calls)
                else:
                    self.assertNotIn("disable", calls)
                self.assertEqual(os.path.exists("/usr/sbin/policy-rc.d"), had_policy)


if __name__ == "__main__":
    unittest.main()
