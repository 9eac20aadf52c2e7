"""VELLIMAR started with no word in DOSBox, every operation chosen through
the menus under Xvfb: playback at each speed and with attribute checking
off, batch playback, both debug modes, the hot key, a batch list made in the
editor and played, the script editor's stand-in, Exit; the screen read cell
for cell by SNAPSHOT.EXE; the resident size after a menu-started playback
against the link's figure. Screenshots go to $VELLIMAR_ARTIFACTS."""

import os
import pathlib
import re
import subprocess
import time
import unittest

import dosbox
from dos_output import key_log, resident_block_paragraphs, wait_for_unload
from menu_session import MenuSession
from playback_scripts import build, target_screen

CHECK = pathlib.Path(__file__).resolve().parents[2] / "platform" / "dos" / "check_resident.py"
DOS_BUILD = pathlib.Path(os.environ.get("VELLIMAR_DOS_BUILD", pathlib.Path(__file__).resolve().parents[2] / "build"
                                        / "dos-build"))

# Speed letter in the speed menu -> the delays 8, 20 and 3 as that speed plays them.
SPEEDS = {"m": [3, 3, 3], "f": [2, 5, 1], "t": [4, 10, 1], "s": [8, 20, 3], "h": [16, 40, 6], "l": [36, 36, 36]}
SPEED_SCRIPT = "key a 5\nkey b 8\nkey b 20\nkey Esc 3\nend\n"


def drive_with(*extra):
    names = ("VELLIMAR.EXE", "SNAPSHOT.EXE", "TARGET.EXE", "KTEST.EXE") + extra
    return dosbox.scratch_drive(*[dosbox.dos_program(p) for p in names])


def play_named(session, menu_keys, name):
    """Opens a file dialog with `menu_keys`, types `name` into its name box and chooses BEGIN."""
    session.wait_for_menus()
    session.keys(*menu_keys)
    # The dialog is up once its name box is drawn.
    session.wait_for_screen(lambda s: "File Name" in s.row(7), "the pick dialog")
    session.keys("F3")
    session.type(name)
    session.keys("Return")
    session.wait_for_screen(lambda s: s.lit(35, 12), "BEGIN lit")
    session.keys("Return")


def waits(drive, log):
    ticks = [t for _, t in key_log(drive / log)]
    return [b - a for a, b in zip(ticks, ticks[1:])]


def log_text(drive, name):
    return (drive / name).read_bytes().decode("ascii")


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
        total = int(re.search(r"^resident core: .*total (\d+) bytes", line, re.MULTILINE).group(1))
        measured = resident_block_paragraphs(self.drive / "MCB.TXT", "VELLIMAR") * 16
        print(f"\nmenu-started playback: {measured} bytes resident, the link's core figure {total}")
        self.assertEqual(measured, total)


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
            for _ in range(3):
                cls.windows.append(session.wait_for_screen(lambda s: "Hit any key" in s.row(11), "a step window"))
                session.keys("space")
                session.wait_for_screen(lambda s: "Hit any key" not in s.row(11), "the window to close")
            session.screenshot("menus-single-step.png")
            play_named(session, ["d", "r"], "RUE")
            session.wait_for_file("KR.LOG", lambda t: b"K 1E61" in t, "RUE's first key")
            time.sleep(3)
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
