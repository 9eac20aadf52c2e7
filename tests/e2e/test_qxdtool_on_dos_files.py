"""qxdtool on a script and screen file whose names DOS wrote: DOS gives
them upper-case names on the host (MENU.SCN, not MENU.scn), and qxdtool
must still pair them. Copies made with COPY in DOS stand for a recording
here, since the recorder can only be driven through its hot key; VELLIMAR
then plays the copies, so DOS reads the same files."""

import subprocess
import unittest

import dosbox
from dos_output import wait_for_unload
from playback_scripts import QXDTOOL, START_PALETTE, build, target_screen


def qxdtool(*args):
    return subprocess.run([str(QXDTOOL), *map(str, args)], capture_output=True, text=True)


class QxdtoolOnDosFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.drive = dosbox.scratch_drive(dosbox.dos_program("VELLIMAR.EXE"), dosbox.dos_program("TARGET.EXE"),
                                         dosbox.dos_program("KTEST.EXE"))
        build(cls.drive, "SRC", "key a 5\n" + target_screen(last_key="1E61", echo="a")
              + f"palette 5 {START_PALETTE}\nkey Esc 5\nend\n")
        dosbox.run(["COPY SRC.QXD MENU.QXD", "COPY SRC.SCN MENU.SCN", "DEL SRC.QXD", "DEL SRC.SCN",
                    "VELLIMAR MENU", "TARGET B", *wait_for_unload()], cls.drive, timeout=60)

    def test_dos_wrote_upper_case_names_and_played_them(self):
        self.assertEqual(sorted(p.name for p in self.drive.glob("MENU.*")), ["MENU.LOG", "MENU.QXD", "MENU.SCN"])
        self.assertEqual((self.drive / "MENU.LOG").read_bytes().split(b"\r\n"), [
            b"\tComparison of screen #1 - Passed", b"\tComparison of palette #1 - Passed", b""])

    def test_check_pairs_the_upper_case_screen_file(self):
        result = qxdtool("check", self.drive / "MENU.QXD")
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, f"{self.drive / 'MENU.QXD'}: ok\n", ""))

    def test_screens_shows_the_captures_of_the_upper_case_screen_file(self):
        result = qxdtool("screens", self.drive / "MENU.QXD")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        lines = result.stdout.splitlines()
        self.assertEqual(lines[0], "capture 1 at screen file offset 0, record at script offset 264: "
                                   "screen 80 x 25, cursor 1,6")
        self.assertEqual(lines[1], "  | TARGET mode B".ljust(83) + "|")
        self.assertIn(f"capture 2 at screen file offset 1536, record at script offset 272: palette "
                      f"{START_PALETTE}", lines)

    def test_text_of_the_dos_files_builds_the_same_bytes(self):
        result = qxdtool("text", self.drive / "MENU.QXD")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        (self.drive / "again.txt").write_text(result.stdout)
        built = qxdtool("build", self.drive / "again.txt", "-o", self.drive / "AGAIN.QXD")
        self.assertEqual((built.returncode, built.stderr), (0, ""))
        self.assertEqual((self.drive / "AGAIN.QXD").read_bytes(), (self.drive / "MENU.QXD").read_bytes())
        self.assertEqual((self.drive / "AGAIN.scn").read_bytes(), (self.drive / "MENU.SCN").read_bytes())


if __name__ == "__main__":
    unittest.main()
