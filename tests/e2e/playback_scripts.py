"""Scripts for playback tests, authored with `qxdtool build`, and the screens
TARGET.EXE draws, so that a capture can be written without recording it."""

import os
import pathlib
import subprocess

import dosbox

QXDTOOL = pathlib.Path(os.environ.get("VELLIMAR_QXDTOOL", dosbox.DOS_PROGRAMS.parent / "tools" / "qxdtool" / "qxdtool"))


def build(folder, name, spec):
    """Writes NAME.QXD (and NAME.scn) into `folder` from the text `spec`."""
    folder = pathlib.Path(folder)
    source = folder / f"{name}.txt"
    source.write_text(spec)
    subprocess.run([str(QXDTOOL), "build", str(source), "-o", str(folder / f"{name}.QXD")], check=True,
                   capture_output=True)
    source.unlink()


def target_screen(mode="B", last_key=None, echo="", cursor=None, delay=10, extra=""):
    """A screen block of TARGET in `mode` after the keys that echoed `echo`
    on row 6, the last of them `last_key` (four hex digits)."""
    cursor = cursor or (len(echo), 6)
    keys_line = " Keys read:" + (f" Last key {last_key}" if last_key else "")
    lines = [
        f"screen {delay} cursor={cursor[0]},{cursor[1]}",
        "  attribute 1F",
        "  legend t=70",
        "  attr 0 |" + "t" * 80,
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
