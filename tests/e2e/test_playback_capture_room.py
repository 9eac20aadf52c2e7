"""The capture room in DOSBox: a batch list of 80-column scripts and one of
132 columns keeps the room of the widest, in the memory chain, and every
script compares right; a script widened after the start is not compared,
its size is logged as wrong, and the rest of the list still plays right."""

import unittest

import dosbox
from dos_output import free_memory, key_log, resident_block_paragraphs, wait_for_unload
from playback_scripts import build, target_screen
from test_resident_sizes import VELLIMAR_ELF, capture_room_kept, computed_split

PASSED = "\tComparison of screen #1 - Passed\r\n"


def drive_with_scripts():
    drive = dosbox.scratch_drive(*[dosbox.dos_program(p) for p in
                                   ("VELLIMAR.EXE", "TARGET.EXE", "INSPECT.EXE", "KTEST.EXE")])
    build(drive, "A", "key a 5\n" + target_screen(last_key="1E61", echo="a") + "key Esc 5\nend\n")
    build(drive, "B", "key b 5\n" + target_screen(last_key="3062", echo="b") + "key Esc 5\nend\n")
    build(drive, "W", "key c 5\n" + target_screen(last_key="2E63", echo="c", columns=132) + "key Esc 5\nend\n")
    return drive


def started(name):
    return f"\r\nStarting playback of {name}.\r\n"


class CaptureRoom(unittest.TestCase):
    shim = None

    def test_a_list_with_one_132_column_script_keeps_its_room_and_compares_every_script_right(self):
        drive = drive_with_scripts()
        (drive / "SUITE.QXB").write_bytes(b"A.QXD\r\nW.QXD\r\nB.QXD\r\n")
        dosbox.run(["INSPECT MCB BEFORE.TXT", "VELLIMAR SUITE.QXB", "INSPECT MCB MCB.TXT", "TARGET B KEYS.LOG",
                    "TARGET B KEYS.LOG WIDE", "TARGET B KEYS.LOG", *wait_for_unload(), "INSPECT MCB AFTER.TXT"],
                   drive, timeout=90, shim=self.shim)
        self.assertEqual((drive / "SUITE.LOG").read_bytes().decode("ascii"),
                         started("A.QXD") + PASSED + started("W.QXD") + PASSED + started("B.QXD") + PASSED
                         + "\r\nTesting completed: SUITE.QXB.\r\n")
        self.assertEqual([k for k, _ in key_log(drive / "KEYS.LOG")], [0x1E61, 0x011B, 0x2E63, 0x011B, 0x3062, 0x011B])
        _, _, core = computed_split(VELLIMAR_ELF, "resident, plain playback")
        measured = resident_block_paragraphs(drive / "MCB.TXT", "VELLIMAR") * 16
        print(f"\n80- and 132-column list: {measured:,} bytes resident, the core's {core:,} and the 132-column "
              f"room's {capture_room_kept(132):,}")
        self.assertEqual(measured, core + capture_room_kept(132))
        self.assertEqual(free_memory(drive / "AFTER.TXT"), free_memory(drive / "BEFORE.TXT"))

    def test_a_script_widened_after_the_start_fails_with_its_size_and_the_list_plays_on(self):
        drive = drive_with_scripts()
        (drive / "SUITE.QXB").write_bytes(b"A.QXD\r\nB.QXD\r\nA.QXD\r\n")
        # B becomes the 132-column script once the room is sized by A and B.
        dosbox.run(["INSPECT MCB BEFORE.TXT", "VELLIMAR SUITE.QXB", "INSPECT MCB MCB.TXT", "COPY W.QXD B.QXD",
                    "COPY W.SCN B.SCN", "TARGET B KEYS.LOG", "TARGET B KEYS.LOG WIDE", "TARGET B KEYS.LOG",
                    *wait_for_unload(), "INSPECT MCB AFTER.TXT"], drive, timeout=90, shim=self.shim)
        self.assertEqual((drive / "SUITE.LOG").read_bytes().decode("ascii"),
                         started("A.QXD") + PASSED + started("B.QXD")
                         + "\tComparison of screen #1 - Failed\r\n\t\tScreen size incorrect\r\n"
                         + started("A.QXD") + PASSED + "\r\nTesting completed: SUITE.QXB.\r\n")
        self.assertEqual([k for k, _ in key_log(drive / "KEYS.LOG")], [0x1E61, 0x011B, 0x2E63, 0x011B, 0x1E61, 0x011B])
        _, _, core = computed_split(VELLIMAR_ELF, "resident, plain playback")
        self.assertEqual(resident_block_paragraphs(drive / "MCB.TXT", "VELLIMAR") * 16, core + capture_room_kept(80))
        self.assertEqual(free_memory(drive / "AFTER.TXT"), free_memory(drive / "BEFORE.TXT"))


if __name__ == "__main__":
    unittest.main()
