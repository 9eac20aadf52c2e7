"""The record-mode key hook in DOSBox, through KTEST.EXE's record layout:
while TARGET.EXE reads keys with INT 16h in each of its key modes, the key
task is offered every key once, before the program receives it, and the
program still receives every key. Also the resident size of the record
layout, read from the memory chain, against the split the copy computed."""

import unittest

import dosbox
from dos_output import free_memory, line_log, resident_block_paragraphs, resident_split, vectors, wait_for_unload

MODES = "BPE"
# Letters, a digit, a grey cursor key (E0-prefixed), then Esc, which ends
# TARGET and makes the key task ask for the unload.
KEYS_TYPED = ["a", "b", "1", "Up", "Escape"]


def logged_keys(path):
    return [line.split()[1] for line in path.read_text().splitlines() if line.startswith("K ")]


def read_if_there(path):
    return path.read_text() if path.exists() else ""


class RecordingHookTest(unittest.TestCase):
    shim = None

    @classmethod
    def setUpClass(cls):
        cls.drive = dosbox.scratch_drive(*[dosbox.dos_program(name)
                                           for name in ("KTEST.EXE", "INSPECT.EXE", "TARGET.EXE")])
        commands = ["INSPECT IVT IVT0.TXT MCB MCB0.TXT"]
        for mode in MODES:
            commands += [f"KTEST REC K{mode}.LOG", f"INSPECT IVT IVT{mode}.TXT MCB MCB{mode}.TXT",
                         f"TARGET {mode} T{mode}.LOG"] + wait_for_unload()
        commands += ["INSPECT IVT IVT1.TXT MCB MCB1.TXT", "exit"]
        with dosbox.InteractiveDosbox(cls.drive, commands, timeout=90, shim=cls.shim) as box:
            for mode in MODES:
                # TARGET logs its start once it reads keys, with KTEST resident before it.
                box.wait_for(lambda: "S T" in read_if_there(cls.drive / f"T{mode}.LOG"), f"TARGET {mode} to start")
                box.key(*KEYS_TYPED, delay_ms=250)
                box.wait_for(lambda: read_if_there(cls.drive / f"T{mode}.LOG").count("K ") == len(KEYS_TYPED),
                             f"TARGET {mode} to read every key")
            box.wait_for_exit()

    def test_every_key_is_offered_once_and_still_reaches_the_program(self):
        for mode in MODES:
            with self.subTest(mode=mode):
                received = logged_keys(self.drive / f"T{mode}.LOG")
                offered = logged_keys(self.drive / f"K{mode}.LOG")
                self.assertEqual(len(received), len(KEYS_TYPED))
                self.assertEqual(offered, received)
                self.assertEqual(received[0], "1E61")
                self.assertEqual(received[-1], "011B")
                # The grey Up key as each family of INT 16h reports it.
                self.assertEqual(received[3], "48E0" if mode == "E" else "4800")
                self.assertEqual((self.drive / f"K{mode}.LOG").read_text().splitlines()[-1], "U")

    def test_the_record_layout_hooks_the_key_service_too_and_unloads_cleanly(self):
        before = vectors(self.drive / "IVT0.TXT")
        for mode in MODES:
            resident = vectors(self.drive / f"IVT{mode}.TXT")
            changed = sorted(n for n in before if before[n] != resident[n])
            self.assertEqual(changed, ["08", "09", "16", "21", "28"], mode)
        self.assertEqual(vectors(self.drive / "IVT1.TXT"), before)
        self.assertEqual(free_memory(self.drive / "MCB1.TXT"), free_memory(self.drive / "MCB0.TXT"))

    def test_resident_size_of_the_record_layout(self):
        kept_code, moved_data, pool, paragraphs = resident_split(self.drive / "KTEST.LAY")
        self.assertEqual(resident_block_paragraphs(self.drive / "MCBB.TXT"), paragraphs)
        self.assertEqual(paragraphs * 16, 256 + kept_code + moved_data)
        self.assertLess(pool, moved_data)
        print(f"\nrecord layout: {paragraphs * 16} bytes resident in the memory chain "
              f"(PSP 256, kept code {kept_code}, moved data {moved_data} of which stack pool {pool})")


class RecordingIntoLineReads(unittest.TestCase):
    """TARGET L reads lines with INT 21h 3Fh, whose console read asks INT 16h
    for each key: the key task runs from inside DOS. Under DOSSHIM's ALL that
    read is the shim's own, with InDOS set, so the key task's file work waits
    for the INT 28h the read issues and nests inside the shim's call."""

    shim = None

    def test_every_key_of_a_line_read_is_offered_once_and_the_lines_arrive_whole(self):
        drive = dosbox.scratch_drive(*[dosbox.dos_program(name)
                                       for name in ("KTEST.EXE", "INSPECT.EXE", "TARGET.EXE")])
        commands = (["INSPECT IVT IVT0.TXT MCB MCB0.TXT", "KTEST REC KL.LOG", "INSPECT MCB MCBL.TXT",
                    "TARGET L TL.LOG", "TARGET B TB.LOG"] + wait_for_unload()
                    + ["INSPECT IVT IVT1.TXT MCB MCB1.TXT", "exit"])
        typed = ["a", "b", "Return", "e", "x", "i", "t", "Return"]
        with dosbox.InteractiveDosbox(drive, commands, timeout=90, shim=self.shim) as box:
            box.wait_for(lambda: "S T" in read_if_there(drive / "TL.LOG"), "TARGET L to start")
            box.key(*typed, delay_ms=250)
            box.wait_for(lambda: read_if_there(drive / "TL.LOG").count("\nL ") == 2, "TARGET to read both lines")
            # Esc, read by TARGET B next, ends the recording.
            box.wait_for(lambda: "S T" in read_if_there(drive / "TB.LOG"), "TARGET B to start")
            box.key("Escape", delay_ms=250)
            box.wait_for_exit()
        self.assertEqual(line_log(drive / "TL.LOG"), ["ab", "exit"])
        offered = logged_keys(drive / "KL.LOG")
        self.assertEqual(offered[:len(typed)], ["1E61", "3062", "1C0D", "1265", "2D78", "1769", "1474", "1C0D"])
        self.assertEqual(offered[-1], "011B")
        self.assertEqual(drive.joinpath("KL.LOG").read_text().splitlines()[-1], "U")
        self.assertEqual(vectors(drive / "IVT1.TXT"), vectors(drive / "IVT0.TXT"))
        self.assertEqual(free_memory(drive / "MCB1.TXT"), free_memory(drive / "MCB0.TXT"))


if __name__ == "__main__":
    unittest.main()
