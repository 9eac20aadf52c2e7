"""What DOSBox's BIOS does differently from a plain PC, met by QXDEDIT.EXE
under xdotool: its teletype scrolls the screen for a bell while the cursor
is parked on row 25, it toggles Insert when the Ins key is let go, and it
gives keypad Enter as E00Dh on the enhanced keyboard. A beep leaves the
screen as the simulated PC shows it, the record typed after an Ins holds
Insert off, and keypad Enter is Enter. Screen copies are compared cell for
cell with the editor on the simulated PC; the saved script is read back."""

import pathlib
import shutil
import tempfile
import unittest

from editor_session import ScreenComparison, build_script, keys, letters, reference_screen, run_session

SOURCE = 'description five keys\ntype "abcde"\nend\n'


class EditorOnDosboxKeys(ScreenComparison, unittest.TestCase):
    def setUp(self):
        self.scripts = pathlib.Path(tempfile.mkdtemp(prefix="qxdedit-keys-"))
        self.addCleanup(shutil.rmtree, self.scripts, True)
        build_script(self.scripts, "FIVE", SOURCE)
        self.original = (self.scripts / "FIVE.QXD").read_bytes()

    def test_a_beep_ins_and_keypad_enter_in_dosbox(self):
        files = [self.scripts / "FIVE.QXD"]
        steps = [
            # Open with keypad Enter, then Open again: "Close First" and a beep.
            ("close-first", keys("f", "o") + letters("five") + keys("KP_Enter", "o")),
            ("after-beep", keys("space")),
            # Ins on line 3, then x typed over the blank it opened.
            ("inserted", keys("Escape", "d", "e", "Down", "Down", "Insert", "x")),
            (None, keys("Escape", "Escape", "f", "c", "KP_Enter")),
            ("closed", []),
            (None, keys("Escape", "x", "y")),
        ]
        drive, _, shots = run_session(files, "", steps, "dosbox-keys")
        for name, (screen, typed) in shots.items():
            with self.subTest(snapshot=name):
                self.assert_same_screen(name, screen, reference_screen(files, typed))
        with self.subTest("the beep"):
            close_first = shots["close-first"][0]
            self.assertEqual(close_first.row(0, 0, 31), "Data  File  Special  Help  Exit", "the beep moved the screen")
            self.assertIn("File: five.qxd is Opened! Close First", close_first.row(5))
            self.assertEqual(close_first.cursor[1], 25, "the cursor is parked again")

        with self.subTest("the record after Ins, saved with keypad Enter"):
            data = (drive / "FIVE.QXD").read_bytes()
            old = [self.original[i:i + 8] for i in range(256, len(self.original), 8)]
            new = [data[i:i + 8] for i in range(256, len(data), 8)]
            self.assertEqual(data[:256], self.original[:256])
            self.assertEqual(new[:2] + new[3:], old, "the Ins opened line 3 and the rest moved down")
            self.assertEqual((new[2][:1], new[2][3:]), (b"K", bytes([ord("x"), 0x2D, 0, 5, 0])))
            self.assertEqual(new[2][1] & 0x80, 0, f"the record after Ins holds Insert on: flags {new[2][1]:02X}")

if __name__ == "__main__":
    unittest.main()
