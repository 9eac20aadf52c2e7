"""VELLIMAR started with no word in DOSBox under Xvfb, playback chosen
through the menus: each speed, attribute checking off and on again at the
next start, and the resident size of a menu-started playback against the
link's figure. Screenshots go to $VELLIMAR_ARTIFACTS."""

import os
import pathlib
import re
import subprocess
import unittest

from dos_output import resident_block_paragraphs, wait_for_unload
from menu_session import MenuSession, drive_with, log_text, play_named, waits
from playback_scripts import build, target_screen

CHECK = pathlib.Path(__file__).resolve().parents[2] / "platform" / "dos" / "check_resident.py"
DOS_BUILD = pathlib.Path(os.environ.get("VELLIMAR_DOS_BUILD", pathlib.Path(__file__).resolve().parents[2] / "build"
                                        / "dos-build"))

# Speed letter in the speed menu -> the delays 8, 20 and 3 as that speed plays them.
SPEEDS = {"m": [3, 3, 3], "f": [2, 5, 1], "t": [4, 10, 1], "s": [8, 20, 3], "h": [16, 40, 6], "l": [36, 36, 36]}
SPEED_SCRIPT = "key a 5\nkey b 8\nkey b 20\nkey Esc 3\nend\n"


class PlaybackFromTheMenus(unittest.TestCase):
    """Each speed, attribute checking off and on again after a new start, and
    the resident size of a playback the menus started."""

    @classmethod
    def setUpClass(cls):
        cls.drive = drive = drive_with("INSPECT.EXE")
        build(drive, "S", SPEED_SCRIPT)
        # TARGET's screen with its title row in another attribute: equal in characters only.
        build(drive, "ATTR", "key a 5\n" + target_screen(last_key="1E61", echo="a").replace(
            "  attr 0 |" + "t" * 80, "  attr 0 |" + "u" * 80).replace("legend t=70", "legend t=70 u=4F")
              + "key Esc 5\nend\n")
        commands = []
        for letter in SPEEDS:
            commands += ["VELLIMAR"]
            if letter == "m":
                commands += ["INSPECT MCB MCB.TXT"]
            commands += [f"TARGET B K{letter.upper()}.LOG", *wait_for_unload()]
        commands += ["VELLIMAR", "TARGET B KOFF.LOG", *wait_for_unload(), "REN ATTR.LOG OFF.LOG",
                     "VELLIMAR", "TARGET B KON.LOG", *wait_for_unload(), "ECHO done >DONE.TXT"]
        with MenuSession(drive, commands, timeout=280) as session:
            for letter in SPEEDS:
                session.wait_for_menus()
                session.keys("p", "s")
                speed_menu = session.wait_for_screen(lambda s: "Maximum Speed" in s.row(6), "the speed menu")
                if letter == "m":
                    cls.speed_menu = speed_menu
                    session.screenshot("menus-speed.png")
                session.keys(letter)
                play_named(session, ["d"], "S")
                session.wait_for_file(f"K{letter.upper()}.LOG", lambda t: b"K 011B" in t, f"playback at speed {letter}")
            session.wait_for_menus()
            session.keys("p", "a", "d")
            play_named(session, ["d"], "ATTR")
            session.wait_for_file("KOFF.LOG", lambda t: b"K 011B" in t)
            play_named(session, ["p", "d"], "ATTR")
            session.wait_for_file("DONE.TXT")

    def test_each_speed_chosen_in_the_menu_scales_the_delays(self):
        for letter, expected in SPEEDS.items():
            with self.subTest(speed=letter):
                got = waits(self.drive, f"K{letter.upper()}.LOG")
                self.assertEqual(len(got), 3, got)
                for g, w in zip(got, expected):
                    self.assertTrue(w <= g <= w + 1, f"waited {got}, scaled delays {expected}")

    def test_the_speed_menu_checks_same_at_start(self):
        self.assertEqual(chr(self.speed_menu.char(21, 9)), "\xfb")
        self.assertEqual(self.speed_menu.attribute(21, 9), 0x1F)
        self.assertTrue(self.speed_menu.lit(20, 6))

    def test_attribute_checking_off_compares_characters_only_and_is_on_again_at_the_next_start(self):
        self.assertEqual(log_text(self.drive, "OFF.LOG"), "\tComparison of screen #1 - Passed\r\n")
        self.assertEqual(log_text(self.drive, "ATTR.LOG"), "\tComparison of screen #1 - Failed\r\n")

    def test_the_resident_size_after_a_menu_started_playback_is_the_links_figure(self):
        line = subprocess.run(["/usr/bin/python3", str(CHECK), str(DOS_BUILD / "vellimar" / "vellimar.elf")],
                              capture_output=True, text=True, check=True).stdout
        total = int(re.search(r"^resident, plain playback: .*total (\d+) bytes", line, re.MULTILINE).group(1))
        # The speed script has no screen record: no capture room stays.
        measured = resident_block_paragraphs(self.drive / "MCB.TXT", "VELLIMAR") * 16
        print(f"\nmenu-started playback of a script without screens: {measured} bytes resident, the link's plain "
              f"figure {total}")
        self.assertEqual(measured, total)


if __name__ == "__main__":
    unittest.main()
