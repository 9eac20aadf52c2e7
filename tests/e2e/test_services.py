"""The kernel's DOS and BIOS services on a real DOS: files, directories,
typed keys, the adapter and the calibrated delay, as SVCTEST.EXE reports them."""

import unittest

import dosbox


class ServicesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.drive = dosbox.scratch_drive(dosbox.dos_program("SVCTEST.EXE"))
        (cls.drive / "WORK").mkdir()
        dosbox.run(["SVCTEST"], cls.drive, timeout=60)
        cls.report = {}
        for line in (cls.drive / "SVCTEST.LOG").read_text().splitlines():
            name, *values = line.split()
            cls.report.setdefault(name, []).append(values)

    def test_file_create_write_seek_read_rename_delete(self):
        self.assertEqual(self.report["files"], [["ok"]])
        self.assertEqual(sorted(p.name for p in self.drive.iterdir()), ["SVCTEST.EXE", "SVCTEST.LOG", "WORK"])

    def test_current_directory_of_work_and_of_the_root(self):
        # Text, where the result points, dos_error.
        self.assertEqual(self.report["dir"], [["\\WORK\\", "6", "0000"], ["\\", "1", "0000"]])
        self.assertEqual(self.report["drive"], [["C"]])

    def test_stuffed_keys_are_read_back_in_order(self):
        self.assertEqual(self.report["enhanced"], [["1"]])
        self.assertEqual(self.report["keys"], [["1", "1", "1", "1E61", "3062", "2E63"]])

    def test_dosbox_shows_a_vga_in_colour_text_mode(self):
        [values] = self.report["adapter"]
        words = ["adapter"] + values
        fields = dict(zip(words[0::2], words[1::2]))
        self.assertEqual(fields, {"adapter": "5", "colour": "1", "sync": "0", "segment": "B800",
                                  "port": "03DA", "mode": "3", "graphics": "0"})

    def test_calibrated_delay_of_a_second_lasts_about_eighteen_ticks(self):
        [[loops]] = self.report["loops"]
        self.assertNotIn(int(loops), (161, 896), "the calibration measured nothing")
        self.assertGreater(int(loops), 10)
        [[ticks, left]] = self.report["delay"]
        self.assertEqual(left, "0")
        self.assertIn(int(ticks), range(16, 21))


if __name__ == "__main__":
    unittest.main()
