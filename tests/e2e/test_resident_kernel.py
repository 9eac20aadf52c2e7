"""The resident kernel in DOSBox, through KTEST.EXE (the kernel with test task
bodies): the resident check, going resident and unloading with the vector
table and free memory as before, the console read that a task's file work
must not disturb, and the refusal to unload under a later hook."""

import unittest

import dosbox
from dos_output import (free_memory, free_paragraphs, resident_block_paragraphs, resident_split, screen_text, vectors,
                        wait_for_unload)


WAIT_FOR_UNLOAD = wait_for_unload()
WAIT_FOR_END = [":wait", "IF EXIST KTEST.END GOTO done", "INSPECT MCB NUL", "GOTO wait", ":done"]


class ResidentKernelTest(unittest.TestCase):
    shim = None

    @classmethod
    def setUpClass(cls):
        cls.drive = dosbox.scratch_drive(*[dosbox.dos_program(name)
                                           for name in ("KTEST.EXE", "INSPECT.EXE", "TARGET.EXE")])
        commands = (["INSPECT IVT IVT0.TXT MCB MCB0.TXT", "KTEST ABC~EXIT~", "INSPECT MCB MCBR.TXT IVT IVTR.TXT",
                     "KTEST PROBE"] + dosbox.exit_code_probe("RC1.TXT")
                    + ["INSPECT SCREEN SCR.TXT", "TARGET L"] + WAIT_FOR_UNLOAD
                    + ["INSPECT IVT IVT1.TXT MCB MCB1.TXT", "KTEST PROBE"] + dosbox.exit_code_probe("RC2.TXT")
                    + ["exit"])
        dosbox.run(commands, cls.drive, timeout=60, shim=cls.shim)

    def test_second_start_reports_the_resident_copy_with_exit_code_1(self):
        self.assertEqual(dosbox.read_exit_code(self.drive, "RC1.TXT"), 1)
        self.assertTrue(any("Vellimar is already present." in row for row in screen_text(self.drive / "SCR.TXT")))

    def test_resident_copy_hooks_timer_keyboard_dos_and_idle(self):
        before, resident = vectors(self.drive / "IVT0.TXT"), vectors(self.drive / "IVTR.TXT")
        changed = sorted(n for n in before if before[n] != resident[n])
        self.assertEqual(changed, ["08", "09", "21", "28"])
        self.assertEqual(len({resident[n].split(":")[0] for n in changed}), 1)

    def test_resident_size_of_the_playback_layout(self):
        kept_code, moved_data, pool, paragraphs = resident_split(self.drive / "KTEST.LAY")
        self.assertEqual(resident_block_paragraphs(self.drive / "MCBR.TXT"), paragraphs)
        self.assertEqual(paragraphs * 16, 256 + kept_code + moved_data)
        self.assertLess(pool, moved_data)
        print(f"\nplayback layout: {paragraphs * 16} bytes resident in the memory chain "
              f"(PSP 256, kept code {kept_code}, moved data {moved_data} of which stack pool {pool})")

    def test_unload_gives_back_every_vector_and_all_memory(self):
        self.assertEqual(vectors(self.drive / "IVT1.TXT"), vectors(self.drive / "IVT0.TXT"))
        self.assertEqual(free_memory(self.drive / "MCB1.TXT"), free_memory(self.drive / "MCB0.TXT"))
        self.assertNotEqual(free_paragraphs(self.drive / "MCBR.TXT"), free_paragraphs(self.drive / "MCB0.TXT"))
        self.assertEqual(dosbox.read_exit_code(self.drive, "RC2.TXT"), 2)

    def test_console_lines_arrive_whole_while_the_task_writes_only_outside_reads_that_took_keys(self):
        lines = [line.split(" T ")[0] for line in (self.drive / "TARGET.LOG").read_text().splitlines()]
        self.assertEqual(lines[1:], ["L ABC", "L EXIT"])
        log = (self.drive / "KTEST.LOG").read_text().splitlines()
        writes = [line.split() for line in log if line.startswith("W")]
        self.assertTrue(writes)
        # Where INT 28h comes, a task may write from inside a read, as other
        # DOSes allow; on DOSBox alone it waits while a read holds keys.
        idle = self.shim == "ALL"
        for _, reads, _, _, _ in writes:
            self.assertIn(reads, ("0000", "0001") if idle else ("0000",))
        # What gave the task DOS: DOSBox never calls INT 28h, so there it is
        # the end of a read.
        paths = {path for *_, path in writes}
        if idle:
            self.assertIn("I", paths)
        else:
            self.assertIn("L", paths)
            self.assertNotIn("I", paths)
        if not idle:
            # Writes were given up while a read held keys.
            self.assertGreater(int(writes[-1][3], 16), 0)
        # The task still had its turn after the last key.
        self.assertEqual(int(writes[-1][2], 16), len("ABC~EXIT~"))
        self.assertEqual(log[-1], "U")


class LaterHookTest(unittest.TestCase):
    shim = None

    def test_a_vector_hooked_after_us_keeps_the_copy_resident_and_intact(self):
        drive = dosbox.scratch_drive(*[dosbox.dos_program(name)
                                       for name in ("KTEST.EXE", "INSPECT.EXE", "TARGET.EXE", "HOOKTSR.EXE")])
        commands = (["KTEST EXIT~", "INSPECT IVT IVTR.TXT", "HOOKTSR", "INSPECT IVT IVTH.TXT", "TARGET L"]
                    + WAIT_FOR_END + ["INSPECT IVT IVT1.TXT", "KTEST PROBE"] + dosbox.exit_code_probe("RC.TXT")
                    + ["exit"])
        dosbox.run(commands, drive, timeout=60, shim=self.shim)
        self.assertEqual((drive / "KTEST.LOG").read_text().splitlines()[-1], "N")
        self.assertEqual(vectors(drive / "IVT1.TXT"), vectors(drive / "IVTH.TXT"))
        resident, hooked = vectors(drive / "IVTR.TXT"), vectors(drive / "IVTH.TXT")
        self.assertNotEqual(hooked["09"], resident["09"])
        for n in ("08", "21", "28"):
            self.assertEqual(hooked[n], resident[n])
        self.assertEqual(dosbox.read_exit_code(drive, "RC.TXT"), 1)


if __name__ == "__main__":
    unittest.main()
