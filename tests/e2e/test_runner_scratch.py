"""qxdtool run's scratch copies: each goes as its script ends, so a small
scratch disk plays a whole list; files keep their dates (DIR in DOS shows
the folder's); links stay links and special files are left out with a note;
a full scratch disk is named, before and during a script."""

import datetime
import os
import pathlib
import re
import subprocess
import tempfile
import time
import unittest

import dosbox
from playback_scripts import build
from runner_scripts import program_folder, run_tool, write_list

# DATES.BAT lists OLD.TXT into DATES.ACT, which comes back beside DATES.QXD.
DATES = 'type "DATES" 2\nkey Enter 2\ntype "REM" 5\nkey Enter 5\nend\n'
# FILL.BAT fills the scratch disk with copies of BIG.DAT and then never reads a key.
FILL = 'type "FILL" 2\nkey Enter 2\ntype "xyz" 5\nend\n'


def small_disk(test, kilobytes):
    """A tmpfs of `kilobytes` for TMPDIR, unmounted after the test; skips the test where none can be mounted."""
    mount_point = pathlib.Path(tempfile.mkdtemp(prefix="qxdtool-small-disk-"))
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={kilobytes}k", "tmpfs", str(mount_point)],
                          capture_output=True, text=True)
    if done.returncode != 0:
        mount_point.rmdir()
        test.skipTest(f"cannot mount a small tmpfs here (needs root): {done.stderr.strip()}")
    test.addCleanup(mount_point.rmdir)
    test.addCleanup(subprocess.run, ["umount", str(mount_point)], check=True)
    return mount_point


def run_in(tmpdir, *args):
    os.environ["TMPDIR"], before = str(tmpdir), os.environ.get("TMPDIR")
    try:
        return run_tool(*args)
    finally:
        if before is None:
            del os.environ["TMPDIR"]
        else:
            os.environ["TMPDIR"] = before


class ScratchTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = program_folder("EMPTY", "PASS")
        build(cls.folder, "DATES", DATES)
        (cls.folder / "DATES.BAT").write_bytes(b"@DIR OLD.TXT >DATES.ACT\r\n")
        (cls.folder / "OLD.TXT").write_bytes(b"recorded long ago\r\n")
        cls.date = datetime.datetime(2019, 3, 7, 10, 20)
        os.utime(cls.folder / "OLD.TXT", (cls.date.timestamp(), cls.date.timestamp()))

    def test_a_small_scratch_disk_plays_a_whole_list_one_copy_at_a_time(self):
        # About 120 KB a script (VELLIMAR.EXE is 80 KB): two copies fit, not six.
        tmpdir = small_disk(self, 300)
        write_list(self.folder, "SIX.QXB", *["EMPTY.QXD"] * 5, "PASS.QXD")
        self.assertEqual(run_in(tmpdir, self.folder / "SIX.QXB", "-j", 1),
                         (0, "EMPTY.QXD: passed (0 comparisons)\n" * 5 + "PASS.QXD: passed (1 comparison)\n"
                             "6 passed, 0 failed\n", ""))
        self.assertEqual(list(tmpdir.iterdir()), [])

    def test_a_program_that_lists_dates_sees_the_dates_of_the_folder(self):
        self.assertEqual(run_tool(self.folder / "DATES.QXD"), (0, "DATES.QXD: passed (0 comparisons)\n"
                                                                 "1 passed, 0 failed\n", ""))
        listing = (self.folder / "DATES.ACT").read_text()
        # DOSBox writes the date day first.
        self.assertRegex(listing, r"OLD\s+TXT\s+19 07-03-2019 10:20")

    def test_links_stay_links_and_special_files_are_left_out_with_a_note(self):
        folder = program_folder("PASS")
        outside = pathlib.Path(tempfile.mkdtemp(prefix="qxdtool-outside-"))
        dosbox._scratch_roots.append(outside)
        (outside / "BIG.DAT").write_bytes(b"x" * 4096)
        (folder / "OUT").symlink_to(outside)
        (folder / "DANGLING").symlink_to(folder / "NOWHERE")
        (folder / "LOOP").symlink_to("LOOP")
        os.mkfifo(folder / "PIPE")
        write_list(folder, "TWO.QXB", "PASS.QXD", "PASS.QXD")
        status, out, err = run_tool(folder / "TWO.QXB", "-j", 1, "--keep-scratch")
        self.assertEqual((status, out), (0, "PASS.QXD: passed (1 comparison)\n" * 2 + "2 passed, 0 failed\n"))
        note, kept = err.splitlines()
        self.assertEqual(note, "qxdtool: run: PIPE: not a file or folder, left out of the copies")
        copy = pathlib.Path(re.fullmatch(r"qxdtool: run: the scratch copies are in (\S+)", kept).group(1)) / "1" / "C"
        dosbox._scratch_roots.append(copy.parent.parent)
        self.assertEqual({name: os.readlink(copy / name) for name in ("OUT", "DANGLING", "LOOP")},
                         {"OUT": str(outside), "DANGLING": str(folder / "NOWHERE"), "LOOP": "LOOP"})
        self.assertFalse(os.path.lexists(copy / "PIPE"))

    def test_a_full_scratch_disk_is_named_before_and_during_a_script(self):
        folder = program_folder("PASS")
        build(folder, "FILL", FILL)
        (folder / "BIG.DAT").write_bytes(b"x" * 100_000)
        (folder / "FILL.BAT").write_bytes(b"COPY BIG.DAT B1\r\nCOPY BIG.DAT B2\r\nCOPY BIG.DAT B3\r\n:A\r\nGOTO A\r\n")
        too_small = small_disk(self, 64)
        status, out, err = run_in(too_small, folder / "PASS.QXD")
        self.assertEqual((status, err), (1, ""))
        self.assertRegex(out.splitlines()[0], r"^PASS\.QXD: failed: cannot prepare(:| the scratch copy:) cannot copy "
                                              r"\S+ .*No space left on device$")
        self.assertEqual(list(too_small.iterdir()), [])
        # The copy fits; the program then fills the disk, and the log could never close.
        tmpdir = small_disk(self, 400)
        started = time.monotonic()
        status, out, err = run_in(tmpdir, folder / "FILL.QXD", "--timeout", 120)
        self.assertEqual((status, err), (1, ""))
        self.assertRegex(out.splitlines()[0],
                         rf"^FILL\.QXD: failed: the log cannot be written: the disk of {re.escape(str(tmpdir))}/"
                         r"qxdtool-run-\w+ is full$")
        self.assertLess(time.monotonic() - started, 60)
        self.assertEqual(list(tmpdir.iterdir()), [])


if __name__ == "__main__":
    unittest.main()
