"""Under a real DOS booted from the image in $VELLIMAR_DOS_IMAGE, in QEMU and
in DOSBox's `boot`: `qxdtool run --boot` gives the sample suite's log and a
report of exactly the changed cells; the resident kernel plays into lines
read from the console, survives a reader ended by Ctrl-C and a log its disk
refuses, writes the log lines kept back during a shell's line at INT 28h,
and records through its popup; each time with vectors and memory back.
Without the image every one of them is skipped, saying why."""

import json
import os
import pathlib
import re
import shutil
import subprocess
import time
import unittest

from lxml import etree

import dosbox
import real_dos
import test_playback_console_reads as console_reads
from dos_output import free_memory, key_log, line_log, wait_for_unload
from playback_scripts import QXDTOOL, START_PALETTE, build, target_screen
from run_sample_suite import sample_folder
from runner_scripts import program_folder, run_tool, write_list
from test_record_command import RecordWindow
from test_runner_review import REVIEW, differing_cells

SAMPLES = pathlib.Path(__file__).resolve().parents[2] / "samples"
SKIP = real_dos.skip_reason()


def drive_with(*programs):
    return dosbox.scratch_drive(*[dosbox.dos_program(p) for p in ("VELLIMAR.EXE", "TARGET.EXE", "KTEST.EXE",
                                                                   "INSPECT.EXE", *programs)])


# What COM1 gets when DOS refuses the dumps after the run (INSPECT's exit code 2).
DUMPS_REFUSED = "INSPECT could not write the dumps after the run"


def around(commands, results=""):
    """`commands` between two dumps of the vectors and the memory chain, the
    second once no copy is resident; `results` is the drive they go to."""
    return ([f"INSPECT IVT {results}IVT0.TXT MCB {results}MCB0.TXT", *commands, *wait_for_unload(),
             f"INSPECT IVT {results}IVT1.TXT MCB {results}MCB1.TXT", f"IF ERRORLEVEL 1 ECHO {DUMPS_REFUSED} >COM1"])


class WithEachEmulator(unittest.TestCase):
    def emulators(self):
        found = real_dos.emulators()
        if not found:
            self.skipTest("neither QEMU nor DOSBox is installed")
        return found

    def assert_machine_back(self, drive, serial, vectors_freecom_leaves=()):
        # A file DOS refused after the run, not one lost on the way out.
        self.assertNotIn(DUMPS_REFUSED, serial)
        before = dict(line.split() for line in (drive / "IVT0.TXT").read_text().splitlines())
        after = dict(line.split() for line in (drive / "IVT1.TXT").read_text().splitlines())
        for number in vectors_freecom_leaves:
            before.pop(number, None), after.pop(number, None)
        self.assertEqual(after, before)
        self.assertEqual(free_memory(drive / "MCB1.TXT"), free_memory(drive / "MCB0.TXT"))


@unittest.skipIf(SKIP, SKIP)
class RunnerOnTheImage(WithEachEmulator):
    def test_the_sample_suite_gives_the_log_of_the_dosbox_run(self):
        expected_log = (SAMPLES / "expected" / "SUITE.LOG").read_bytes()
        verdicts = (SAMPLES / "expected" / "verdicts.txt").read_text()
        for emulator in self.emulators():
            with self.subTest(emulator=emulator):
                drive = sample_folder()
                status, out, err = run_tool(drive / "SUITE.QXB", "--boot", real_dos.IMAGE, "--emulator", emulator,
                                            "--timeout", 120)
                self.assertEqual((status, out, err), (1, verdicts.replace("SUITE_FOLDER", str(drive)), ""))
                self.assertEqual((drive / "SUITE.LOG").read_bytes(), expected_log)

    def test_a_changed_screen_fails_with_pictures_of_exactly_its_cells_fast_and_in_parallel(self):
        for emulator in self.emulators():
            with self.subTest(emulator=emulator):
                folder = program_folder("PASS")
                build(folder, "REVIEW", REVIEW)
                suite = write_list(folder, "SUITE.QXB", "PASS.QXD", "REVIEW.QXD")
                results = folder / "results"
                results.mkdir()
                status, out, err = run_tool(suite, "--boot", real_dos.IMAGE, "--emulator", emulator, "--fast",
                                            "-j", 2, "--report", results / "report", "--junit",
                                            results / "junit.xml", "--json", results / "run.json", "--timeout", 120)
                self.assertEqual((status, out), (1, "PASS.QXD: passed (1 comparison)\n"
                                                    "REVIEW.QXD: failed: screen #1 failed, screen #1 cursor location "
                                                    "incorrect\n1 passed, 1 failed\n"))
                self.assertNotIn("error", err)
                self.assertTrue((folder / "REVIEW.ACT").exists(), "the live screen came back out of the image")
                # The pictures are named after the script's place in the list.
                self.assertEqual(differing_cells(results / "report" / "2-REVIEW-screen-1-expected.png",
                                                 results / "report" / "2-REVIEW-screen-1-actual.png"),
                                 {(0, 0), (0, 6), (1, 6), (2, 6), (2, 7)})
                suite_element = etree.parse(str(results / "junit.xml")).getroot().find("testsuite")
                self.assertEqual((suite_element.get("tests"), suite_element.get("failures")), ("2", "1"))
                data = json.loads((results / "run.json").read_text())
                self.assertEqual([s["verdict"] for s in data["scripts"]], ["passed", "failed"])

    def test_a_script_that_never_ends_times_out_with_the_log_so_far(self):
        for emulator in self.emulators():
            with self.subTest(emulator=emulator):
                folder = program_folder("LOOPS")
                status, out, err = run_tool(folder / "LOOPS.QXD", "--boot", real_dos.IMAGE, "--emulator", emulator,
                                            "--timeout", 15)
                self.assertEqual((status, err), (1, ""))
                self.assertEqual(out, "LOOPS.QXD: timed out: the log was not complete after 15 s\n"
                                      "  the log so far is empty\n0 passed, 1 failed\n")


