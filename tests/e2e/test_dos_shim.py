"""DOSSHIM.EXE in DOSBox, seen through SHIMTEST.EXE: InDOS and interrupts
inside a call, INT 28h during a console read with file calls made from it,
Ctrl-C inside a read, and critical errors with each answer."""

import unittest

import dosbox
from dos_output import shim_report


def run_shimtest(shim, commands, timeout=40):
    drive = dosbox.scratch_drive(dosbox.dos_program("SHIMTEST.EXE"))
    dosbox.run([*commands, "DOSSHIM REPORT REPORT.TXT"] if shim else commands, drive, timeout=timeout, shim=shim)
    return drive


def log(drive, name="SHIMTEST.LOG"):
    return (drive / name).read_text().splitlines()


class InsideACall(unittest.TestCase):
    def test_ticks_arrive_inside_a_write_only_with_the_stack_word_and_see_indos_only_with_its_word(self):
        # shim words -> (a tick came during the write, InDOS at that tick)
        cases = {None: (False, None), "INDOS": (False, None), "STACK": (True, 0), "INDOS STACK": (True, 1)}
        for shim, (tick_inside, indos) in cases.items():
            with self.subTest(shim=shim):
                drive = run_shimtest(shim, ["SHIMTEST CALL"])
                [line] = log(drive)
                fields = line.split()
                self.assertEqual(int(fields[1]) > 0, tick_inside, line)
                if tick_inside:
                    self.assertEqual(int(fields[3]), indos, line)
                    # Interrupted in the shim's code, neither in ours nor in DOSBox's.
                    self.assertNotIn(fields[5], (fields[7], "F000"), line)
                    self.assertGreater(shim_report(drive / "REPORT.TXT")["TICKS"], 0)


class InterruptStackGuard(unittest.TestCase):
    def test_an_entry_without_room_on_the_interrupt_stack_passes_the_tick_on_untouched(self):
        drive = run_shimtest("STACK", ["SHIMTEST GUARD"])
        [line] = log(drive)
        fields = line.split()
        # The tick came inside the write (the shim waited for it) and reached
        # the BIOS, but the handler never ran.
        self.assertGreaterEqual(int(fields[9]), 1, line)
        self.assertEqual(int(fields[1]), 0, line)
        self.assertEqual((drive / "CALL.DAT").read_text(), "data")


class IdleDuringConsoleRead(unittest.TestCase):
    def test_int_28h_comes_with_indos_set_and_file_calls_from_it_leave_the_line_whole(self):
        drive = run_shimtest("INDOS IDLE", ["SHIMTEST IDLE"])
        self.assertEqual(log(drive, "IDLE.LOG"), ["I INDOS 1"])
        lines = log(drive)
        # "hx", Backspace, "i", Enter: "hi" CR LF, served 3 bytes at a time.
        self.assertEqual(lines[:2], ["L 68 69 0D", "L 0A"])
        self.assertGreaterEqual(int(lines[2].split()[1]), 1)
        report = shim_report(drive / "REPORT.TXT")
        self.assertGreaterEqual(report["IDLE"], 1)
        self.assertGreaterEqual(report["NESTED"], 1, "the file calls from INT 28h came through the shim")


class CtrlC(unittest.TestCase):
    def test_ctrl_c_ends_the_reader_inside_its_read_unless_its_handler_continues(self):
        drive = run_shimtest("BREAK", ["SHIMTEST BREAK", "ECHO after>>SHELL.TXT", "SHIMTEST BREAK CONTINUE"])
        # The first read never returned; the shell went on; the second
        # program's handler continued and the read began again after ^C.
        self.assertEqual(log(drive), ["R", "R", "L 78 79 0D 0A", "C 1"])
        self.assertEqual((drive / "SHELL.TXT").read_text().split(), ["after"])
        self.assertEqual(shim_report(drive / "REPORT.TXT")["BREAKS"], 1)


class CriticalError(unittest.TestCase):
    # answer, file name -> (INT 24h calls, the call's result line, file made)
    CASES = {
        ("0", "CRIT.DAT"): (1, "R 0", True),
        ("1", "CRIT.DAT"): (3, "R 0", True),
        ("2", "CRIT.DAT"): (1, None, False),
        ("3", "CRIT.DAT"): (1, "R 1 0053", False),
        ("3", "OTHER.DAT"): (0, "R 0", True),
    }

    @classmethod
    def setUpClass(cls):
        commands = []
        for n, (answer, name) in enumerate(cls.CASES):
            commands += [f"SHIMTEST CRIT {answer} {name}", f"IF EXIST SHIMTEST.LOG REN SHIMTEST.LOG CASE{n}.LOG",
                         f"IF EXIST {name} ECHO made >>MADE{n}.TXT", f"IF EXIST {name} DEL {name}"]
        cls.drive = run_shimtest("CRIT CRIT.DAT", commands)

    def test_each_answer_does_what_dos_does(self):
        for n, ((answer, name), (calls, result, made)) in enumerate(self.CASES.items()):
            with self.subTest(answer=answer, name=name):
                # The shell makes the file for a false IF as well: its text counts.
                self.assertEqual((self.drive / f"MADE{n}.TXT").read_text().split() == ["made"], made)
                if result is None:
                    self.assertFalse((self.drive / f"CASE{n}.LOG").exists(), "the program ended inside the call")
                    continue
                error, outcome = log(self.drive, f"CASE{n}.LOG")
                self.assertEqual(int(error.split()[1]), calls, error)
                self.assertTrue(outcome.startswith(result), outcome)

    def test_the_handler_gets_dos_registers_and_flags(self):
        error = log(self.drive, "CASE0.LOG")[0]
        # Create: a write in the directory area, every answer allowed; drive
        # C:, not ready; a block device header; critical-error flag set and
        # InDOS clear while the handler runs.
        self.assertEqual(error, "E 1 AH 3D AL 02 DI 0002 DEV DOSSHIM FLAGS 01 00")
        self.assertEqual(shim_report(self.drive / "REPORT.TXT")["CRITICAL"], 6)


if __name__ == "__main__":
    unittest.main()
