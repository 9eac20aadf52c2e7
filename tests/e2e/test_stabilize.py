"""qxdtool stabilize on TARGET C, which shows the time, the date and the
tick count among fixed text: the first run fails in exactly those cells;
stabilize --write blocks them out and nothing else (read back with qxdtool
text: the old mask plus exactly those cells), after which five runs pass and
a change of the fixed text still fails in exactly the changed cell. A screen
that differs the same way in every run is reported as a real difference and
its screen file is left as it was."""

import glob
import json
import os
import re
import subprocess
import unittest

import dosbox
from playback_scripts import QXDTOOL, build, target_screen
from runner_scripts import program_folder
from test_runner_review import pixels

CLOCK_ROW = 10
CLOCK_TEXT = " Time ??:??:??  Date ??-??-????  Ticks ???????  fixed text"
# The cells TARGET C fills with digits: '?' can never be what it shows.
DIGIT_CELLS = {(column, CLOCK_ROW) for column, c in enumerate(CLOCK_TEXT) if c == "?"}
# Blocked out when recorded; stabilize must keep them so.
OLD_MASK_ROW = 20
OLD_BLOCKED = {(column, OLD_MASK_ROW) for column in range(30, 36)}

CLOCK = ('type "TC" 2\nkey Enter 2\n' +
         target_screen(mode="C", cursor=(0, 6), delay=18,
                       extra=f"  text {CLOCK_ROW} |{CLOCK_TEXT}\n  mask {OLD_MASK_ROW} |{'#' * 30}......\n") +
         "key Esc 5\nend\n")
# TARGET B's screen with "Keys took:" where it shows "Keys read:", every run alike.
REAL = ('type "TARGET B" 2\nkey Enter 2\n' + target_screen(cursor=(0, 6), delay=9, extra="  text 4 | Keys took:\n") +
        "key Esc 5\nend\n")

UNSTABLE_COLOUR = bytes([0xFF, 0x80, 0x00])


def have_faketime():
    return bool(glob.glob("/usr/lib/*/faketime/libfaketime.so.1") + glob.glob("/usr/lib/faketime/libfaketime.so.1"))


def tool(*args, timeout=280):
    done = subprocess.run([str(QXDTOOL), *map(str, args)], capture_output=True, text=True, timeout=timeout,
                          env=dict(os.environ, VELLIMAR_DOS_DIR=str(dosbox.DOS_PROGRAMS)))
    return done.returncode, done.stdout, done.stderr


def cells_of(ranges):
    """(column, row) of each "row R, column C" or "row R, columns A-B, C-D" in a text."""
    cells = set()
    for row, spans in re.findall(r"row (\d+), columns? ([\d, -]*\d)", ranges):
        for span in spans.split(", "):
            first, _, last = span.partition("-")
            cells |= {(column, int(row)) for column in range(int(first), int(last or first) + 1)}
    return cells


def failing_cells(diff_output):
    """The cells diff marks as other text (^) or another attribute (~) under each row it shows."""
    cells = set()
    lines = diff_output.splitlines()
    for at, line in enumerate(lines):
        row = re.fullmatch(r"\s*row (\d+)", line)
        if not row or at + 3 >= len(lines):
            continue
        start = lines[at + 1].index("|") + 1
        marks = lines[at + 3]
        cells |= {(p - start, int(row.group(1))) for p in range(start, len(marks)) if marks[p] in "^~"}
    return cells


def blocked_cells(text):
    """The blocked-out cells of the mask rows of a script's text."""
    cells = set()
    for row, pattern in re.findall(r"^\s*mask (\d+) \|(.*)$", text, re.M):
        cells |= {(column, int(row)) for column, c in enumerate(pattern) if c == "."}
    return cells


