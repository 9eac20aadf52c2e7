"""Both debug modes chosen through VELLIMAR's menus in DOSBox under Xvfb:
Single Step's window for each record, Run Until Error holding a miscompare
until Space; neither writes a log."""

import unittest

from dos_output import key_log, wait_for_unload
from menu_session import MenuSession, drive_with, play_named
from playback_scripts import build, target_screen

# Three seconds in BIOS ticks: far past the 5 ticks to RUE's next key.
HELD_TICKS = 55


class DebugModesFromTheMenus(unittest.TestCase):
    """Single Step shows each record's window until a key; Run Until Error
    holds a miscompared screen until Space. Neither writes a log."""

    @classmethod
    def setUpClass(cls):
        cls.drive = drive = drive_with()
        build(drive, "STEP", "key a 18\nkey Esc 18\nend 18\n")
        wrong = "  text 2 | F2 palette  F3 cursor  F4 columns  Esc EXIT\n"
        build(drive, "RUE", "key a 5\n" + target_screen(last_key="1E61", echo="a", extra=wrong) + "key Esc 5\nend\n")
        commands = ["VELLIMAR", "TARGET B KS.LOG", *wait_for_unload(), "VELLIMAR", "TARGET B KR.LOG",
                    *wait_for_unload(), "ECHO done >DONE.TXT"]
        cls.windows = []
        with MenuSession(drive, commands, timeout=200) as session:
            play_named(session, ["d", "s"], "STEP")
            shown = None
            for _ in range(3):
                # Each record's window names it: the next window is the one with another text.
                window = session.wait_for_screen(
                    lambda s: "Hit any key" in s.row(11) and s.row(10, 27, 24) != shown, "the next step window")
                shown = window.row(10, 27, 24)
                cls.windows.append(window)
                session.keys("space")
            session.screenshot("menus-single-step.png")
            play_named(session, ["d", "r"], "RUE")
            session.wait_for_file("KR.LOG", lambda t: b"K 1E61" in t, "RUE's first key")
            # Held for three seconds of emulated time, however slowly it runs.
            session.snapshots.ticks_later(session.snap(), HELD_TICKS, "three seconds of the held script")
            cls.held = (drive / "KR.LOG").read_bytes()
            session.keys("space")
            session.wait_for_file("KR.LOG", lambda t: b"K 011B" in t, "RUE's Esc after Space")
            session.wait_for_file("DONE.TXT")

    def test_single_step_shows_each_record_before_acting_on_it(self):
        texts = [w.row(10, 27, 24).rstrip() for w in self.windows]
        self.assertEqual(texts[0], "The key = a")
        self.assertTrue(texts[1].startswith("The key = "), texts)
        self.assertEqual(texts[2], "End of file")
        self.assertEqual([k for k, _ in key_log(self.drive / "KS.LOG")], [0x1E61, 0x011B])
        self.assertFalse((self.drive / "STEP.LOG").exists())

    def test_run_until_error_holds_the_miscompare_until_space(self):
        self.assertNotIn(b"K 011B", self.held)
        self.assertEqual([k for k, _ in key_log(self.drive / "KR.LOG")], [0x1E61, 0x011B])
        self.assertFalse((self.drive / "RUE.LOG").exists())


if __name__ == "__main__":
    unittest.main()
