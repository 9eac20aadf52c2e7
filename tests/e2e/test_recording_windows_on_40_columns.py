"""The recorder's windows on a 40-column screen, in DOSBox under Xvfb: RECTEST
records TARGET B, which F4 switches from 80 to 40 columns, with SNAPSHOT
below the recorder to copy the screen. The popup, the capture menu and the
Time Delay box are the 80-column ones moved with their block from column 20
to column 2; the mask editor's help box is 38 x 8, its words in six lines,
at column 1 of row 16 and at the top-left corner; and after each window the
screen is back exactly."""

import unittest

import dosbox
from dos_output import wait_for_unload
from screen_snapshot import Snapshots

HOT_KEY = "ctrl+shift+t"
BLOCK_ROWS = range(7, 22)
BLOCK_WIDTH = 36
# Each window with the keys that open it from the popup, and a row of it
# with a text that shows it is drawn.
WINDOWS = (("the popup", (), 10, "Capture Screen"),
           ("the capture menu", ("c",), 10, "Full Screen"),
           ("the Time Delay box", ("t",), 12, "Enter Time Delay"))
HELP_LINES = ("Define the screen blockout mask.", "Use Arrow keys to select position;",
              "hold down Shift while pressing", "arrow key to toggle blockout.",
              "Press RETURN when done;", "press ESC to abort.")


def read_if_there(path):
    return path.read_text() if path.exists() else ""


def cell(screen, columns, column, row):
    """(character, attribute) of a cell of a screen `columns` wide."""
    at = (row * columns + column) * 2
    return screen.cells[at], screen.cells[at + 1]


def block_shown(screen, columns):
    """Whether the top row of the popup's block is blank in its attribute (70h)."""
    left = 20 if columns == 80 else 2
    return all(cell(screen, columns, c, BLOCK_ROWS[0]) == (0x20, 0x70) for c in range(left, left + BLOCK_WIDTH))


def row_text(screen, columns, row, start=0, count=None):
    count = columns - start if count is None else count
    return "".join(chr(cell(screen, columns, c, row)[0]) for c in range(start, start + count))


class RecorderWindowsOn40Columns(unittest.TestCase):
    def test_each_window_fits_40_columns_and_the_screen_comes_back_exactly(self):
        drive = dosbox.scratch_drive(*[dosbox.dos_program(p) for p in
                                       ("VELLIMAR.EXE", "RECTEST.EXE", "SNAPSHOT.EXE", "TARGET.EXE", "KTEST.EXE")])
        commands = ["SNAPSHOT", "RECTEST R40 TARGET on 40 columns", "TARGET B T40.LOG", *wait_for_unload(), "exit"]
        log = drive / "T40.LOG"
        with dosbox.InteractiveDosbox(drive, commands, timeout=300) as box:
            snapshots = Snapshots(box, drive)

            def screen_showing(condition, what):
                shown = []

                def copied():
                    shown[:] = [snapshots.take()]
                    return condition(shown[0])
                box.wait_for(copied, f"a screen showing {what}")
                return shown[0]

            def popup(columns):
                # Keys typed before the popup is open would go to TARGET.
                box.key(HOT_KEY, delay_ms=300)
                screen_showing(lambda s: block_shown(s, columns), "the popup's block")

            def window(keys, columns, row, text):
                popup(columns)
                box.key(*keys, delay_ms=250)
                return screen_showing(lambda s: text in row_text(s, columns, row), text)

            def back_to(before, what):
                box.key("Escape", delay_ms=250)
                screen_showing(lambda s: s == before, f"the screen as it was after {what}")

            box.wait_for(lambda: "S T" in read_if_there(log), "TARGET to start")
            at_80 = {}
            before_80 = screen_showing(lambda s: row_text(s, 80, 0, 1, 13) == "TARGET mode B", "TARGET")
            for what, keys, row, text in WINDOWS:
                at_80[what] = window(keys, 80, row, text)
                back_to(before_80, what)

            box.key("F4", delay_ms=250)
            box.wait_for(lambda: "K 3E00" in read_if_there(log), "F4")
            # On 40 columns row 1 starts where the 80-column title bar goes on.
            before = screen_showing(lambda s: cell(s, 40, 0, 1)[1] == 0x1F, "TARGET on 40 columns")
            for what, keys, row, text in WINDOWS:
                with self.subTest(what):
                    shown = window(keys, 40, row, text)
                    for r in range(25):
                        for c in range(40):
                            in_block = r in BLOCK_ROWS and 2 <= c < 2 + BLOCK_WIDTH
                            expected = cell(at_80[what], 80, c + 18, r) if in_block else cell(before, 40, c, r)
                            self.assertEqual(cell(shown, 40, c, r), expected, f"column {c} row {r}")
                    back_to(before, what)

            # Disable Areas: the help box below, then on top once the cursor
            # is past row 12.
            below = window(("c", "d"), 40, 17, HELP_LINES[0])
            box.key(*["Down"] * 13, delay_ms=200)
            on_top = screen_showing(lambda s: HELP_LINES[0] in row_text(s, 40, 1), "the help box on top")
            for where, shown, left, top in (("below", below, 1, 16), ("on top", on_top, 0, 0)):
                with self.subTest(where):
                    self.assertEqual(row_text(shown, 40, top, left, 38), "\xda" + "\xc4" * 36 + "\xbf")
                    for line, text in enumerate(HELP_LINES, 1):
                        self.assertEqual(row_text(shown, 40, top + line, left, 38), "\xb3 " + text.ljust(35) + "\xb3")
                    self.assertEqual(row_text(shown, 40, top + 7, left, 38), "\xc0" + "\xc4" * 36 + "\xd9")
                    box_cells = {(c, r) for r in range(top, top + 8) for c in range(left, left + 38)}
                    shadow = {(left + 38, r) for r in range(top + 1, top + 9)} | {(c, top + 8) for c in
                                                                                    range(left + 1, left + 39)}
                    self.assertEqual({chr(cell(shown, 40, c, r)[0]) for c, r in shadow}, {"\xdb"})
                    self.assertEqual(len({cell(shown, 40, c, r)[1] for c, r in box_cells}), 1, "one attribute")
                    self.assertEqual(len({cell(shown, 40, c, r)[1] for c, r in shadow}), 1, "one shadow attribute")
                    for r in range(25):
                        for c in range(40):
                            if (c, r) not in box_cells | shadow:
                                self.assertEqual(cell(shown, 40, c, r), cell(before, 40, c, r), f"column {c} row {r}")
            back_to(before, "the mask editor")

            popup(40)
            box.key("e", delay_ms=250)
            box.key("Escape", delay_ms=250)
            box.wait_for(lambda: "K 011B" in read_if_there(log), "TARGET to end")
            box.wait_for_exit()


if __name__ == "__main__":
    unittest.main()
