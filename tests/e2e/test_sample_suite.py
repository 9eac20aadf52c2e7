"""The main job's sample suite gives the log its README promises."""

import pathlib
import unittest

import dosbox
from run_sample_suite import play_sample_suite

EXPECTED_LOG = pathlib.Path(__file__).resolve().parents[2] / "samples" / "expected" / "SUITE.LOG"


class SampleSuiteTest(unittest.TestCase):
    def test_sample_suite_logs_every_kind_of_line(self):
        for shim in (None, *dosbox.SHIM_MODES):
            with self.subTest(shim=shim):
                self.assertEqual(play_sample_suite(shim), EXPECTED_LOG.read_bytes().decode("ascii"))


if __name__ == "__main__":
    unittest.main()
