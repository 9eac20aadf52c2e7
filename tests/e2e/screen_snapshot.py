"""The text screen of a program running in DOSBox, read cell for cell: the
resident SNAPSHOT.EXE (tests/target/snapshot.cpp) copies it to SNAPnnn.BIN
at the program's first keyboard call after Scroll Lock goes down, and takes
no key from it."""

import time

import dosbox

SNAPSHOT_BYTES = 4 + 80 * 25 * 2


class Screen:
    """One copy of the text screen: the BIOS cursor, its shape and 80 x 25 cells."""

    def __init__(self, data):
        if len(data) != SNAPSHOT_BYTES:
            raise ValueError(f"a screen copy has {SNAPSHOT_BYTES} bytes, not {len(data)}")
        self.data = bytes(data)
        self.cursor = (data[0], data[1])  # column, row
        self.cursor_shape = data[2] | data[3] << 8
        self.cells = self.data[4:]

    def __eq__(self, other):
        return isinstance(other, Screen) and self.data == other.data

    def __hash__(self):
        return hash(self.data)

    def char(self, column, row):
        return self.cells[(row * 80 + column) * 2]

    def attribute(self, column, row):
        return self.cells[(row * 80 + column) * 2 + 1]

    def row(self, row, start=0, count=80):
        return "".join(chr(self.char(c, row)) for c in range(start, start + count))

    def row_cells(self, row):
        return self.cells[row * 160:(row + 1) * 160]

    def attributes(self):
        return set(self.cells[1::2])

    def lit(self, column, row):
        """Whether the highlight bar lies on a blank of a box (17h XOR 3Eh)."""
        return self.attribute(column, row) == 0x17 ^ 0x3E

    def text(self):
        return "\n".join(self.row(r) for r in range(25))


def differences(got, want):
    """What tells two screens apart, one line for the cursor position and for
    each row that differs (its characters and the cells that differ), or [].
    The cursor shape is left out: DOSBox's BIOS and the simulated PC's set
    different ones for mode 7."""
    found = []
    if got.cursor != want.cursor:
        found.append(f"cursor at {got.cursor}, expected {want.cursor}")
    for row in range(25):
        if got.row_cells(row) == want.row_cells(row):
            continue
        cells = [f"{c}: {got.char(c, row):02X}/{got.attribute(c, row):02X} "
                 f"not {want.char(c, row):02X}/{want.attribute(c, row):02X}"
                 for c in range(80) if (got.char(c, row), got.attribute(c, row)) != (want.char(c, row), want.attribute(c, row))]
        found.append(f"row {row} {got.row(row)!r}, expected {want.row(row)!r}; character/attribute at "
                     + ", ".join(cells[:6]) + (" ..." if len(cells) > 6 else ""))
    return found


class Snapshots:
    """Takes copies of the screen of the DOSBox `box` (which ran SNAPSHOT)
    from the files it writes on `drive`."""

    def __init__(self, box, drive):
        self.box = box
        self.drive = drive
        self.taken = 0

    def take(self, attempts=4):
        """The screen now. The copy is taken at the program's next keyboard
        call, so a program that does not read keys yet is asked again."""
        # The copy is taken at a keyboard call before the program reads what
        # was typed last: give it time to act on those keys first.
        time.sleep(0.4)
        for _ in range(attempts):
            path = self.drive / f"SNAP{self.taken:03d}.BIN"
            # Held long enough for a keyboard call to see it held.
            self.box._xdotool("keydown", "Scroll_Lock")
            time.sleep(0.2)
            self.box._xdotool("keyup", "Scroll_Lock")
            deadline = time.monotonic() + 3
            while time.monotonic() < deadline:
                if path.exists() and path.stat().st_size == SNAPSHOT_BYTES:
                    self.taken += 1
                    return Screen(path.read_bytes())
                time.sleep(0.1)
        raise dosbox.DosboxError("no screen copy was taken")
