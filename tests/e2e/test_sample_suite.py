"""The main job's sample suite gives the log its README promises."""

import unittest

import dosbox
from run_sample_suite import play_sample_suite

LOG = [
    "",
    "Starting playback of SHELL.QXD.",
    "\tComparison of screen #1 - Passed",
    "\tComparison of screen #2 - Failed",
    "\tComparison of screen #3 - Passed",
    "\t\tCursor location incorrect",
    # The next line's own line end ends it.
    "Can't open MISSING.QXD",
    "Starting playback of PALETTE.QXD.",
    "\tComparison of palette #1 - Passed",
    "\tComparison of palette #2 - Passed",
    "\tComparison of palette #3 - Failed",
    "",
    "Testing completed: SUITE.QXB.",
    "",
]


class SampleSuiteTest(unittest.TestCase):
    def test_sample_suite_logs_every_kind_of_line(self):
        for shim in (None, *dosbox.SHIM_MODES):
            with self.subTest(shim=shim):
                self.assertEqual(play_sample_suite(shim).split("\r\n"), LOG)


if __name__ == "__main__":
    unittest.main()
