"""VELLIMAR's resident size in each mode it has, from the memory chain in
DOSBox, against what the link's resident check computed for the same EXE
and the capture room the mode's scripts ask for.

Prints the table of docs/kernel.md; from tests/e2e:

    VELLIMAR_DOS_DIR=../../build/dos VELLIMAR_DOS_BUILD=../../build/dos-build python3 -m unittest -v test_resident_sizes
"""

import os
import pathlib
import re
import subprocess
import unittest

import dosbox
from dos_output import resident_block_paragraphs, wait_for_unload
from playback_scripts import build

CHECK = pathlib.Path(__file__).resolve().parents[2] / "platform" / "dos" / "check_resident.py"
DOS_BUILD = pathlib.Path(os.environ.get("VELLIMAR_DOS_BUILD", pathlib.Path(__file__).resolve().parents[2] / "build"
                                        / "dos-build"))

# mode -> the commands that go resident, the ELF the link checked, the
# check's line for what that mode keeps and the capture room it keeps for
# the 80-column script it plays: plain playback keeps the core and the
# player, the debug modes the optional part and the debug windows besides
# (not the options' code).
VELLIMAR_ELF = DOS_BUILD / "vellimar" / "vellimar.elf"
MODES = {
    "playback (VELLIMAR)": (["VELLIMAR SIZE"], "VELLIMAR", VELLIMAR_ELF, "resident, plain playback", 80),
    # The options of a headless run keep their code besides the debug modes',
    # and the room their script needs (the block in upper memory is the
    # layout's own; conventional memory reserves the largest, test_load_high.py).
    "playback with SETTLE or ACTUAL (VELLIMAR)": (["SET VELLIMAR=SETTLE=2 ACTUAL", "VELLIMAR SIZE", "SET VELLIMAR="],
                                                  "VELLIMAR", VELLIMAR_ELF, "resident, playback with options", 80),
    "playback with SPEED only (VELLIMAR)": (["SET VELLIMAR=SPEED=HALF", "VELLIMAR SIZE", "SET VELLIMAR="], "VELLIMAR",
                                            VELLIMAR_ELF, "resident, plain playback", 80),
    "Run Until Error (PLAYTEST R)": (["PLAYTEST R SIZE"], "PLAYTEST", DOS_BUILD / "tests" / "target" / "playtest.elf",
                                     "resident, debug playback", 80),
}


# What going resident keeps of the capture room, mask and cells in bytes
# (vellimar/engine/capture_room.h): none for scripts without screens; for
# 80-column screens 25 rows of 10 mask bytes and the busiest such screen
# packed, eight blocks; for 132 columns 25 rows of 17 mask bytes, made even,
# and fourteen blocks; for a recording the whole mask and 25 rows of 132 cells.
CAPTURE_ROOM = {None: (0, 0), 80: (250, 8 * 512), 132: (426, 14 * 512), "recording": (1024, 25 * 132 * 2)}


def unused_code_room(elf, kept):
    """The code room the layout `kept` (the check's line) leaves unused, as the check prints it."""
    name = kept.removeprefix("resident, ")
    found = re.search(rf"^unused code room, {name}: (\d+) bytes", check_lines(elf), re.MULTILINE)
    return int(found[1]) if found else 0


def capture_room_kept(kind, elf=None, kept=None):
    """The room's bytes that going resident keeps behind the link's figure, in
    whole paragraphs: the mask goes into the code room that the layout `kept`
    of `elf` leaves unused where it fits (without them, a layout that has none)."""
    mask, cells = CAPTURE_ROOM[kind]
    if elf is not None and mask <= unused_code_room(elf, kept):
        mask = 0
    return (mask + cells + 15) & ~15


# A screen record of 80 columns whose capture compares no cell, so that the
# debug modes never stop at it.
UNCOMPARED_SCREEN = "screen 5\n  mask-all blocked\nendscreen\n"


def check_lines(elf):
    """What the resident check prints for `elf`."""
    return subprocess.run(["/usr/bin/python3", str(CHECK), str(elf)], capture_output=True, text=True,
                          check=True).stdout


def largest_total(elf):
    """The largest layout's total bytes as the resident check prints them:
    what conventional memory takes by default in every mode."""
    return max(map(int, re.findall(r"^resident, .*total (\d+) bytes$", check_lines(elf), re.MULTILINE)))


def computed_split(elf, kept):
    """kept code, moved data and total bytes as the resident check prints them."""
    code, data, total = map(int, re.search(rf"^{kept}: kept code (\d+) bytes, moved data (\d+) bytes.*total (\d+) bytes",
                                           check_lines(elf), re.MULTILINE).groups())
    return code, data, total


def recording_size():
    """What conventional memory reserves for every mode of VELLIMAR.EXE:
    the largest layout with a recording's capture room (the largest, a debug
    mode's, leaves no code room unused)."""
    return largest_total(VELLIMAR_ELF) + capture_room_kept("recording")


class ResidentSizes(unittest.TestCase):
    def test_the_block_in_the_memory_chain_is_what_the_link_computed_in_every_mode(self):
        rows = []
        for mode, (commands, owner, elf, kept, room_kind) in MODES.items():
            with self.subTest(mode=mode):
                drive = dosbox.scratch_drive(*[dosbox.dos_program(p) for p in
                                               ("VELLIMAR.EXE", "PLAYTEST.EXE", "TARGET.EXE", "INSPECT.EXE",
                                                "KTEST.EXE")])
                # Long enough for the dump to be taken while the copy is resident.
                build(drive, "SIZE", UNCOMPARED_SCREEN + "key Esc 20\nend\n")
                dosbox.run([*commands, "INSPECT MCB MCB.TXT", "TARGET B KEYS.LOG", *wait_for_unload()], drive,
                           timeout=60)
                code, data, total = computed_split(elf, kept)
                room = capture_room_kept(room_kind)
                measured = resident_block_paragraphs(drive / "MCB.TXT", owner) * 16
                self.assertEqual(measured, total + room)
                rows.append(f"| {mode} | {measured:,} | {code:,} | {data:,} | {room:,} |")
        print("\n| mode (an 80-column script) | resident block | kept code | moved data | capture room |\n"
              "|---|---|---|---|---|\n" + "\n".join(rows))


if __name__ == "__main__":
    unittest.main()
