"""qxdtool run keeps a script's pacing exact in BIOS ticks whether DOSBox's
clock runs in real time or fast-forwarded: TARGET logs the tick of every key
it reads, and each gap is the recorded delay (or one tick more, as the
player's activations fall on ticks)."""

import unittest

from dos_output import key_log
from playback_scripts import build
from runner_scripts import program_folder, run_tool

DELAYS = [5, 9, 17, 40, 6]


class FastPacingTest(unittest.TestCase):
    def test_key_gaps_are_the_delays_in_real_time_and_fast_forwarded(self):
        folder = program_folder()
        build(folder, "GAPS", 'type "TARGET B KEYS.LOG" 2\nkey Enter 2\n'
              + "".join(f"key a {d}\n" for d in DELAYS) + "key Esc 5\nend\n")
        for options in ([], ["--fast"]):
            with self.subTest(options=options):
                (folder / "KEYS.LOG").unlink(missing_ok=True)
                status, out, err = run_tool(folder / "GAPS.QXD", "--in-place", *options)
                self.assertEqual((status, err), (0, ""), out)
                ticks = [t for _, t in key_log(folder / "KEYS.LOG")]
                self.assertEqual(len(ticks), len(DELAYS) + 1)
                for i, delay in enumerate(DELAYS[1:] + [5]):
                    self.assertIn(ticks[i + 1] - ticks[i], (delay, delay + 1), f"key {i + 2}")


if __name__ == "__main__":
    unittest.main()
