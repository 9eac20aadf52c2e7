"""The DOS runtime (RTTEST.EXE) and the harness's own guarantees."""

import pathlib
import subprocess
import unittest

import dosbox


class RuntimeTest(unittest.TestCase):
    def test_every_runtime_check_passes(self):
        drive = dosbox.scratch_drive(dosbox.dos_program("RTTEST.EXE"))
        dosbox.run(["RTTEST", *dosbox.exit_code_probe("RC.TXT")], drive)
        report = (drive / "RTTEST.TXT").read_text().split()
        checks = dict(zip(report[0::2], report[1::2]))
        self.assertEqual(
            set(checks), {"bss", "optional-data", "switch", "function-table", "bios-data-area", "memory-functions",
                          "file-round-trip", "far-memory"})
        self.assertEqual({name for name, verdict in checks.items() if verdict != "PASS"}, set())
        self.assertEqual(dosbox.read_exit_code(drive, "RC.TXT"), 0)


def write_com(drive, name, code):
    (pathlib.Path(drive) / name).write_bytes(bytes(code))


def dosbox_processes_for(drive):
    found = subprocess.run(["pgrep", "-f", str(drive)], capture_output=True, text=True)
    return found.stdout.split()


class HarnessTest(unittest.TestCase):
    def test_fatal_emulation_error_fails_the_run(self):
        drive = dosbox.scratch_drive()
        # MOV AH,03 / INT 17h / RET: an unsupported printer call ends DOSBox with "Exit to error".
        write_com(drive, "FATAL.COM", [0xB4, 0x03, 0xCD, 0x17, 0xC3])
        with self.assertRaisesRegex(dosbox.DosboxError, "fatal error"):
            dosbox.run(["FATAL"], drive)

    def test_hanging_program_fails_at_the_time_limit_and_leaves_no_process(self):
        drive = dosbox.scratch_drive()
        write_com(drive, "HANG.COM", [0xEB, 0xFE])  # JMP $
        with self.assertRaisesRegex(dosbox.DosboxError, "did not finish within 3 s"):
            dosbox.run(["HANG"], drive, timeout=3)
        self.assertEqual(dosbox_processes_for(drive), [])

    def test_exit_code_probe_reads_the_errorlevel(self):
        drive = dosbox.scratch_drive(dosbox.dos_program("TARGET.EXE"))
        dosbox.run(["TARGET X", *dosbox.exit_code_probe("RC.TXT")], drive)
        self.assertEqual(dosbox.read_exit_code(drive, "RC.TXT"), 2)

    def test_interactive_session_cleans_up_xvfb_and_dosbox(self):
        drive = dosbox.scratch_drive()
        with dosbox.InteractiveDosbox(drive, ["ECHO waiting >MARK.TXT", "PAUSE"], timeout=30) as session:
            display = session.display
            session.wait_for(lambda: (drive / "MARK.TXT").exists(), "the shell to reach PAUSE")
            session.key("Return")
            session.wait_for_exit()
        self.assertEqual(dosbox_processes_for(drive), [])
        xvfb = subprocess.run(["pgrep", "-f", "Xvfb.*-displayfd"], capture_output=True, text=True)
        lock = pathlib.Path(f"/tmp/.X{display[1:]}-lock")
        self.assertFalse(lock.exists() and any(
            pid.strip() == lock.read_text().strip() for pid in xvfb.stdout.split()))


if __name__ == "__main__":
    unittest.main()
