"""The record-mode key hook in DOSBox, through KTEST.EXE's record layout:
while TARGET.EXE reads keys with INT 16h in each of its key modes, the key
task is offered every key once, before the program receives it, and the
program still receives every key. Also the resident size of the record
layout, read from the memory chain, against the split the copy computed."""

import time
import unittest

import dosbox
from dos_output import free_memory, resident_block_paragraphs, resident_split, vectors, wait_for_unload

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
                # INSPECT's dump is on disk once it has ended; TARGET then
                # needs a moment to start and draw before it reads.
                box.wait_for(lambda: "FREE" in read_if_there(cls.drive / f"MCB{mode}.TXT"),
                             f"KTEST resident for mode {mode}")
                time.sleep(1.0)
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


if __name__ == "__main__":
    unittest.main()