class BootOptions(unittest.TestCase):
    """What qxdtool refuses before it boots anything: no DOS is needed."""

    def test_an_image_no_dos_boots_from_and_options_that_cannot_go_with_it_are_usage_errors(self):
        folder = program_folder("PASS")
        (folder / "NOTADISK.IMG").write_bytes(b"not a disk image\n" * 100)
        image = real_dos.IMAGE or str(folder / "NOTADISK.IMG")
        cases = [
            (["--boot", folder / "NOTADISK.IMG"], "NOTADISK.IMG: neither a FAT floppy image nor a partitioned "
                                                  "hard-disk image"),
            (["--boot", folder / "NONE.IMG"], "NONE.IMG: cannot read it as a disk image"),
            (["--boot", image, "--in-place"], "--in-place cannot be used with --boot"),
            (["--boot", image, "--emulator", "qemu", "--qemu", "no-such-qemu"],
             "QEMU (no-such-qemu) is not installed"),
            (["--boot", image, "--emulator", "bochs"], "--emulator: bochs not in {dosbox,qemu}"),
        ]
        for args, message in cases:
            with self.subTest(args=args[2:] or args):
                status, out, err = run_tool(folder / "PASS.QXD", *args)
                self.assertEqual((status, out), (2, ""))
                self.assertIn(message, err)
        self.assertFalse((folder / "PASS.LOG").exists(), "nothing was played")


@unittest.skipIf(SKIP, SKIP)
class RecordOnTheImage(unittest.TestCase):
    def setUp(self):
        if "qemu" not in real_dos.emulators() or not shutil.which("Xvfb") or not shutil.which("xdotool"):
            self.skipTest("QEMU's window needs QEMU, Xvfb and xdotool")

    def test_a_window_closed_before_exit_recording_writes_nothing_and_names_the_image(self):
        folder = program_folder()

        class QemuRecordWindow(RecordWindow):
            window_name = "QEMU"

        with QemuRecordWindow([folder / "NEW.QXD", "--boot", real_dos.IMAGE, "--emulator", "qemu"]) as box:
            box.key("ctrl+alt+q")
            status, out, err = box.finish()
        self.assertEqual((status, out), (1, ""))
        self.assertRegex(err, r"the emulator ended before the recording was complete; nothing was written to "
                              r".*NEW.QXD, the recording so far is in .*/disk.img \(QXDTOOL\\RECORD.QXD\)\n$")
        self.assertFalse((folder / "NEW.QXD").exists())

    def test_a_display_no_server_answers_is_no_display(self):
        folder = program_folder()
        unanswered = next(n for n in range(4000, 5000) if not pathlib.Path(f"/tmp/.X11-unix/X{n}").exists())
        done = subprocess.run([str(QXDTOOL), "record", str(folder / "NEW.QXD"), "--boot", real_dos.IMAGE,
                               "--emulator", "qemu"], capture_output=True, text=True, timeout=60,
                              env=dict(os.environ, DISPLAY=f":{unanswered}", VELLIMAR_DOS_DIR=str(dosbox.DOS_PROGRAMS)))
        self.assertEqual(done.returncode, 2)
        self.assertTrue(done.stderr.endswith(f"no display: QEMU cannot open its window on :{unanswered}\n"), done.stderr)
        self.assertEqual(sorted(p.name for p in folder.iterdir()), ["LOOP.BAT", "TARGET.EXE", "VAR.BAT"])


def typed(text, delay=2):
    return f'type "{text}" {delay}\n'


