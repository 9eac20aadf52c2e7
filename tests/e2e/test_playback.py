"""Playback with VELLIMAR NAME in DOSBox, headless: keys into the shell and
TARGET.EXE, the log of screen and palette comparisons, refused and missing
files, batch lists, timing by TARGET's tick log, comparisons during a line
read, and the removal of the resident copy."""

import unittest

import dosbox
from dos_output import free_memory, key_log, line_log, wait_for_unload
from playback_scripts import PALETTE_AFTER_F2, START_PALETTE, build, target_screen

def log_lines(drive, name):
    return (drive / name).read_bytes().decode("ascii").split("\r\n")


def drive_with(*programs):
    names = ("VELLIMAR.EXE", "TARGET.EXE", "KTEST.EXE") + programs
    return dosbox.scratch_drive(*[dosbox.dos_program(p) for p in names])


class PlaybackIntoShellAndTarget(unittest.TestCase):
    shim = None

    def test_keys_reach_the_shell_and_target_in_order(self):
        drive = drive_with()
        build(drive, "SHELL", "\n".join([
            'type "ECHO one>SHELL.TXT" 2', "key Enter 2",
            'type "TARGET B KEYS.LOG" 2', "key Enter 2",
            'type "xY!" 3', "key F1 3", "key GreyUp 3", "key Esc 3",
            'type "ECHO two>>SHELL.TXT" 3', "key Enter 2", 'type "EXIT" 2', "key Enter 2", "end"]) + "\n")
        dosbox.run(["VELLIMAR SHELL", "COMMAND"], drive, timeout=60, shim=self.shim)
        self.assertEqual((drive / "SHELL.TXT").read_text().split(), ["one", "two"])
        # INT 16h 00h gives the grey arrow's E0 character as 00.
        self.assertEqual([k for k, _ in key_log(drive / "KEYS.LOG")], [0x2D78, 0x1559, 0x0221, 0x3B00, 0x4800, 0x011B])


