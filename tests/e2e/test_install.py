"""The installed qxdtool: `cmake --install` into a scratch prefix plays a
script from outside the build tree with no option naming VELLIMAR.EXE, as
does a copy of the build's qxdtool and DOS programs moved elsewhere; `cpack
-G DEB` makes a package that holds the programs, the man page and the docs."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

import dosbox
from runner_scripts import program_folder

BUILD = pathlib.Path(os.environ.get("VELLIMAR_DOS_DIR", "")).parent


def without_dos_dir():
    env = dict(os.environ)
    env.pop("VELLIMAR_DOS_DIR", None)
    return env


@unittest.skipUnless((BUILD / "CMakeCache.txt").is_file(),
                     "needs VELLIMAR_DOS_DIR to be the dos folder of a build tree")
class InstallTest(unittest.TestCase):
    def setUp(self):
        self.scratch = pathlib.Path(tempfile.mkdtemp(prefix="vellimar-install-test-"))
        self.addCleanup(shutil.rmtree, self.scratch, True)

    def play(self, qxdtool, vellimar):
        """Plays a script with `qxdtool` and checks that the VELLIMAR.EXE it
        took is `vellimar`, not the build's: a byte past the end of the
        program, which DOS never loads, marks it."""
        with open(vellimar, "ab") as program:
            program.write(b"\x00")
        folder = program_folder("PASS")
        done = subprocess.run([str(qxdtool), "run", "PASS.QXD", "--keep-scratch"], cwd=folder, capture_output=True,
                              text=True, env=without_dos_dir(), timeout=120)
        self.assertEqual(done.stdout, "PASS.QXD: passed (1 comparison)\n1 passed, 0 failed\n", done.stderr)
        self.assertEqual(done.returncode, 0)
        kept = pathlib.Path(done.stderr.rsplit("the scratch copies are in ", 1)[1].strip())
        self.addCleanup(shutil.rmtree, kept, True)
        self.assertEqual((kept / "1/D/VELLIMAR.EXE").read_bytes(), pathlib.Path(vellimar).read_bytes())

    def test_an_installed_qxdtool_finds_its_dos_programs_and_plays(self):
        prefix = self.scratch / "prefix"
        subprocess.run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)], check=True, capture_output=True)
        for path in ("bin/qxdtool", "share/vellimar/VELLIMAR.EXE", "share/vellimar/QXDEDIT.EXE",
                     "share/man/man1/qxdtool.1", "share/doc/vellimar/runner.md", "share/doc/vellimar/README.md"):
            self.assertTrue((prefix / path).is_file(), path)
        # The commands' own help is in the page, not only the tool's summary.
        page = (prefix / "share/man/man1/qxdtool.1").read_text()
        self.assertIn(".SH \"RUN COMMAND\"", page)
        self.assertIn("seconds a script may take", page)
        self.play(prefix / "bin/qxdtool", prefix / "share/vellimar/VELLIMAR.EXE")

    def test_a_build_tree_moved_elsewhere_still_finds_its_vellimar(self):
        moved = self.scratch / "moved"
        (moved / "tools/qxdtool").mkdir(parents=True)
        (moved / "dos").mkdir()
        shutil.copy2(BUILD / "tools/qxdtool/qxdtool", moved / "tools/qxdtool/qxdtool")
        shutil.copy2(BUILD / "dos/VELLIMAR.EXE", moved / "dos/VELLIMAR.EXE")
        self.play(moved / "tools/qxdtool/qxdtool", moved / "dos/VELLIMAR.EXE")

    def test_the_debian_package_holds_the_programs(self):
        subprocess.run(["cpack", "-G", "DEB", "-B", str(self.scratch), "--config", str(BUILD / "CPackConfig.cmake")],
                       check=True, capture_output=True, cwd=self.scratch)
        packages = list(self.scratch.glob("vellimar_*.deb"))
        self.assertEqual(len(packages), 1, list(self.scratch.iterdir()))
        contents = subprocess.run(["dpkg-deb", "--contents", str(packages[0])], check=True, capture_output=True,
                                  text=True).stdout
        files = {line.split()[-1] for line in contents.splitlines()}
        for path in ("./usr/bin/qxdtool", "./usr/share/vellimar/VELLIMAR.EXE", "./usr/share/vellimar/QXDEDIT.EXE",
                     "./usr/share/man/man1/qxdtool.1", "./usr/share/doc/vellimar/runner.md"):
            self.assertIn(path, files)
        depends = subprocess.run(["dpkg-deb", "--field", str(packages[0]), "Depends"], check=True,
                                 capture_output=True, text=True).stdout
        self.assertIn("dosbox", depends)
        self.assertIn("libfaketime", depends)


if __name__ == "__main__":
    unittest.main()
