"""qxdtool run with several DOSBoxes: -j and --shard keep the list's order in
the progress lines and the merged log; --fast plays the same log sooner;
--in-place plays in the folder itself; nothing started is left running."""

import json
import re
import subprocess
import unittest

import dosbox
from run_sample_suite import play_sample_suite, sample_folder
from runner_scripts import program_folder, run_tool, write_list

SCRIPTS = ["PASS.QXD", "TEXT.QXD", "CURSOR.QXD", "P2.QXD", "T2.QXD", "C2.QXD"]
SECTIONS = {
    "PASS": "\tComparison of screen #1 - Passed\r\n",
    "TEXT": "\tComparison of screen #1 - Failed\r\n",
    "CURSOR": "\tComparison of screen #1 - Passed\r\n\t\tCursor location incorrect\r\n",
}
LINES = {
    "PASS": "passed (1 comparison)",
    "TEXT": "failed: screen #1 failed",
    "CURSOR": "failed: screen #1 cursor location incorrect",
}


def kind(script):
    return {"P2": "PASS", "T2": "TEXT", "C2": "CURSOR"}.get(script.split(".")[0], script.split(".")[0])


def expected_log(scripts, list_name="SUITE.QXB"):
    return "".join(f"\r\nStarting playback of {s}.\r\n" + SECTIONS[kind(s)] for s in scripts) + \
        f"\r\nTesting completed: {list_name}.\r\n"


def expected_out(scripts):
    passed = sum(kind(s) == "PASS" for s in scripts)
    return "".join(f"{s}: {LINES[kind(s)]}\n" for s in scripts) + f"{passed} passed, {len(scripts) - passed} failed\n"


class ParallelTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = program_folder("PASS", "TEXT", "CURSOR")
        for copy, original in (("P2", "PASS"), ("T2", "TEXT"), ("C2", "CURSOR")):
            for extension in ("QXD", "scn"):
                (cls.folder / f"{copy}.{extension}").write_bytes((cls.folder / f"{original}.{extension}").read_bytes())
        write_list(cls.folder, "SUITE.QXB", *SCRIPTS)

    def log(self):
        return (self.folder / "SUITE.LOG").read_bytes().decode()

    def test_jobs_and_shards_keep_the_list_order(self):
        cases = [
            # options, the scripts played in order
            (["-j", "1"], SCRIPTS),
            (["-j", "6"], SCRIPTS),
            (["-j", "4", "--shard", "1/2"], SCRIPTS[0::2]),
            (["-j", "4", "--shard", "2/2"], SCRIPTS[1::2]),
            (["--shard", "3/3"], SCRIPTS[2::3]),
        ]
        for options, scripts in cases:
            with self.subTest(options=options):
                self.assertEqual(run_tool(self.folder / "SUITE.QXB", *options), (1, expected_out(scripts), ""))
                self.assertEqual(self.log(), expected_log(scripts))

    def test_fast_plays_the_same_log_sooner(self):
        timings = {}
        for options in ([], ["--fast"]):
            with self.subTest(options=options):
                report = self.folder.parent / f"{self.folder.name}-fast{len(options)}.json"
                self.assertEqual(run_tool(self.folder / "SUITE.QXB", "--shard", "1/3", "--json", report, *options),
                                 (0, expected_out(SCRIPTS[0::3]), ""))
                self.assertEqual(self.log(), expected_log(SCRIPTS[0::3]))
                timings[bool(options)] = sum(s["seconds"] for s in json.loads(report.read_text())["scripts"])
        # Measured about 13 times faster for scripts this short; 3 is what
        # --fast promises, overhead included.
        self.assertLess(timings[True] * 3, timings[False], timings)

    def test_in_place_plays_in_the_folder_itself(self):
        # TARGET logs its keys into TARGET.LOG in the current directory.
        for options, writes_there in (([], False), (["--in-place"], True)):
            with self.subTest(options=options):
                (self.folder / "TARGET.LOG").unlink(missing_ok=True)
                self.assertEqual(run_tool(self.folder / "PASS.QXD", *options),
                                 (0, expected_out(["PASS.QXD"]), ""))
                self.assertEqual((self.folder / "TARGET.LOG").exists(), writes_there)

    def test_in_place_a_script_played_twice_is_not_played_twice_at_once(self):
        # At once, both runs appended to the one TEXT.ACT.
        write_list(self.folder, "TWICE.QXB", "TEXT.QXD", "TEXT.QXD")
        self.assertEqual(run_tool(self.folder / "TEXT.QXD", "--in-place")[0], 1)
        once = (self.folder / "TEXT.ACT").read_bytes()
        status, out, err = run_tool(self.folder / "TWICE.QXB", "--in-place", "-j", 2)
        self.assertEqual((status, out, err),
                         (1, expected_out(["TEXT.QXD", "TEXT.QXD"]),
                          "qxdtool: run: --in-place: TEXT.QXD is played more than once; playing one script at a time\n"))
        self.assertEqual((self.folder / "TEXT.ACT").read_bytes(), once)

    def test_the_sample_suite_gives_the_log_batch_playback_writes(self):
        folder = sample_folder()
        status, out, err = run_tool(folder / "SUITE.QXB", "-j", 3)
        self.assertEqual((status, out.splitlines()[-1], err), (1, "0 passed, 3 failed", ""))
        self.assertEqual((folder / "SUITE.LOG").read_bytes().decode("ascii"), play_sample_suite())

    def test_nothing_is_left_running_after_a_timeout(self):
        folder = program_folder("LOOPS")
        for options in ([], ["--fast"]):
            with self.subTest(options=options):
                status, out, err = run_tool(folder / "LOOPS.QXD", "--timeout", 5, "--keep-scratch", *options)
                self.assertEqual((status, out.splitlines()[0]),
                                 (1, "LOOPS.QXD: timed out: the log was not complete after 5 s"))
                scratch = re.fullmatch(r"qxdtool: run: the scratch copies are in (\S+)\n", err).group(1)

                def left_running():
                    processes = subprocess.run(["ps", "-eo", "stat,args"], capture_output=True, text=True).stdout
                    return [p for p in processes.splitlines() if scratch in p]

                # A killed process may take a moment to leave the process table.
                dosbox.poll_until(lambda: not left_running(), 5)
                self.assertEqual(left_running(), [])
                self.assertIn("mount c", (folder.parent / scratch / "1" / "dosbox.conf").read_text())


if __name__ == "__main__":
    unittest.main()