class ComparisonLog(unittest.TestCase):
    shim = None

    def play(self, name, script_text, commands_after=()):
        drive = drive_with()
        build(drive, name, script_text)
        dosbox.run([f"VELLIMAR {name}", "TARGET B KEYS.LOG", *wait_for_unload(), *commands_after], drive, timeout=60,
                   shim=self.shim)
        return drive

    def test_passed_failed_blocked_out_and_cursor_lines(self):
        wrong = "  text 2 | F2 palette  F3 cursor  F4 columns  Esc EXIT\n"
        blocked = wrong + "  mask 2 |" + "#" * 40 + "...." + "\n"
        script_text = ("key a 5\nkey b 5\n"
                + target_screen(last_key="3062", echo="ab")
                + target_screen(last_key="3062", echo="ab", extra=wrong)
                + target_screen(last_key="3062", echo="ab", extra=blocked)
                + "key F3 5\n"
                # F3 moved the cursor one row down; the record keeps the old row.
                + target_screen(last_key="3D00", echo="ab.", cursor=(3, 6))
                + "key Esc 5\nend\n")
        drive = self.play("CMP", script_text)
        self.assertEqual(log_lines(drive, "CMP.LOG"), [
            "\tComparison of screen #1 - Passed",
            "\tComparison of screen #2 - Failed",
            "\tComparison of screen #3 - Passed",
            "\tComparison of screen #4 - Passed",
            "\t\tCursor location incorrect",
            ""])

    def test_palettes_compare_and_a_missing_screen_file_is_named(self):
        drive = drive_with()
        build(drive, "PAL", f"key a 5\npalette 5 {START_PALETTE}\nkey F2 5\npalette 5 {START_PALETTE}\n"
                            f"palette 5 {PALETTE_AFTER_F2}\nkey Esc 5\nend\n")
        build(drive, "MISS", "key a 5\n" + target_screen(last_key="1E61", echo="a")
              + f"palette 5 {START_PALETTE}\nkey Esc 5\nend\n")
        (drive / "MISS.scn").unlink()
        dosbox.run(["VELLIMAR PAL", "TARGET B KEYS.LOG"] + wait_for_unload() + ["VELLIMAR MISS", "TARGET B"]
                   + wait_for_unload(), drive, timeout=60, shim=self.shim)
        self.assertEqual(log_lines(drive, "PAL.LOG"), [
            "\tComparison of palette #1 - Passed",
            "\tComparison of palette #2 - Failed",
            "\tComparison of palette #3 - Passed",
            ""])
        self.assertEqual(log_lines(drive, "MISS.LOG"), ["Error opening C:\\MISS.scn", "Error opening C:\\MISS.scn", ""])

    def test_a_refused_revision_logs_only_its_line_and_feeds_no_key(self):
        drive = drive_with()
        build(drive, "OLD", "revision 2\nkey a 5\nkey Esc 5\nend\n")
        (drive / "OLD.LOG").write_text("an earlier run\r\n")
        # TARGET gets its Esc from a file, so that it ends without the script.
        (drive / "ESC.TXT").write_bytes(b"EXIT\r\n")
        dosbox.run(["VELLIMAR old"] + wait_for_unload() + ["TARGET L KEYS.LOG <ESC.TXT"], drive, timeout=60,
                   shim=self.shim)
        self.assertEqual(log_lines(drive, "OLD.LOG"), ["File OLD.QXD is not compatible with this revision", ""])
        self.assertEqual(key_log(drive / "KEYS.LOG"), [])

    def test_comparisons_during_a_line_read_leave_the_line_alone_and_go_on(self):
        drive = drive_with()
        # DOS echoes the typed characters on row 6; that row is not compared.
        script_text = ('type "hel" 5\n'
                + target_screen(mode="L", echo="", cursor=(3, 6), extra="  mask 6 |" + "." * 80)
                + f"palette 5 {START_PALETTE}\n"
                + 'type "lo" 5\nkey Enter 5\ntype "EXIT" 5\nkey Enter 5\nend\n')
        build(drive, "LINE", script_text)
        dosbox.run(["VELLIMAR LINE", "TARGET L LINES.LOG"] + wait_for_unload(), drive, timeout=60, shim=self.shim)
        lines = line_log(drive / "LINES.LOG")
        self.assertEqual(lines, ["hello", "EXIT"])
        self.assertEqual(log_lines(drive, "LINE.LOG"), [
            "\tComparison of screen #1 - Passed",
            "\tComparison of palette #1 - Passed",
            ""])


class BatchPlayback(unittest.TestCase):
    def test_a_batch_list_gives_exactly_its_lines_in_a_log_named_after_it(self):
        drive = drive_with()
        build(drive, "A", "key a 5\n" + target_screen(last_key="1E61", echo="a") + "key Esc 5\nend\n")
        build(drive, "B", "key b 5\n" + target_screen(last_key="3062", echo="b", extra="  text 9 |no such text\n")
              + "key Esc 5\nend\n")
        build(drive, "C", "key c 5\nkey Esc 5\nend\n")
        build(drive, "OLD", "revision 2\nkey z 5\nend\n")
        (drive / "SUITE.QXB").write_bytes(b"A.QXD\r\nNOPE.QXD\r\n\r\nOLD.QXD\r\nB.QXD\r\nC.QXD")
        dosbox.run(["VELLIMAR suite.qxb", "TARGET B KEYS.LOG", "TARGET B KEYS.LOG", "TARGET B KEYS.LOG"]
                   + wait_for_unload(), drive, timeout=60)
        self.assertEqual((drive / "SUITE.LOG").read_bytes().decode("ascii"),
                         "\r\nStarting playback of A.QXD.\r\n"
                         "\tComparison of screen #1 - Passed\r\n"
                         "Can't open NOPE.QXD"
                         "\r\nStarting playback of OLD.QXD.\r\n"
                         "File OLD.QXD is not compatible with this revision\r\n"
                         "Can't open OLD.QXD"
                         "\r\nStarting playback of B.QXD.\r\n"
                         "\tComparison of screen #1 - Failed\r\n"
                         "\r\nStarting playback of C.QXD.\r\n"
                         "\r\nTesting completed: SUITE.QXB.\r\n")
        self.assertEqual([k for k, _ in key_log(drive / "KEYS.LOG")],
                         [0x1E61, 0x011B, 0x3062, 0x011B, 0x2E63, 0x011B])
        self.assertFalse((drive / "A.LOG").exists())


