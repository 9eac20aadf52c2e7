"""VELLIMAR's menus in DOSBox under Xvfb: Set Hotkey and hotkey.dat read
back, a batch list made in the batch list editor and played, the script
editor's stand-in run with one blank and the menus painted again, no editor,
Exit; the screen read cell for cell by SNAPSHOT.EXE."""

import unittest

import dosbox
from dos_output import key_log, wait_for_unload
from menu_session import MenuSession, drive_with, log_text, play_named
from playback_scripts import build


class BatchListsHotKeyEditorAndExit(unittest.TestCase):
    """A batch list made in the batch list editor and played from Batch File
    Playback; Set Hotkey and hotkey.dat read back; the editor's stand-in run
    with one blank and the menus back, then with no editor there; Exit."""

    @classmethod
    def setUpClass(cls):
        cls.drive = drive = drive_with()
        build(drive, "A", "key a 5\nkey Esc 5\nend\n")
        build(drive, "B", "key b 5\nkey Esc 5\nend\n")
        (drive / "QXDEDIT.EXE").write_bytes(dosbox.dos_program("EDSTUB.EXE").read_bytes())
        # One TARGET for each script of the batch: each ends at its script's Esc.
        commands = ["VELLIMAR", "TARGET B KEYS.LOG", "TARGET B KEYS.LOG", *wait_for_unload(), "DEL QXDEDIT.EXE",
                    "VELLIMAR",
                    "ECHO exit >EXIT.TXT", *dosbox.exit_code_probe("RC.TXT")]
        cls.shots = {}
        with MenuSession(drive, commands, timeout=280) as session:
            session.wait_for_menus()
            # The hot key: Alt+Q.
            session.keys("r", "h")
            cls.shots["hot key"] = session.wait_for_screen(lambda s: "Current Hotkey" in s.row(9), "the hot key box")
            session.screenshot("menus-hotkey.png")
            session.keys("alt+q")
            session.wait_for_file("HOTKEY.DAT")
            cls.shots["after hot key"] = session.wait_for_screen(lambda s: s.char(40, 10) == 0x20, "the box gone")
            session.keys("Escape")
            # A new batch list SUITE.QXB: A into line 0, B into line 1, F10.
            session.keys("e", "b")
            session.wait_for_screen(lambda s: "File Name" in s.row(7), "the pick dialog")
            session.keys("F3")
            session.type("SUITE")
            session.keys("Return", "Return")
            cls.shots["editor"] = session.wait_for_screen(lambda s: "Chosen Files" in s.row(6), "the batch editor")
            session.screenshot("menus-batch-editor.png")
            session.keys("Return", "Tab", "Down", "Tab", "Down", "Return", "F10")
            session.wait_for_file("SUITE.QXB")
            # The script editor's stand-in; back in the Editors menu.
            session.wait_for_screen(lambda s: s.lit(51, 3), "the Editors menu back")
            session.keys("Up", "d")
            session.wait_for_file("EDITOR.LOG")
            cls.shots["after editor"] = session.wait_for_screen(
                lambda s: s.char(0, 12) == 0x20 and s.lit(51, 2), "the menus repainted")
            session.keys("Escape")
            # The list just made, played.
            play_named(session, ["p", "b"], "SUITE")
            session.wait_for_file("KEYS.LOG", lambda t: t.count(b"K 011B") == 2, "the batch to play")
            # No editor in the directory now: the menus stay; then Exit.
            session.wait_for_menus()
            session.keys("e", "d")
            cls.shots["no editor"] = session.wait_for_screen(lambda s: s.lit(51, 2), "the Editors menu again")
            session.keys("Escape", "x")
            cls.shots["exit"] = session.wait_for_screen(lambda s: "exit to DOS" in s.row(11), "the exit question")
            session.screenshot("menus-exit.png")
            session.keys("y")
            session.wait_for_file("RC.TXT", lambda t: t.strip() != b"")
            session.box.wait_for_exit()

    def test_the_hot_key_dialog_writes_the_key_and_reads_it_back(self):
        self.assertEqual((self.drive / "HOTKEY.DAT").read_bytes(), b"A-Q")
        box = self.shots["hot key"]
        self.assertEqual(box.row(9, 7, 20), "\xba   Current Hotkey =")
        self.assertEqual(box.row(9, 28, 25), "<Left Ctrl><Left Shift>-T")
        self.assertEqual(box.attribute(28, 9), 0x1E)
        self.assertTrue(box.lit(5, 2))

    def test_a_batch_list_made_in_the_editor_is_byte_exact_and_plays(self):
        self.assertEqual((self.drive / "SUITE.QXB").read_bytes(), b"C:\\A.QXD\r\nC:\\B.QXD\r\n")
        self.assertEqual([k for k, _ in key_log(self.drive / "KEYS.LOG")], [0x1E61, 0x011B, 0x3062, 0x011B])
        self.assertIn("Testing completed: SUITE.qxb.", log_text(self.drive, "SUITE.LOG"))
        editor = self.shots["editor"]
        self.assertEqual(editor.row(8, 11, 12), "A.QXD       ")
        self.assertEqual(editor.attribute(11, 8), 0x71)

    def test_the_editor_gets_one_blank_and_the_menus_are_painted_again(self):
        self.assertEqual((self.drive / "EDITOR.LOG").read_text().splitlines(), ["TAIL 01 [ ] END 0D"])
        after = self.shots["after editor"]
        # The stand-in's mark is gone, the Editors menu open on Data File Editor, the cursor hidden.
        self.assertEqual(after.row(12, 0, 12), " " * 12)
        self.assertEqual(after.row(2, 50, 20), "\xba Data File Editor  ")
        self.assertEqual(after.cursor_shape, 0x2020)

    def test_without_the_editor_the_menus_stay_and_exit_ends_with_code_0(self):
        self.assertEqual(len((self.drive / "EDITOR.LOG").read_text().splitlines()), 1)
        self.assertEqual(self.shots["no editor"].row(2, 50, 20), "\xba Data File Editor  ")
        exit_box = self.shots["exit"]
        self.assertEqual(exit_box.row(11, 12, 49), "\xba Do you really want to exit to DOS (Y or N)? Y \xba")
        self.assertEqual(exit_box.cursor, (58, 11))
        self.assertEqual(dosbox.read_exit_code(self.drive, "RC.TXT"), 0)
        self.assertTrue((self.drive / "EXIT.TXT").exists())


if __name__ == "__main__":
    unittest.main()