def cells_in_colour(png, colour, columns=80, rows=25):
    width, height, data = pixels(png)
    cell_width, cell_height = width // columns, height // rows
    found = set()
    for y in range(height):
        for x in range(width):
            if data[(y * width + x) * 3:(y * width + x) * 3 + 3] == colour:
                found.add((x // cell_width, y // cell_height))
    return found


@unittest.skipUnless(have_faketime(), "libfaketime is not installed (Debian package faketime)")
class StabilizeTest(unittest.TestCase):
    def setUp(self):
        self.folder = program_folder()
        (self.folder / "TC.BAT").write_bytes(b"@TARGET C\r\n")
        build(self.folder, "CLOCK", CLOCK)
        build(self.folder, "REAL", REAL)
        self.clock = self.folder / "CLOCK.QXD"

    def test_unstable_cells_are_blocked_out_and_the_fixed_text_still_compared(self):
        status, out, err = tool("run", self.clock)
        self.assertEqual(1, status, out + err)
        _, diff, _ = tool("diff", self.clock)
        self.assertEqual(DIGIT_CELLS, failing_cells(diff), diff)
        _, text_before, _ = tool("text", self.clock)
        self.assertEqual(OLD_BLOCKED, blocked_cells(text_before))

        report = self.folder / "report"
        status, out, err = tool("stabilize", self.clock, "--json", self.folder / "masks.json", "--report", report)
        self.assertEqual(0, status, out + err)
        for heading in ("run 1 of 3, the host's clock:", "run 2 of 3, the clock from 2031-12-31 23:59:50:",
                        "run 3 of 3, the clock from 1994-06-14 09:13:06:"):
            self.assertIn(heading, out)
        self.assertIn('CLOCK.QXD screen #1: row 10, columns 6-7, 9-10, 12-13 ("??:??:??" as expected), '
                      "differs in 3 of 3 runs", out)
        self.assertIn("21 unstable cells in 1 screen: CLOCK.QXD screen #1 (21); --write blocks them out", out)
        self.assertEqual(DIGIT_CELLS, cells_of("\n".join(l for l in out.splitlines() if "differs in" in l)), out)
        _, text, _ = tool("text", self.clock)
        self.assertEqual(text_before, text, "without --write nothing changes")
        screen = json.loads((self.folder / "masks.json").read_text())["scripts"][0]["screens"][0]
        proposed = {(c, r) for r, row in enumerate(screen["mask"]) for c, x in enumerate(row) if x == "."}
        self.assertEqual(OLD_BLOCKED | DIGIT_CELLS, proposed)
        self.assertEqual(DIGIT_CELLS, cells_in_colour(report / "1-CLOCK-screen-1-expected.png", UNSTABLE_COLOUR))

        status, out, err = tool("stabilize", self.clock, "--write")
        self.assertEqual(0, status, out + err)
        self.assertIn("blocked out 21 cells of 1 screen: CLOCK.QXD screen #1 (21)", out)
        _, text_after, _ = tool("text", self.clock)
        self.assertEqual(OLD_BLOCKED | DIGIT_CELLS, blocked_cells(text_after), text_after)
        # Nothing but the mask changed: the text without its mask lines is the same.
        no_masks = lambda t: re.sub(r"^\s*mask.*\n", "", t, flags=re.M)
        self.assertEqual(no_masks(text_before), no_masks(text_after))

        for attempt in range(5):
            status, out, err = tool("run", self.clock)
            self.assertEqual(0, status, f"run {attempt + 1}: " + out + err)

        (self.folder / "TC.BAT").write_bytes(b"@TARGET C TARGET.LOG CHANGED\r\n")
        status, out, err = tool("run", self.clock)
        self.assertEqual(1, status, out + err)
        _, diff, _ = tool("diff", self.clock)
        self.assertEqual({(0, 0)}, failing_cells(diff), diff)

    def test_a_difference_of_every_run_is_real_and_its_mask_stays(self):
        screen_file = self.folder / "REAL.scn"
        before = screen_file.read_bytes()
        status, out, err = tool("stabilize", self.folder / "REAL.QXD", "--write")
        self.assertEqual(1, status, out + err)
        self.assertIn('REAL.QXD screen #1: row 4, columns 6-9: expected "took", every run "read": a real difference; '
                      "review it with qxdtool diff and accept", out)
        self.assertIn("no unstable cells", out)
        self.assertEqual(before, screen_file.read_bytes())


if __name__ == "__main__":
    unittest.main()
