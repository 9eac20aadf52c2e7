"""Playback under DOSSHIM: the tests of test_playback.py again in each shim
mode, and what other DOSes do inside a program's reads: DOS calls nested in
interrupts, INT 28h while a line is read, Ctrl-C ending the reader."""

import unittest

import dosbox
import test_playback
from dos_output import free_memory, line_log, shim_report, wait_for_unload
from playback_scripts import START_PALETTE, build, target_screen
from test_playback import drive_with, log_lines

PlaybackIntoShellAndTargetUnderIndosStack, PlaybackIntoShellAndTargetUnderAll = dosbox.shim_variants(
    test_playback.PlaybackIntoShellAndTarget)
ComparisonLogUnderIndosStack, ComparisonLogUnderAll = dosbox.shim_variants(test_playback.ComparisonLog)
UnloadingUnderIndosStack, UnloadingUnderAll = dosbox.shim_variants(test_playback.Unloading)


class ReadsUnderTheShim(unittest.TestCase):
    def test_lines_with_screens_between_them_arrive_whole_and_the_copy_unloads(self):
        # TARGET is in a read all the time: on DOSBox alone one screen and one
        # palette comparison can wait there for their log lines.
        script_text = ('type "one" 5\nkey Enter 5\n'
                + target_screen(mode="L", echo="one", cursor=(0, 7))
                + f'type "two" 5\nkey Enter 5\npalette 5 {START_PALETTE}\n'
                + 'type "EXIT" 5\nkey Enter 5\nend\n')
        for shim in (None, *dosbox.SHIM_MODES):
            with self.subTest(shim=shim):
                drive = drive_with("INSPECT.EXE")
                build(drive, "LINES", script_text)
                dosbox.run(["INSPECT IVT IVT0.TXT MCB MCB0.TXT", "VELLIMAR LINES", "TARGET L TL.LOG"]
                           + wait_for_unload() + ["INSPECT IVT IVT1.TXT MCB MCB1.TXT"], drive, timeout=60, shim=shim)
                self.assertEqual(line_log(drive / "TL.LOG"), ["one", "two", "EXIT"])
                self.assertEqual(log_lines(drive, "LINES.LOG"), [
                    "\tComparison of screen #1 - Passed",
                    "\tComparison of palette #1 - Passed",
                    ""])
                self.assertEqual((drive / "IVT1.TXT").read_text(), (drive / "IVT0.TXT").read_text())
                self.assertEqual(free_memory(drive / "MCB1.TXT"), free_memory(drive / "MCB0.TXT"))

    def test_a_reader_ended_by_ctrl_c_inside_its_read_leaves_the_copy_to_finish_and_unload(self):
        drive = drive_with("INSPECT.EXE")
        # After Ctrl-C nothing reads keys: the script only compares and ends.
        build(drive, "BRK", f'type "ab" 5\nkey Ctrl+C 5\npalette 10 {START_PALETTE}\nend\n')
        dosbox.run(["INSPECT IVT IVT0.TXT MCB MCB0.TXT", "VELLIMAR BRK", "TARGET L TL.LOG", "ECHO after>SHELL.TXT"]
                   + wait_for_unload() + ["INSPECT IVT IVT1.TXT MCB MCB1.TXT"], drive, timeout=60, shim="ALL")
        self.assertEqual(line_log(drive / "TL.LOG"), [])
        self.assertEqual((drive / "SHELL.TXT").read_text().split(), ["after"])
        self.assertEqual(log_lines(drive, "BRK.LOG"), ["\tComparison of palette #1 - Passed", ""])
        self.assertEqual((drive / "IVT1.TXT").read_text(), (drive / "IVT0.TXT").read_text())
        self.assertEqual(free_memory(drive / "MCB1.TXT"), free_memory(drive / "MCB0.TXT"))

    def test_a_critical_error_in_the_copys_file_work_fails_that_call_and_spares_the_program(self):
        # DOSBox's own INT 24h answers Abort, which would end TARGET; while a
        # task runs the kernel's stand-in fails the call instead.
        drive = drive_with("INSPECT.EXE")
        build(drive, "CRIT", 'type "one" 5\nkey Enter 5\n' + target_screen(mode="L", echo="one", cursor=(0, 7))
              + 'type "EXIT" 5\nkey Enter 5\nend\n')
        dosbox.run(["INSPECT IVT IVT0.TXT MCB MCB0.TXT", "VELLIMAR CRIT", "TARGET L TL.LOG", "ECHO after>SHELL.TXT"]
                   + wait_for_unload() + ["INSPECT IVT IVT1.TXT MCB MCB1.TXT", "DOSSHIM REPORT REPORT.TXT"],
                   drive, timeout=60, shim="INDOS STACK CRIT CRIT.LOG")
        self.assertEqual(line_log(drive / "TL.LOG"), ["one", "EXIT"])
        self.assertEqual((drive / "SHELL.TXT").read_text().split(), ["after"])
        self.assertGreaterEqual(shim_report(drive / "REPORT.TXT")["CRITICAL"], 1)
        self.assertEqual(log_lines(drive, "CRIT.LOG") if (drive / "CRIT.LOG").exists() else [], [])
        self.assertEqual((drive / "IVT1.TXT").read_text(), (drive / "IVT0.TXT").read_text())
        self.assertEqual(free_memory(drive / "MCB1.TXT"), free_memory(drive / "MCB0.TXT"))


if __name__ == "__main__":
    unittest.main()
