"""What the resident copy's hooks cost a program under test, in DOSBox at
fixed cycles, measured side by side in one run (hook_costs.py): the calls
the copy passes on pay the stub's few instructions (a key status call while
recording a few more, to see that no key waits), the get-drive loop runs at
least half as fast as with no copy, and a loop whose call does real work
keeps at least 0.9 of its speed."""

import unittest

import hook_costs

# A passed-on call: CLI, the filter's five instructions and the far jump.
PASS_CYCLES = 8
# A key status call while recording with no key waiting: the filter lets it
# in, a look at the BIOS buffer (a near call) sends it on.
IDLE_STATUS_CYCLES = 24


class HookCosts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.results = hook_costs.measure()
        print("\n" + hook_costs.report(cls.results))

    def test_the_get_drive_loop_runs_at_least_half_as_fast_in_playback_and_recording(self):
        for mode in ("playback", "recording"):
            with self.subTest(mode=mode):
                self.assertGreaterEqual(hook_costs.speed_ratio(self.results, mode, "int21-19"), 0.5)
                self.assertLessEqual(hook_costs.added_cycles(self.results, mode, "int21-19"), 14)

    def test_every_call_passed_on_costs_the_stubs_few_instructions(self):
        passed_on = [("playback", "int21-19"), ("playback", "int21-0b"), ("playback", "int28"),
                     ("recording", "int21-19"), ("recording", "int21-0b"), ("recording", "int28"),
                     ("recording", "int16-02")]
        for mode, name in passed_on:
            with self.subTest(mode=mode, call=name):
                self.assertLessEqual(hook_costs.added_cycles(self.results, mode, name), PASS_CYCLES)

    def test_a_key_status_call_while_recording_passes_on_while_no_key_waits(self):
        self.assertLessEqual(hook_costs.added_cycles(self.results, "recording", "int16-01"), IDLE_STATUS_CYCLES)

    def test_loops_whose_calls_do_work_keep_nine_tenths_of_their_speed(self):
        # The loop without a call pays for the timer interrupt, which every
        # mode hooks; INT 16h is not hooked during playback.
        for mode, name in [("playback", "cpu"), ("recording", "cpu"), ("playback", "int21-0b"),
                           ("recording", "int21-0b"), ("playback", "int16-01"), ("playback", "int16-02")]:
            with self.subTest(mode=mode, loop=name):
                self.assertGreaterEqual(hook_costs.speed_ratio(self.results, mode, name), 0.9)


if __name__ == "__main__":
    unittest.main()
