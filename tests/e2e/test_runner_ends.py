"""However qxdtool run ends (a signal it catches, its standard output closed
under it, kill -9), none of its DOSBox process groups is left and,
but after kill -9, its scratch folder is gone."""

import os
import pathlib
import signal
import subprocess
import tempfile
import unittest

import dosbox
from playback_scripts import QXDTOOL
from runner_scripts import program_folder, write_list


def children(pid):
    """{pid: (command name, process group)} of the processes whose parent is `pid`."""
    found = {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[1]) == pid:
            found[int(entry.name)] = (name, int(fields[2]))
    return found


def group_alive(group):
    try:
        os.killpg(group, 0)
        return True
    except ProcessLookupError:
        return False


def wait_until(condition, what, seconds=60):
    if not dosbox.poll_until(condition, seconds):
        raise AssertionError(f"{what} within {seconds} s")


class RunEndsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = program_folder("LOOPS", "EMPTY")
        # Two scripts that never end keep two DOSBoxes busy; EMPTY's line comes first.
        write_list(cls.folder, "LOOPS.QXB", "LOOPS.QXD", "LOOPS.QXD")
        write_list(cls.folder, "FIRST.QXB", "EMPTY.QXD", "LOOPS.QXD", "LOOPS.QXD")

    def start(self, target, options, dosboxes):
        """qxdtool run on `target`, once `dosboxes` DOSBoxes of it run:
        (process, scratch parent, their groups)."""
        scratch = pathlib.Path(tempfile.mkdtemp(prefix="qxdtool-run-ends-"))
        dosbox._scratch_roots.append(scratch)
        env = dict(os.environ, TMPDIR=str(scratch), VELLIMAR_DOS_DIR=str(dosbox.DOS_PROGRAMS))
        process = subprocess.Popen([str(QXDTOOL), "run", str(self.folder / target), "-j", "3", "--timeout", "120",
                                    *options], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        self.addCleanup(process.stderr.close)
        self.addCleanup(process.stdout.close)
        self.addCleanup(lambda: process.poll() is None and process.kill())
        wanted = {"dosbox": dosboxes}

        def all_started():
            names = [name for name, _ in children(process.pid).values()]
            return all(names.count(name) >= count for name, count in wanted.items())

        wait_until(all_started, "the DOSBoxes did not start")
        groups = {group for name, group in children(process.pid).values() if name in wanted}
        self.assertGreaterEqual(len(groups), sum(wanted.values()))
        return process, scratch, groups

    def assert_nothing_left(self, groups, scratch, scratch_gone=True):
        wait_until(lambda: not any(group_alive(g) for g in groups), f"groups {groups} still alive")
        if scratch_gone:
            self.assertEqual(list(scratch.iterdir()), [])

    def test_each_signal_kills_and_reaps_every_group_and_removes_the_scratch(self):
        cases = [
            (signal.SIGHUP, [], 129, "qxdtool: run: interrupted by SIGHUP\n"),
            (signal.SIGQUIT, [], 131, "qxdtool: run: interrupted by SIGQUIT\n"),
            (signal.SIGINT, [], 130, "qxdtool: run: interrupted by SIGINT\n"),
            (signal.SIGTERM, [], 143, "qxdtool: run: interrupted by SIGTERM\n"),
            (signal.SIGHUP, ["--fast"], 129, "qxdtool: run: interrupted by SIGHUP\n"),
        ]
        for number, options, status, err in cases:
            with self.subTest(signal=number.name, options=options):
                process, scratch, groups = self.start("LOOPS.QXB", options, 2)
                process.send_signal(number)
                out, error = process.communicate(timeout=60)
                self.assertEqual((process.returncode, error.decode()), (status, err))
                self.assert_nothing_left(groups, scratch)

    def test_a_closed_output_ends_the_run_at_once(self):
        # As `qxdtool run LIST | head -c 5`: the reader goes once EMPTY's line is there.
        process, scratch, groups = self.start("FIRST.QXB", [], 2)
        self.assertEqual(process.stdout.read(5), b"EMPTY")
        process.stdout.close()
        self.assertEqual(process.wait(timeout=60), 141)
        self.assertEqual(process.stderr.read().decode(), "qxdtool: run: standard output was closed\n")
        self.assert_nothing_left(groups, scratch)

    def test_kill_9_leaves_nothing_running(self):
        for options in ([], ["--fast"]):
            with self.subTest(options=options):
                process, scratch, groups = self.start("LOOPS.QXB", options, 2)
                process.kill()
                process.wait(timeout=10)
                # The scratch stays: nothing of qxdtool's runs after SIGKILL.
                self.assert_nothing_left(groups, scratch, scratch_gone=False)


if __name__ == "__main__":
    unittest.main()
