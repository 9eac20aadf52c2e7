"""Scripts for playback tests, authored with `qxdtool build`, and the screens
TARGET.EXE draws, so that a capture can be written without recording it."""

import os
import pathlib
import subprocess

import dosbox

QXDTOOL = pathlib.Path(os.environ.get("VELLIMAR_QXDTOOL", dosbox.DOS_PROGRAMS.parent / "tools" / "qxdtool" / "qxdtool"))


def build(folder, name, script_text):
    """Writes NAME.QXD (and NAME.scn) into `folder` from the source text `script_text`."""
    folder = pathlib.Path(folder)
    source = folder / f"{name}.txt"
    source.write_text(script_text)
    subprocess.run([str(QXDTOOL), "build", str(source), "-o", str(folder / f"{name}.QXD")], check=True,
                   capture_output=True)
    source.unlink()


# The S3's 132-column text mode (TARGET WIDE) keeps 8 KiB pages.
WIDE_PAGE_BYTES = 8192


def target_screen(mode="B", last_key=None, echo="", cursor=None, delay=10, extra="", columns=80):
    """A screen block of TARGET in `mode` after the keys that echoed `echo`
    on row 6, the last of them `last_key` (four hex digits); 132 `columns`
    for TARGET WIDE."""
    cursor = cursor or (len(echo), 6)
    keys_line = " Keys read:" + (f" Last key {last_key}" if last_key else "")
    geometry = f" columns=132 page={WIDE_PAGE_BYTES}" if columns == 132 else ""
    lines = [
        f"screen {delay}{geometry} cursor={cursor[0]},{cursor[1]}",
        "  attribute 1F",
        "  legend t=70",
        "  attr 0 |" + "t" * columns,
        f"  text 0 | TARGET mode {mode}",
        "  text 2 | F2 palette  F3 cursor  F4 columns  Esc exit",
        f"  text 4 |{keys_line}",
    ]
    if echo:
        lines.append(f"  text 6 |{echo}")
    lines += [line for line in extra.splitlines() if line.strip()]
    lines.append("endscreen")
    return "\n".join(lines) + "\n"


# The palette DOSBox's VGA starts with in mode 3, and TARGET's after one F2
# (register 1 goes from 01 to 02).
START_PALETTE = "00 01 02 03 04 05 14 07 38 39 3A 3B 3C 3D 3E 3F 00"
PALETTE_AFTER_F2 = "00 02 02 03 04 05 14 07 38 39 3A 3B 3C 3D 3E 3F 00"


def line_screen(lines, typed="", delay=3):
    """A screen block of TARGET L after it has read `lines`, with `typed`
    echoed by DOS on the next row. TARGET writes each line from column 0 from
    row 6 on, back to row 6 after row 24. DOS echoes a read's keys over what
    the row holds (characters only) and its Enter as CR LF, which at row 24
    scrolls the screen up and brings in a row of attribute 07."""
    rows = [" TARGET mode L", "", " F2 palette  F3 cursor  F4 columns  Esc exit", "", " Keys read:"] + [""] * 20
    attributes = ["t" * 80] + ["f" * 80] * 24
    row = 6

    def overlay(at, text):
        rows[at] = text + rows[at][len(text):]

    for line in lines:
        overlay(row, line)
        if row == 24:
            rows[:] = rows[1:] + [""]
            attributes[:] = attributes[1:] + ["s" * 80]
        overlay(row, line)
        attributes[row] = "f" * len(line) + attributes[row][len(line):]
        row = row + 1 if row + 1 < 25 else 6
    overlay(row, typed)
    block = [f"screen {delay} cursor={len(typed)},{row}", "  attribute 1F", "  legend t=70 f=1F s=07"]
    block += [f"  attr {r} |{codes}" for r, codes in enumerate(attributes) if codes != "f" * 80]
    block += [f"  text {r} |{text}" for r, text in enumerate(rows) if text]
    return "\n".join(block + ["endscreen"]) + "\n"
