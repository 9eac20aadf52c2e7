"""TARGET.EXE read modes with keys typed through Xvfb, and INSPECT's dumps."""

import os
import pathlib
import re
import unittest

import dosbox
from dos_output import key_log, line_log

ARTIFACTS = pathlib.Path(os.environ.get("VELLIMAR_ARTIFACTS", "/tmp/vellimar-artifacts"))


class TargetKeysTest(unittest.TestCase):
    # (mode, X keys, expected key words): F11 reaches only the enhanced
    # reads; the grey arrow keeps its E0 character only there.
    cases = [
        ("B", ["a", "B", "1", "Return", "F1", "Escape"], [0x1E61, 0x3042, 0x0231, 0x1C0D, 0x3B00, 0x011B]),
        ("P", ["x", "space", "F10", "Escape"], [0x2D78, 0x3920, 0x4400, 0x011B]),
        ("E", ["z", "F11", "Up", "Escape"], [0x2C7A, 0x8500, 0x48E0, 0x011B]),
    ]

    def test_each_read_mode_logs_the_keys_in_order(self):
        for mode, keys, expected in self.cases:
            with self.subTest(mode=mode):
                drive = dosbox.scratch_drive(dosbox.dos_program("TARGET.EXE"))
                log = drive / "KEYS.LOG"
                with dosbox.InteractiveDosbox(drive, [f"TARGET {mode} KEYS.LOG", "ECHO done >DONE.TXT"]) as session:
                    session.wait_for(lambda: log.exists(), "TARGET to start")
                    session.key(*keys)
                    session.wait_for(lambda: (drive / "DONE.TXT").exists(), "TARGET to exit")
                read = key_log(log)
                self.assertEqual([k for k, _ in read], expected)
                ticks = [t for _, t in read]
                self.assertEqual(ticks, sorted(ticks))

    def test_line_mode_receives_whole_lines(self):
        drive = dosbox.scratch_drive(dosbox.dos_program("TARGET.EXE"))
        log = drive / "LINES.LOG"
        with dosbox.InteractiveDosbox(drive, ["TARGET L LINES.LOG", "ECHO done >DONE.TXT"]) as session:
            session.wait_for(lambda: log.exists(), "TARGET to start")
            session.type("hello world")
            session.key("Return")
            session.type("exit")
            session.key("Return")
            session.wait_for(lambda: (drive / "DONE.TXT").exists(), "TARGET to exit")
        lines = line_log(log)
        self.assertEqual(lines, ["hello world", "exit"])

    def test_columns_key_redraws_in_40_columns(self):
        drive = dosbox.scratch_drive(dosbox.dos_program("TARGET.EXE"), dosbox.dos_program("INSPECT.EXE"))
        log = drive / "KEYS.LOG"
        commands = ["TARGET B KEYS.LOG", "INSPECT SCREEN SCREEN.TXT", "ECHO done >DONE.TXT"]
        with dosbox.InteractiveDosbox(drive, commands) as session:
            session.wait_for(lambda: log.exists(), "TARGET to start")
            session.key("q", "F3", "F4", "w", "F3")
            ARTIFACTS.mkdir(parents=True, exist_ok=True)
            session.screenshot(ARTIFACTS / "target-40-columns.png")
            session.key("Escape")
            session.wait_for(lambda: (drive / "DONE.TXT").exists(), "INSPECT to finish")
        head, *rows = (drive / "SCREEN.TXT").read_text().splitlines()
        # F4 switched to 40 columns and redrew, so w is the first key echoed
        # at row 6 and F3 put it one row above the shell's later output.
        self.assertEqual(head.split()[:3], ["SCREEN", "40", "25"])
        cells = [[int(cell, 16) for cell in row.split()] for row in rows]
        self.assertEqual([len(row) for row in cells], [40] * 25)
        self.assertEqual("".join(chr(c & 0xFF) for c in cells[0][1:14]), "TARGET mode B")
        self.assertEqual(cells[6][0], 0x1F77)


class InspectTest(unittest.TestCase):
    def run_inspect(self, *dumps):
        drive = dosbox.scratch_drive(dosbox.dos_program("INSPECT.EXE"))
        words = " ".join(f"{what} {what}.TXT" for what in dumps)
        dosbox.run([f"INSPECT {words}"], drive)
        return drive

    def test_memory_chain_walk_is_consistent(self):
        drive = self.run_inspect("MCB")
        lines = (drive / "MCB.TXT").read_text().splitlines()
        blocks = [re.match(r"MCB ([0-9A-F]{4}) OWNER ([0-9A-F]{4}) SIZE ([0-9A-F]{4}) NAME (.*)$", l) for l in lines[:-2]]
        self.assertTrue(all(blocks), lines)
        segments = [(int(m[1], 16), int(m[2], 16), int(m[3], 16), m[4]) for m in blocks]
        for (seg, _, size, _), (next_seg, _, _, _) in zip(segments, segments[1:]):
            self.assertEqual(seg + size + 1, next_seg)
        own = [b for b in segments if b[3] == "INSPECT"]
        self.assertEqual(len(own), 1)
        self.assertEqual(own[0][1], own[0][0] + 1, "INSPECT's block is owned by its own PSP")
        # DOSBox's upper block, linked for the walk: the chain goes on past 9FFFh.
        self.assertGreaterEqual(segments[-1][0], 0xA000)
        for line, name, region in ((lines[-2], "FREE", lambda seg: seg < 0x9FFF),
                                   (lines[-1], "UPPER", lambda seg: seg >= 0x9FFF)):
            free = re.match(rf"{name} +([0-9A-F]{{5}}) LARGEST ([0-9A-F]{{5}})$", line)
            self.assertIsNotNone(free, line)
            self.assertEqual(int(free[1], 16), sum(size for seg, owner, size, _ in segments if owner == 0 and region(seg)))
        self.assertGreater(int(re.split(" +", lines[-2])[3], 16), 0x8000, "most of conventional memory is free")

    def test_vector_table_dump_has_every_vector(self):
        drive = self.run_inspect("IVT")
        lines = (drive / "IVT.TXT").read_text().splitlines()
        self.assertEqual([l[:2] for l in lines], [f"{n:02X}" for n in range(256)])
        vectors = dict(l.split() for l in lines)
        for number in ("08", "10", "16", "21"):
            self.assertNotEqual(vectors[number], "0000:0000")


if __name__ == "__main__":
    unittest.main()
