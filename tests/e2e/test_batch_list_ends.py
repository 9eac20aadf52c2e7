"""How a batch list ends: a last line without its line end still names a
script, and a Ctrl-Z (1Ah) ends the list, for VELLIMAR in DOSBox and for
qxdtool run alike; a list that names nothing fails the run."""

import shutil
import unittest

import dosbox
from dos_output import key_log, wait_for_unload
from playback_scripts import build
from runner_scripts import program_folder, run_tool

UNENDED = b"A.QXD\r\nB.QXD"
# What follows the Ctrl-Z would be refused if it were read.
CTRL_Z = b"A.QXD\r\nB.QXD\r\n\x1aMISSING.QXD\r\n"


class VellimarReadsTheEndOfAList(unittest.TestCase):
    def test_an_unended_last_name_plays_and_nothing_after_a_ctrl_z_is_read(self):
        drive = dosbox.scratch_drive(*[dosbox.dos_program(p) for p in ("VELLIMAR.EXE", "TARGET.EXE", "KTEST.EXE")])
        build(drive, "A", "key a 5\nkey Esc 5\nend\n")
        build(drive, "B", "key b 5\nkey Esc 5\nend\n")
        (drive / "UNENDED.QXB").write_bytes(UNENDED)
        (drive / "CTRLZ.QXB").write_bytes(CTRL_Z)
        dosbox.run(["VELLIMAR UNENDED.QXB", "TARGET B KEYS1.LOG", "TARGET B KEYS1.LOG", *wait_for_unload(),
                    "VELLIMAR CTRLZ.QXB", "TARGET B KEYS2.LOG", "TARGET B KEYS2.LOG", *wait_for_unload()],
                   drive, timeout=90)
        for name, keys in (("UNENDED", "KEYS1.LOG"), ("CTRLZ", "KEYS2.LOG")):
            with self.subTest(list=name):
                self.assertEqual((drive / f"{name}.LOG").read_bytes().decode("ascii"),
                                 "\r\nStarting playback of A.QXD.\r\n"
                                 "\r\nStarting playback of B.QXD.\r\n"
                                 f"\r\nTesting completed: {name}.QXB.\r\n")
                self.assertEqual([k for k, _ in key_log(drive / keys)], [0x1E61, 0x011B, 0x3062, 0x011B])


class RunnerReadsTheEndOfAList(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = program_folder("PASS")
        for name in ("A", "B"):
            for extension in ("QXD", "scn"):
                shutil.copy2(cls.folder / f"PASS.{extension}", cls.folder / f"{name}.{extension}")

    def test_every_script_of_an_unended_list_and_of_one_ended_by_ctrl_z_plays(self):
        for name, data in (("UNENDED.QXB", UNENDED), ("CTRLZ.QXB", CTRL_Z)):
            with self.subTest(list=name):
                (self.folder / name).write_bytes(data)
                status, out, err = run_tool(self.folder / name, "-j", 2)
                self.assertEqual(out.splitlines(), ["A.QXD: passed (1 comparison)", "B.QXD: passed (1 comparison)",
                                                    "2 passed, 0 failed"], err)
                self.assertEqual(status, 0, err)

    def test_a_list_that_names_nothing_fails_with_a_line_saying_so(self):
        for name, data in (("EMPTY.QXB", b""), ("ENDS.QXB", b"\r\n\r\n"), ("ZONLY.QXB", b"\x1aA.QXD\r\n")):
            with self.subTest(list=name):
                (self.folder / name).write_bytes(data)
                status, out, err = run_tool(self.folder / name)
                self.assertEqual(status, 1)
                self.assertEqual(out, "0 passed, 0 failed\n")
                self.assertIn(f"qxdtool: run: {name} names no script\n", err)


if __name__ == "__main__":
    unittest.main()
