"""The text screen of a program running in DOSBox, read cell for cell: the
resident SNAPSHOT.EXE (tests/target/snapshot.cpp) copies it to SNAPnnn.BIN
at the program's first keyboard call after Scroll Lock goes down, and takes
no key from it. Each copy also tells how many keys the program had read
and the BIOS tick count, so a test waits for keys to be acted on, and for
emulated time to pass, by the copies alone."""

import struct
import time

import dosbox

SCREEN_BYTES = 4 + 80 * 25 * 2
# What SNAPSHOT adds: the key reads so far (a word) and the tick count (a double word).
SNAPSHOT_BYTES = SCREEN_BYTES + 6
TICKS_A_DAY = 0x1800B0


class Screen:
    """One copy of the text screen: the BIOS cursor, its shape and 80 x 25
    cells; from SNAPSHOT also `keys_read` and `ticks`, else None."""

    def __init__(self, data):
        if len(data) not in (SCREEN_BYTES, SNAPSHOT_BYTES):
            raise ValueError(f"a screen copy has {SCREEN_BYTES} or {SNAPSHOT_BYTES} bytes, not {len(data)}")
        self.data = bytes(data[:SCREEN_BYTES])
        self.keys_read, self.ticks = (struct.unpack_from("<HI", data, SCREEN_BYTES) if len(data) == SNAPSHOT_BYTES
                                      else (None, None))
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

    def take(self, attempts=4, keys_read=0):
        """The screen now: the copy taken at the program's next keyboard call
        once it has read `keys_read` keys, and so acted on them. A program
        that does not call the keyboard yet is asked again."""
        for _ in range(attempts):
            screen = self._copy()
            while screen is not None and screen.keys_read < keys_read and time.monotonic() < self.box.deadline:
                screen = self._copy()
            if screen is not None and screen.keys_read >= keys_read:
                return screen
        raise dosbox.DosboxError(f"no screen copy was taken after {keys_read} keys read")

    def _copy(self):
        path = self.drive / f"SNAP{self.taken:03d}.BIN"
        # Held until the copy is there: SNAPSHOT takes it while the key is down.
        self.box._xdotool("keydown", "Scroll_Lock")
        try:
            if not dosbox.poll_until(lambda: path.exists() and path.stat().st_size == SNAPSHOT_BYTES, 3):
                return None
        finally:
            self.box._xdotool("keyup", "Scroll_Lock")
        self.taken += 1
        return Screen(path.read_bytes())

    def ticks_later(self, since, ticks, what, keys_read=0):
        """Copies the screen until `ticks` BIOS ticks have passed since the
        copy `since`: emulated time, however slowly the host runs it."""
        screen = since
        # The count starts again at midnight.
        while (screen.ticks - since.ticks) % TICKS_A_DAY < ticks:
            if time.monotonic() > self.box.deadline:
                raise dosbox.DosboxError(f"gave up waiting for {what}")
            screen = self.take(keys_read=keys_read)
        return screen
