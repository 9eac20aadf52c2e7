"""The portable core gives the same results in DOS as on the host: packed
screens byte for byte, and the screen layer's drawing cell for cell."""

import pathlib
import subprocess
import tempfile
import unittest

import dosbox



class PackingTest(unittest.TestCase):
    def test_dos_packs_and_unpacks_the_same_bytes_as_the_host(self):
        drive = dosbox.scratch_drive(dosbox.dos_program("PACKTEST.EXE"))
        dosbox.run(["PACKTEST"], drive)
        verdicts = dict(line.split() for line in (drive / "PACKTEST.TXT").read_text().splitlines())
        with tempfile.TemporaryDirectory() as host:
            subprocess.run([dosbox.HOST_TOOLS / "pack_reference", host], check=True)
            expected = sorted(p.name for p in pathlib.Path(host).iterdir())
            self.assertEqual(sorted(verdicts), expected)
            for name in expected:
                with self.subTest(file=name):
                    self.assertEqual(verdicts[name], "PASS")
                    self.assertEqual((drive / name).read_bytes(), (pathlib.Path(host) / name).read_bytes())


class ScreenLayerTest(unittest.TestCase):
    def test_sample_box_and_bar_match_the_simulated_screen(self):
        drive = dosbox.scratch_drive(dosbox.dos_program("BOXTEST.EXE"), dosbox.dos_program("INSPECT.EXE"))
        dosbox.run(["BOXTEST", "INSPECT SCREEN SCREEN.TXT"], drive)
        dos_rows = (drive / "SCREEN.TXT").read_text().splitlines()[1:]
        host = subprocess.run([dosbox.HOST_TOOLS / "box_reference"], check=True, capture_output=True, text=True).stdout
        host_rows = host.splitlines()[1:]
        # Rows from 12 on hold the shell's prompt after the program ended.
        for row in range(12):
            with self.subTest(row=row):
                self.assertEqual(dos_rows[row], host_rows[row])
        cells = [[int(c, 16) for c in row.split()] for row in dos_rows]
        self.assertEqual(cells[4][10] & 0xFF, 0xC9, "top left corner of the frame")
        self.assertEqual(cells[5][14] >> 8, (cells[6][14] >> 8) ^ 0x3E,
                         "the bar's attribute is the line's attribute with the highlight mask applied")
        self.assertEqual(cells[8][11] & 0xFF, 0xDB, "shadow below the frame")


if __name__ == "__main__":
    unittest.main()