@unittest.skipIf(SKIP, SKIP)
class KernelOnRealDos(WithEachEmulator):
    def test_lines_of_every_shape_reach_the_reader_whole_and_the_copy_unloads(self):
        shapes = (console_reads.per_line_captures, console_reads.three_captures_in_one_line,
                  console_reads.a_long_line_over_two_block_boundaries)
        for emulator in self.emulators():
            for shape in shapes:
                with self.subTest(emulator=emulator, shape=shape.__name__):
                    script_text, log, lines = shape()
                    drive = drive_with()
                    build(drive, "LINES", script_text)
                    serial = real_dos.run(emulator, around(["VELLIMAR LINES", "TARGET L TLINES.LOG"]), drive,
                                          timeout=150)
                    self.assertEqual((drive / "LINES.LOG").read_bytes().decode("ascii"), log)
                    self.assertEqual(line_log(drive / "TLINES.LOG"), lines)
                    self.assert_machine_back(drive, serial)

    def test_a_script_that_ends_inside_a_read_has_every_line_written_when_the_read_ends(self):
        # DOS is busy inside the reader's handle read and calls INT 28h only
        # in its character functions: the last comparison's line waits for
        # the read's end, which a key typed after the script brings.
        script_text = (typed("one") + console_reads.line_screen([], "one") + "key Enter 2\n" + typed("two")
                       + console_reads.line_screen(["one"], "two") + f"key Enter 2\npalette 3 {START_PALETTE}\nend\n")
        log = console_reads.screen_lines([1, 2]) + "\tComparison of palette #1 - Passed\r\n"
        for emulator in self.emulators():
            with self.subTest(emulator=emulator):
                if real_dos.keys_problem(emulator):
                    self.skipTest(real_dos.keys_problem(emulator))
                drive = drive_with()
                build(drive, "LINES", script_text)
                # TARGET's log goes to COM1, so its lines show while it runs.
                session = real_dos.Session(emulator, drive, around(["SET VELLIMAR=SERIAL", "VELLIMAR LINES",
                                                                    "SET VELLIMAR=", "TARGET L COM1"]), keys=True)
                session.start()
                try:
                    session.wait(lambda: "L two" in session.serial(), 60)
                    # The comparison falls due 3 ticks after the Enter: lines
                    # of x end reads until one of them has let its line out.
                    for count in range(1, 41):
                        for key in ("x", "ret"):
                            session.key(key)
                        session.wait(lambda: session.serial().count("L x T") == count, 20)
                        if "palette #1" in session.serial():
                            break
                    for key in ("e", "x", "i", "t", "ret"):
                        session.key(key)
                    session.wait(lambda: real_dos.END in session.serial(), 60)
                finally:
                    session.stop()
                session.copy_back()
                serial = session.serial()
                self.assertEqual((drive / "LINES.LOG").read_bytes().decode("ascii"), log)
                lines = re.findall(r"^L (\S+) T", serial, re.M)
                self.assertEqual(lines[:2] + lines[-1:], ["one", "two", "exit"])
                self.assertEqual(set(lines[2:-1]), {"x"})
                # Written at the end of the read that an x ended, before
                # TARGET logs that line.
                self.assertRegex(serial, r"L two T [0-9A-F]+\r\n(L x T [0-9A-F]+\r\n)*"
                                         r"\tComparison of palette #1 - Passed\r\nL x T ")
                self.assert_machine_back(drive, serial)

    def test_a_reader_ended_by_ctrl_c_inside_its_read_leaves_the_copy_to_finish_and_unload(self):
        # The shell asks whether to end the batch file that started the
        # program; the script answers N, as a tester at a batch would.
        for emulator in self.emulators():
            with self.subTest(emulator=emulator):
                drive = drive_with()
                build(drive, "BRK", f'type "ab" 5\nkey Ctrl+C 5\ntype "N" 5\npalette 10 {START_PALETTE}\nend\n')
                serial = real_dos.run(emulator, around(["VELLIMAR BRK", "TARGET L TL.LOG", "ECHO after>SHELL.TXT"]), drive)
                self.assertEqual(line_log(drive / "TL.LOG"), [], "the line was never ended")
                self.assertEqual((drive / "SHELL.TXT").read_text().split(), ["after"])
                self.assertEqual((drive / "BRK.LOG").read_bytes(), b"\tComparison of palette #1 - Passed\r\n")
                self.assert_machine_back(drive, serial)

    def test_a_log_its_write_protected_disk_refuses_spares_the_program_and_the_copy_unloads(self):
        # DOS raises INT 24h for every write to the protected A:; the
        # program's own files and the dumps go to the writable B:.
        script_text = ('type "one" 5\nkey Enter 5\n' + target_screen(mode="L", echo="one", cursor=(0, 7))
                       + 'type "EXIT" 5\nkey Enter 5\nend\n')
        for emulator in self.emulators():
            with self.subTest(emulator=emulator):
                if emulator == "dosbox":
                    self.skipTest("DOSBox's boot has no write-protected disk")
                drive = drive_with()
                build(drive, "CRIT", script_text)
                serial = real_dos.run(emulator, around(["SET VELLIMAR=SERIAL", "VELLIMAR CRIT", "SET VELLIMAR=",
                                                        "TARGET L B:TL.LOG", "ECHO after>B:SHELL.TXT"], "B:"),
                                      drive, write_protected=True)
                self.assertEqual(line_log(drive / "TL.LOG"), ["one", "EXIT"])
                self.assertEqual((drive / "SHELL.TXT").read_text().split(), ["after"])
                self.assertFalse((drive / "CRIT.LOG").exists())
                self.assertIn("\tComparison of screen #1 - Passed\r\n", serial, "the lines the disk refused")
                self.assert_machine_back(drive, serial)

    def test_log_lines_kept_back_during_a_shells_line_are_written_while_it_waits(self):
        # DOS issues INT 28h while the shell waits for the rest of its line;
        # the comparison's line must reach COM1 (after the disk) then, long
        # before the Enter 100 ticks later makes the shell echo to COM1 too.
        script_text = ("type \"ECHO abc\" 2\n" + f"palette 3 {START_PALETTE}\n" + 'type " def>COM1" 2\n'
                       + "key Enter 100\n" + typed("EXIT") + "key Enter 2\nend\n")
        for emulator in self.emulators():
            with self.subTest(emulator=emulator):
                drive = drive_with()
                build(drive, "SHELL", script_text)
                session = real_dos.Session(emulator, drive, around(["SET VELLIMAR=SERIAL", "VELLIMAR SHELL",
                                                                    "SET VELLIMAR=", "%COMSPEC%"]))
                arrived = {}
                session.start()
                try:
                    def watch():
                        serial = session.serial()
                        for mark in ("palette #1 - Passed", "abc def"):
                            if mark in serial:
                                arrived.setdefault(mark, time.monotonic())
                        return real_dos.END in serial
                    session.wait(watch, 90)
                finally:
                    session.stop()
                session.copy_back()
                self.assertEqual((drive / "SHELL.LOG").read_bytes(), b"\tComparison of palette #1 - Passed\r\n")
                self.assertGreater(arrived["abc def"] - arrived["palette #1 - Passed"], 3.0)
                # FreeCOM's second shell leaves vector 00 in its freed memory
                # after EXIT, with or without a resident copy.
                self.assert_machine_back(drive, session.serial(), vectors_freecom_leaves=("00",))

    def test_a_recording_made_through_the_popup_plays_back(self):
        # The popup's box over the screen shows when it is open.
        popup_cell = (30, 10)
        for emulator in self.emulators():
            with self.subTest(emulator=emulator):
                if real_dos.keys_problem(emulator):
                    self.skipTest(real_dos.keys_problem(emulator))
                drive = drive_with()
                # TARGET's log goes to COM1, so its start and keys show while it runs.
                session = real_dos.Session(emulator, drive, around(["SET VELLIMAR=RECORD", "VELLIMAR REC.QXD",
                                                                    "SET VELLIMAR=", "TARGET B COM1"]), keys=True)

                def popup(*keys):
                    before = session.cell_colour(*popup_cell)
                    session.key("ctrl-shift-t")
                    session.wait(lambda: session.cell_colour(*popup_cell) != before, 20)
                    for key in keys:
                        session.key(key)
                    session.wait(lambda: session.cell_colour(*popup_cell) == before, 20)

                session.start()
                try:
                    session.wait(lambda: "S T" in session.serial(), 60)
                    for key in ("o", "k"):
                        session.key(key)
                    session.wait(lambda: session.serial().count("\nK ") >= 2, 20)
                    popup("c", "f")
                    session.key("esc")
                    session.wait(lambda: "K 011B" in session.serial(), 20)
                    popup("e")
                    session.wait(lambda: real_dos.END in session.serial(), 60)
                finally:
                    session.stop()
                session.copy_back()
                self.assert_machine_back(drive, session.serial())
                self.assertTrue((drive / "REC.QXD").exists())

                serial = real_dos.run(emulator, around(["VELLIMAR REC", "TARGET B TB.LOG"]), drive)
                self.assertEqual((drive / "REC.LOG").read_bytes(), b"\tComparison of screen #1 - Passed\r\n")
                self.assertEqual([k for k, _ in key_log(drive / "TB.LOG")], [0x186F, 0x256B, 0x011B])
                self.assert_machine_back(drive, serial)

if __name__ == "__main__":
    unittest.main()
