"""VELLIMAR's resident size in each mode it has, from the memory chain in
DOSBox, against what the link's resident check computed for the same EXE.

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

# mode -> the commands that go resident, the ELF the link checked and the
# check's line for what that mode keeps: plain playback keeps the core only,
# the debug modes all but the optional part's last (the recorder's and the
# options' code).
VELLIMAR_ELF = DOS_BUILD / "vellimar" / "vellimar.elf"
MODES = {
    "playback (VELLIMAR)": (["VELLIMAR SIZE"], "VELLIMAR", VELLIMAR_ELF, "resident core"),
    # The options of a headless run keep everything, as recording does.
    "playback with SETTLE or ACTUAL (VELLIMAR)": (["SET VELLIMAR=SETTLE=2 ACTUAL", "VELLIMAR SIZE", "SET VELLIMAR="],
                                                  "VELLIMAR", VELLIMAR_ELF, "resident"),
    "playback with SPEED only (VELLIMAR)": (["SET VELLIMAR=SPEED=HALF", "VELLIMAR SIZE", "SET VELLIMAR="], "VELLIMAR",
                                            VELLIMAR_ELF, "resident core"),
    "Run Until Error (PLAYTEST R)": (["PLAYTEST R SIZE"], "PLAYTEST", DOS_BUILD / "tests" / "target" / "playtest.elf",
                                     "resident without the last part"),
}


def computed_split(elf, kept):
    """kept code, moved data and total bytes as the resident check prints them."""
    lines = subprocess.run(["/usr/bin/python3", str(CHECK), str(elf)], capture_output=True, text=True,
                           check=True).stdout
    code, data, total = map(int, re.search(rf"^{kept}: kept code (\d+) bytes, moved data (\d+) bytes.*total (\d+) bytes",
                                           lines, re.MULTILINE).groups())
    return code, data, total


class ResidentSizes(unittest.TestCase):
    def test_the_block_in_the_memory_chain_is_what_the_link_computed_in_every_mode(self):
        rows = []
        for mode, (commands, owner, elf, kept) in MODES.items():
            with self.subTest(mode=mode):
                drive = dosbox.scratch_drive(*[dosbox.dos_program(p) for p in
                                               ("VELLIMAR.EXE", "PLAYTEST.EXE", "TARGET.EXE", "INSPECT.EXE",
                                                "KTEST.EXE")])
                # Long enough for the dump to be taken while the copy is resident.
                build(drive, "SIZE", "key Esc 20\nend\n")
                dosbox.run([*commands, "INSPECT MCB MCB.TXT", "TARGET B KEYS.LOG", *wait_for_unload()], drive,
                           timeout=60)
                code, data, total = computed_split(elf, kept)
                measured = resident_block_paragraphs(drive / "MCB.TXT", owner) * 16
                self.assertEqual(measured, total)
                rows.append(f"| {mode} | {measured:,} | {code:,} | {data:,} |")
        print("\n| mode | resident block | kept code | moved data |\n|---|---|---|---|\n" + "\n".join(rows))


if __name__ == "__main__":
    unittest.main()
