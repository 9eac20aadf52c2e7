"""The review of a failed run, as a tester goes through it: qxdtool run with
a report whose pictures differ in exactly the cells that changed (read back
from the PNG files), qxdtool diff naming them, qxdtool accept taking the live
screen, and the next run passing; the accepted files keep their bytes
through qxdtool text and build."""

import os
import pathlib
import shutil
import subprocess
import unittest

import dosbox
from playback_scripts import QXDTOOL, build
from runner_scripts import program_folder, run_tool

# TARGET B after "ok": row 6 shows "ok" with the cursor behind it. The
# expected screen differs in four ways: the text of row 6's second cell, the
# attribute of its first, a blocked-out title cell, and the cursor one row down.
REVIEW = """type "TARGET B" 2
key Enter 2
type "ok" 9
screen 10 cursor=2,7
  attribute 1F
  legend t=70 x=4E
  attr 0 |""" + "t" * 80 + """
  text 0 |XTARGET mode B
  text 2 | F2 palette  F3 cursor  F4 columns  Esc exit
  text 4 | Keys read: Last key 256B
  text 6 |ox
  attr 6 |x
  mask 0 |.
endscreen
key Esc 5
end
"""

# The report stays to be looked at.
ARTIFACTS = pathlib.Path(os.environ.get("VELLIMAR_ARTIFACTS", dosbox.DOS_PROGRAMS.parent / "e2e-artifacts")) / "review"

DIFF_TEXT = """screen #1
  row 0
    expected |XTARGET mode B
    actual   | TARGET mode B
              x
    blocked out at column 0, not compared
  row 6
    expected |ox
    actual   |ok
              ~^
    attribute at column 0: expected 4E, actual 1F
  cursor: expected row 7, column 2; actual row 6, column 2
  size: 80 x 25, page length 4096, as expected
1 screen and 0 palettes differ
"""


def qxdtool(*args):
    return subprocess.run([str(QXDTOOL), *map(str, args)], capture_output=True, text=True, timeout=60)


def pixels(png):
    """(width, height, RGB bytes) of a PNG, decoded by ImageMagick."""
    width, height = map(int, subprocess.run(["identify", "-format", "%w %h", str(png)], capture_output=True,
                                            text=True, check=True).stdout.split())
    data = subprocess.run(["convert", str(png), "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    assert len(data) == width * height * 3
    return width, height, data


def differing_cells(expected_png, actual_png, columns=80, rows=25):
    """The (column, row) cells whose pixels differ between two screen pictures."""
    width, height, expected = pixels(expected_png)
    size, _, actual = pixels(actual_png)
    assert (size, width % columns, height % rows) == (width, 0, 0)
    cell_width, cell_height = width // columns, height // rows
    cells = set()
    for y in range(height):
        row = expected[y * width * 3:(y + 1) * width * 3], actual[y * width * 3:(y + 1) * width * 3]
        for column in range(columns):
            part = slice(column * cell_width * 3, (column + 1) * cell_width * 3)
            if row[0][part] != row[1][part]:
                cells.add((column, y // cell_height))
    return cells


class ReviewTest(unittest.TestCase):
    def test_a_failed_run_is_reviewed_accepted_and_then_passes(self):
        folder = program_folder()
        build(folder, "REVIEW", REVIEW)
        report = folder / "report"

        status, out, err = run_tool(folder / "REVIEW.QXD", "--report", report, "--timeout", 60)
        self.assertEqual((status, out, err),
                         (1, "REVIEW.QXD: failed: screen #1 failed, screen #1 cursor location incorrect\n"
                             "0 passed, 1 failed\n", ""))
        self.assertTrue((folder / "REVIEW.ACT").exists(), "the live screen is kept beside the script")
        shutil.copytree(report, ARTIFACTS, dirs_exist_ok=True)
        page = (report / "index.html").read_text()
        for name in ("expected", "actual", "difference"):
            self.assertIn(f'src="1-REVIEW-screen-1-{name}.png"', page)
        # The cursor is drawn in both pictures, so both its cells differ.
        self.assertEqual(differing_cells(report / "1-REVIEW-screen-1-expected.png",
                                         report / "1-REVIEW-screen-1-actual.png"),
                         {(0, 0), (0, 6), (1, 6), (2, 6), (2, 7)})

        diff = qxdtool("diff", folder / "REVIEW.QXD")
        self.assertEqual((diff.returncode, diff.stdout, diff.stderr), (1, DIFF_TEXT, ""))

        accepted = qxdtool("accept", folder / "REVIEW.QXD")
        self.assertEqual((accepted.returncode, accepted.stderr), (0, ""))
        self.assertFalse((folder / "REVIEW.ACT").exists(), "everything was accepted")

        status, out, err = run_tool(folder / "REVIEW.QXD", "--timeout", 60)
        self.assertEqual((status, out, err), (0, "REVIEW.QXD: passed (1 comparison)\n1 passed, 0 failed\n", ""))
        self.assertEqual((folder / "REVIEW.LOG").read_bytes(), b"\tComparison of screen #1 - Passed\r\n")
        self.assertFalse((folder / "REVIEW.ACT").exists(), "a run that passed leaves no actual screens")

        text = qxdtool("text", folder / "REVIEW.QXD")
        self.assertEqual((text.returncode, text.stderr), (0, ""))
        self.assertIn("screen 10 columns=80 cursor=2,6 page=4096", text.stdout)
        (folder / "again.txt").write_text(text.stdout)
        built = qxdtool("build", folder / "again.txt", "-o", folder / "AGAIN.QXD")
        self.assertEqual((built.returncode, built.stderr), (0, ""))
        self.assertEqual((folder / "AGAIN.QXD").read_bytes(), (folder / "REVIEW.QXD").read_bytes())
        self.assertEqual((folder / "AGAIN.scn").read_bytes(), (folder / "REVIEW.scn").read_bytes())


if __name__ == "__main__":
    unittest.main()