class Timing(unittest.TestCase):
    def test_same_speed_keys_come_after_their_delays_and_batches_pause_36_ticks(self):
        drive = drive_with()
        delays = [5, 9, 17, 40, 5, 64, 6]
        build(drive, "T1", "key a 5\n" + "".join(f"key b {d}\n" for d in delays) + "end 0\n")
        build(drive, "T2", "key c 5\nkey Esc 12\nend\n")
        (drive / "TIMING.QXB").write_bytes(b"T1.QXD\r\nT2.QXD\r\n")
        dosbox.run(["VELLIMAR TIMING.QXB", "TARGET B KEYS.LOG"], drive, timeout=90)
        ticks = [t for _, t in key_log(drive / "KEYS.LOG")]
        self.assertEqual(len(ticks), len(delays) + 3)
        for i, delay in enumerate(delays + [36, 12]):
            waited = ticks[i + 1] - ticks[i]
            self.assertGreaterEqual(waited, delay, f"key {i + 1}")
            # The end record and the pause are two activations: one more tick.
            self.assertLessEqual(waited, delay + (2 if delay == 36 else 1), f"key {i + 1}")


    def test_each_speed_scales_the_delays_as_its_table_says(self):
        # PLAYTEST chooses the speed as the menus will.
        delays = [8, 20, 3]
        scaled = {"0": [3, 3, 3], "1": [2, 5, 1], "2": [4, 10, 1], "3": [8, 20, 3], "4": [16, 40, 6],
                  "5": [36, 36, 36]}
        for speed, expected in scaled.items():
            with self.subTest(speed=speed):
                drive = drive_with("PLAYTEST.EXE")
                build(drive, "S", "key a 5\n" + "".join(f"key b {d}\n" for d in delays[:-1])
                      + f"key Esc {delays[-1]}\nend\n")
                dosbox.run([f"PLAYTEST P{speed} S", "TARGET B KEYS.LOG"] + wait_for_unload(), drive, timeout=60)
                ticks = [t for _, t in key_log(drive / "KEYS.LOG")]
                waited = [b - a for a, b in zip(ticks, ticks[1:])]
                for got, want in zip(waited, expected):
                    self.assertTrue(want <= got <= want + 1, f"waited {waited}, scaled delays {expected}")
                self.assertEqual(len(waited), len(expected))


class Unloading(unittest.TestCase):
    shim = None

    def test_after_the_last_script_the_vectors_and_free_memory_are_as_before(self):
        drive = drive_with("INSPECT.EXE")
        build(drive, "U", "key a 5\nkey Esc 5\nend\n")
        dosbox.run(["INSPECT IVT IVT0.TXT MCB MCB0.TXT", "VELLIMAR U", "INSPECT IVT IVTR.TXT",
                    "TARGET B KEYS.LOG"] + wait_for_unload() + ["INSPECT IVT IVT1.TXT MCB MCB1.TXT"],
                   drive, timeout=60, shim=self.shim)
        self.assertNotEqual((drive / "IVT0.TXT").read_text(), (drive / "IVTR.TXT").read_text(),
                            "the resident copy had hooked vectors")
        self.assertEqual((drive / "IVT0.TXT").read_text(), (drive / "IVT1.TXT").read_text())
        self.assertEqual(free_memory(drive / "MCB0.TXT"), free_memory(drive / "MCB1.TXT"))


if __name__ == "__main__":
    unittest.main()
