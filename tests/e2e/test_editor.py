"""QXDEDIT.EXE in DOSBox, typed at with xdotool: a script built with qxdtool
is opened, walked in Single, Dual and View mode, described, merged with
another and saved, in colour and with the mono word. At chosen moments the
resident SNAPSHOT copies the screen cell by cell; each is compared with
the editor's screen on the simulated PC after the same keys
(qxdedit_reference). The saved file is checked with qxdtool check and dump;
screenshots of the modes and menus go to the artefacts folder."""

import pathlib
import shutil
import tempfile
import unittest

from editor_session import ScreenComparison, build_script, keys, letters, qxdtool, reference_screen, run_session
from screen_snapshot import differences

WALK_SOURCE = """\
description built by qxdtool
type "dir" 6
key Enter 9
delay 100
reset 3
key F1
type "ok"
end
"""
TAIL_SOURCE = 'description the tail\ntype "xy"\nend\n'


class EditorInDosbox(ScreenComparison, unittest.TestCase):
    def setUp(self):
        self.scripts = pathlib.Path(tempfile.mkdtemp(prefix="qxdedit-scripts-"))
        self.addCleanup(shutil.rmtree, self.scripts, True)
        build_script(self.scripts, "WALK", WALK_SOURCE)
        build_script(self.scripts, "TAIL", TAIL_SOURCE)
        self.original = (self.scripts / "WALK.QXD").read_bytes()

    def files(self):
        return [self.scripts / "WALK.QXD", self.scripts / "TAIL.QXD"]

    def reference_screen(self, typed, argument=""):
        return reference_screen(self.files(), typed, argument)

    def run_session(self, argument, steps):
        drive, _, shots = run_session(self.files(), argument, steps, argument or "colour")
        return drive, shots

    def test_a_colour_session_opens_walks_all_modes_describes_merges_and_saves(self):
        steps = [
            ("main-bar", []),
            ("file-menu", keys("f")),
            ("opened", keys("o") + letters("walk") + keys("Return")),
            ("header", keys("a") + letters("walked in dosbox") + keys("Return")),
            ("merged", keys("m") + letters("tail") + keys("Return")),
            ("single-mode", keys("Escape", "d", "e", "Down", "Down")),
            ("dual-mode", keys("Escape", "s", "d", "Escape", "e") + keys(*["Down"] * 12)),
            ("view-mode", keys("Escape", "s", "v", "Down", "Right")),
            ("closed", keys("Escape", "Escape", "f", "c", "Return")),
            ("exit-question", keys("Escape", "x")),
            (None, keys("y")),
        ]
        drive, shots = self.run_session("", steps)
        for name, (screen, typed) in shots.items():
            with self.subTest(snapshot=name):
                self.assert_same_screen(name, screen, self.reference_screen(typed))
        # The comparison tells screens apart: Single mode is not the screen one key earlier.
        single, typed = shots["single-mode"]
        self.assertNotEqual(differences(single, self.reference_screen(typed[:-1])), [])

        saved = drive / "WALK.QXD"
        check = qxdtool("check", str(saved))
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        dump = qxdtool("dump", str(saved)).stdout
        self.assertIn("walked in dosbox", dump)
        self.assertIn("revision 1", dump.lower())
        data = saved.read_bytes()
        walk_records = 9
        self.assertEqual(len(data), 256 + 8 * (walk_records + 2 + 1))
        self.assertEqual(data[16:256], self.original[16:256], "the rest of the header is carried through")
        self.assertEqual(data[256:256 + 8 * walk_records], self.original[256:256 + 8 * walk_records],
                         "the records are kept byte for byte")
        self.assertEqual(data[256 + 8 * walk_records:256 + 8 * (walk_records + 2):8], b"KK")
        self.assertEqual(data[-8:], b"Z" + bytes(7))
        self.assertEqual((drive / "TAIL.QXD").read_bytes(), (self.scripts / "TAIL.QXD").read_bytes())

    def test_the_mono_word_gives_the_mono_screen(self):
        steps = [
            ("main-bar", []),
            ("single-mode", keys("f", "o") + letters("walk") + keys("Return", "Escape", "d", "e", "Down")),
            (None, keys("Escape", "Escape", "x", "y")),
        ]
        _, shots = self.run_session("M", steps)
        for name, (screen, typed) in shots.items():
            with self.subTest(snapshot=name):
                self.assert_same_screen(name, screen, self.reference_screen(typed, "M"))
        # The comparison above would pass as well if both sides ignored the
        # word: the mono screen must be one the colour editor does not draw.
        screen, typed = shots["single-mode"]
        self.assertNotEqual(differences(screen, self.reference_screen(typed)), [],
                            "the mono word leaves the screen as in colour")
        self.assertEqual((self.scripts / "WALK.QXD").read_bytes(), self.original)


if __name__ == "__main__":
    unittest.main()
