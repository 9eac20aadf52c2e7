"""The real QXDEDIT.EXE run from VELLIMAR's Editors menu in DOSBox under
Xvfb: a new script typed into it and saved, the editor left, the menus
painted again and Exit ending VELLIMAR with code 0."""

import subprocess
import unittest

import dosbox
from menu_session import MenuSession, drive_with
from test_recording import QXDTOOL

NAME = "MENUED"
TYPED = ["d", "i", "r", "Return"]
KEY_WORDS = [0x2064, 0x1769, 0x1372, 0x1C0D]
EDITOR_BAR = "Data  File  Special  Help  Exit"


class EditorFromTheMenus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.drive = drive = drive_with()
        (drive / "QXDEDIT.EXE").write_bytes(dosbox.dos_program("QXDEDIT.EXE").read_bytes())
        commands = ["VELLIMAR", "ECHO exit >EXIT.TXT", *dosbox.exit_code_probe("RC.TXT")]
        with MenuSession(drive, commands, timeout=200) as session:
            session.wait_for_menus()
            menus = session.box.steady_pixels("the menus")
            session.keys("e")
            dropped = session.box.steady_pixels("the Editor menu", unlike=menus)
            session.keys("d")
            # The editor waits inside INT 16h AH=00h, where no screen copy can be
            # taken: its screen is seen in the window, and what it saves shows that it ran.
            session.box.steady_pixels("the editor's screen", unlike=dropped)
            session.screenshot("menus-editor.png")
            # File > Open of a name that does not exist gives a new script; data entry; Close saves it.
            session.keys("f", "o", *NAME.lower(), "Return", "Escape", "d", "e", *TYPED)
            session.keys("Escape", "Escape", "f", "c", "Return", "Escape", "x", "y")
            session.wait_for_file(f"{NAME}.QXD", lambda t: t[-8:] == b"Z" + bytes(7), "the saved script")
            cls.back = session.wait_for_screen(lambda s: s.lit(51, 2) and s.row(0, 4, 6) == "Record",
                                               "the menus painted again")
            session.keys("Escape", "x", "y")
            session.wait_for_file("RC.TXT", lambda t: t.strip() != b"")
            session.box.wait_for_exit()

    def test_the_editor_ran_and_saved_the_script_typed_into_it(self):
        script = self.drive / f"{NAME}.QXD"
        check = subprocess.run([QXDTOOL, "check", str(script)], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        dump = subprocess.run([QXDTOOL, "dump", str(script)], capture_output=True, text=True, check=True).stdout
        self.assertIn("revision 1\n", dump)
        records = [line.split(None, 1)[1] for line in dump.splitlines() if line[:1] == " "]
        self.assertEqual([r[0] for r in records], ["K"] * len(KEY_WORDS) + ["Z"], dump)
        for record, word in zip(records, KEY_WORDS):
            self.assertIn(f"(0x{word:04X})", record)

    def test_the_menus_come_back_and_exit_ends_with_code_0(self):
        # The Editors menu open again on Data File Editor, the editor's bar gone.
        self.assertEqual(self.back.row(2, 50, 20), "\xba Data File Editor  ")
        self.assertNotIn(EDITOR_BAR, self.back.text())
        self.assertIn("F1 - Help", self.back.row(24))
        self.assertEqual(dosbox.read_exit_code(self.drive, "RC.TXT"), 0)
        self.assertTrue((self.drive / "EXIT.TXT").exists())


if __name__ == "__main__":
    unittest.main()
