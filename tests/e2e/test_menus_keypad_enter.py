"""The keypad's Enter in DOSBox under Xvfb: the enhanced keyboard service
gives it as E00Dh, and VELLIMAR takes it as Enter in the menus, the dialogs
and their fields. A hand-written batch list is edited with it and its bytes
read back, then a script is played from the Playback menu with it. TARGET
shows what each service gives for the key: E00Dh from 10h, 1C0Dh from 00h
(which the script editor reads with)."""

import unittest

from dos_output import key_log, wait_for_unload
from menu_session import MenuSession, drive_with
from playback_scripts import build

LONG_LINE = b"C:\\AVERYLONGDIRECTORY\\SUBDIRECTORYNAME\\SCRIPT01.QXD"


class KeypadEnter(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.drive = drive = drive_with()
        build(drive, "A", "key a 5\nkey Esc 5\nend\n")
        # A list written by hand: a line longer than the editor shows, one
        # behind blanks.
        (drive / "HAND.QXB").write_bytes(LONG_LINE + b"\r\n   B.QXD\r\n")
        cls.shots = {}
        with MenuSession(drive, ["VELLIMAR", "TARGET B KEYS.LOG", *wait_for_unload(), "TARGET P OLD.LOG",
                                 "TARGET E NEW.LOG"]) as session:
            session.wait_for_menus()
            # Batch File Editor: the name typed, then keypad Enter in the
            # field and on BEGIN.
            session.keys("e", "b")
            session.wait_for_screen(lambda s: "File Name" in s.row(7), "the pick dialog")
            session.keys("F3")
            session.type("HAND")
            session.keys("KP_Enter")
            cls.shots["begin"] = session.wait_for_screen(lambda s: s.lit(35, 12), "BEGIN lit")
            session.keys("KP_Enter")
            cls.shots["editor"] = session.wait_for_screen(lambda s: "Chosen Files" in s.row(6), "the batch editor")
            # To the empty third line, back to the pick box, A into it, F10.
            session.keys("Tab", "Down", "Down", "Tab", "KP_Enter")
            cls.shots["picked"] = session.wait_for_screen(lambda s: s.row(10, 32, 10) == " C:\\A.QXD ", "A in line 3")
            session.keys("F10")
            session.wait_for_screen(lambda s: s.lit(51, 3), "the Editors menu back")
            session.keys("Escape")
            # Playback: the menu's first item, the first pick, BEGIN.
            session.wait_for_menus()
            session.keys("p", "KP_Enter")
            session.wait_for_screen(lambda s: "File Name" in s.row(7) and s.attribute(11, 8) == 0x71, "the pick dialog")
            session.keys("KP_Enter")
            session.wait_for_screen(lambda s: s.lit(35, 12), "BEGIN lit")
            session.keys("KP_Enter")
            session.wait_for_file("KEYS.LOG", lambda t: b"K 011B" in t, "the script to play")
            for mode, log in (("P", "OLD.LOG"), ("E", "NEW.LOG")):
                session.wait_for_screen(lambda s: s.row(0, 1, 13) == f"TARGET mode {mode}", f"TARGET {mode}")
                session.keys("KP_Enter", "Escape")
                session.wait_for_file(log, lambda t: b"K 011B" in t, f"TARGET {mode} to end")
            session.box.wait_for_exit()

    def test_keypad_enter_ends_a_field_and_chooses_a_button(self):
        self.assertEqual(self.shots["begin"].row(8, 40, 8), "HAND    ")
        self.assertEqual(self.shots["editor"].row(8, 32, 40), " " + LONG_LINE[:39].decode())

    def test_the_list_edited_with_it_keeps_its_lines_whole(self):
        self.assertEqual((self.drive / "HAND.QXB").read_bytes(), LONG_LINE + b"\r\nB.QXD\r\nC:\\A.QXD\r\n")

    def test_the_script_chosen_with_it_plays(self):
        self.assertEqual([k for k, _ in key_log(self.drive / "KEYS.LOG")], [0x1E61, 0x011B])

    def test_the_enhanced_service_gives_it_as_e00d_and_the_old_one_as_enter(self):
        self.assertEqual([k for k, _ in key_log(self.drive / "NEW.LOG")], [0xE00D, 0x011B])
        self.assertEqual([k for k, _ in key_log(self.drive / "OLD.LOG")], [0x1C0D, 0x011B])


if __name__ == "__main__":
    unittest.main()
