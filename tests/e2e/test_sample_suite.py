"""The main job's sample suite gives the log its README promises."""

import unittest

from run_sample_suite import play_sample_suite


class SampleSuiteTest(unittest.TestCase):
    def test_sample_suite_logs_every_kind_of_line(self):
        self.assertEqual(play_sample_suite().split("\r\n"), [
            "",
            "Starting playback of SHELL.QXD.",
            "\tComparison of screen #1 - Passed",
            "\tComparison of screen #2 - Failed",
            "\tComparison of screen #3 - Passed",
            "\t\tCursor location incorrect",
            "",
            "Starting playback of PALETTE.QXD.",
            "\tComparison of palette #1 - Passed",
            "\tComparison of palette #2 - Passed",
            "\tComparison of palette #3 - Failed",
            "",
            "Testing completed: SUITE.QXB.",
            "",
        ])


if __name__ == "__main__":
    unittest.main()
