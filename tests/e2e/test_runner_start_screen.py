"""A recording made through VELLIMAR's menus at DOSBox's own C:\\> prompt,
with no CLS typed, played by qxdtool run unchanged: the screen at the
prompt right after BEGIN, and TARGET M's screen with its load segment and
the largest free block, compare equal, since the run hands the script the
same shell, start screen, environment and memory. Nothing else is resident
while recording (no SNAPSHOT): the window's pixels tell when to type."""

import re
import subprocess
import unittest

import dosbox
from runner_scripts import run_tool
from test_record_command import exit_recording, full_screen_capture, lit_rows
from test_recording import QXDTOOL, read_if_there

NAME = "MENUREC"


def memory_figures(log):
    """TARGET M's "M ssss pppp" line: (PSP segment, largest free block)."""
    [(psp, free)] = re.findall(r"^M ([0-9A-F]{4}) ([0-9A-F]{4})", log, re.M)
    return psp, free


class MenusRecordingUnderRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.drive = drive = dosbox.scratch_drive(*[dosbox.dos_program(n) for n in ("VELLIMAR.EXE", "TARGET.EXE")])
        log = drive / "T.LOG"
        # The last command before the prompt tells that keys now reach the shell.
        with dosbox.InteractiveDosbox(drive, ["ECHO ready >READY.TXT"], timeout=240, at_prompt=True) as box:
            box.wait_for(lambda: (drive / "READY.TXT").exists(), "DOSBox's prompt")
            box.type("VELLIMAR", delay_ms=100)
            box.key("Return", delay_ms=100)
            box.wait_for(lambda: len(lit_rows(box)) == 25, "the menu screen")
            # The menus read their keys in turn: Record, Start Recording, the
            # name, BEGIN, the description.
            box.key("r", "s", delay_ms=300)
            box.type(NAME, delay_ms=150)
            box.key("Return", "Return", delay_ms=300)
            box.type("through the menus", delay_ms=150)
            box.key("Return", delay_ms=150)
            # The hand-over: a cleared screen, the shell's prompt on row 1.
            box.wait_for(lambda: lit_rows(box) == [1], "the prompt after BEGIN")
            full_screen_capture(box)
            box.type("TARGET M T.LOG", delay_ms=100)
            box.key("Return", delay_ms=100)
            box.wait_for(lambda: "S T" in read_if_there(log), "TARGET M to start")
            full_screen_capture(box)
            box.key("Escape", delay_ms=100)
            box.wait_for(lambda: "K 011B" in read_if_there(log), "TARGET M to end")
            cls.recorded_log = read_if_there(log)
            exit_recording(box)
            box.wait_for(lambda: (drive / f"{NAME}.QXD").stat().st_size % 8 == 0 and
                         (drive / f"{NAME}.QXD").read_bytes()[-8:-7] == b"Z", "the end record")
        (drive / "READY.TXT").unlink()
        log.unlink()

    def test_the_figures_recorded_are_those_of_a_run(self):
        dump = subprocess.run([QXDTOOL, "dump", str(self.drive / f"{NAME}.QXD")], capture_output=True, text=True).stdout
        print(f"\nqxdtool dump {NAME}.QXD:\n{dump}")
        self.assertEqual(len(re.findall(r"^\s+\d+\s+S ", dump, re.M)), 2, dump)
        psp, free = memory_figures(self.recorded_log)
        print(f"\nrecorded through the menus: PSP {psp}, largest free block {free} paragraphs")
        status, out, err = run_tool(self.drive / f"{NAME}.QXD", "--keep-scratch", "--timeout", 120)
        self.assertEqual((status, out), (0, f"{NAME}.QXD: passed (2 comparisons)\n1 passed, 0 failed\n"), err)
        scratch = re.search(r"the scratch copies are in (\S+)", err).group(1)
        played = (dosbox.pathlib.Path(scratch) / "1" / "C" / "T.LOG").read_text()
        print(f"under qxdtool run: PSP {memory_figures(played)[0]}, largest free block {memory_figures(played)[1]}")
        self.assertEqual(memory_figures(played), (psp, free))
        dosbox.shutil.rmtree(scratch)


if __name__ == "__main__":
    unittest.main()
