"""Where VELLIMAR's resident copy lives and what it takes, from the memory
chain in DOSBox, with and without the upper memory block DOSBox offers by
default (umb=true): free conventional and upper memory before the start,
while the copy is resident and after it unloaded, the vectors, a second
start, and TARGET M's load segment and largest free block seen from under
the copy. Prints the figures; from tests/e2e:

    VELLIMAR_DOS_DIR=../../build/dos VELLIMAR_DOS_BUILD=../../build/dos-build python3 -m unittest -v test_load_high
"""

import unittest

import dosbox
from dos_output import (free_paragraphs, memory_figures, resident_block, screen_text, vectors,
                        wait_for_unload)
from playback_scripts import build
from test_resident_sizes import VELLIMAR_ELF, computed_split, recording_size

UPPER_MEMORY = 0xA000
KIB = 1024

# mode -> the VELLIMAR variable's value and the link check's line for the
# layout the copy keeps.
MODES = {
    "plain": ("", "resident, plain playback"),
    "SETTLE and ACTUAL": ("SETTLE=2 ACTUAL", "resident, playback with options"),
    "plain, OWNSIZE": ("OWNSIZE", "resident, plain playback"),
    "SETTLE and ACTUAL, OWNSIZE": ("SETTLE=2 ACTUAL OWNSIZE", "resident, playback with options"),
    "plain, LOW": ("LOW", "resident, plain playback"),
}

# The conventional memory a mode is meant to take without upper memory: with
# OWNSIZE its own layout, plain playback 28 KiB and a playback with options
# (a headless run's) 36 KiB; by default what recording is meant to take.
GOALS = {"plain, OWNSIZE": 28 * KIB, "SETTLE and ACTUAL, OWNSIZE": 36 * KIB, "plain": 36 * KIB,
         "SETTLE and ACTUAL": 36 * KIB}
# What no change may exceed (a script without screens): the goal where it is
# met; by default, where every mode reserves the largest layout with a
# recording's room (docs/kernel.md, "The resident layout"), what that takes
# today, which does not meet it yet.
CEILINGS = {"plain, OWNSIZE": GOALS["plain, OWNSIZE"], "SETTLE and ACTUAL, OWNSIZE": GOALS["SETTLE and ACTUAL, OWNSIZE"],
            "plain": 43_328, "SETTLE and ACTUAL": 43_328}


def same_size_environment(variable):
    """SET lines giving `variable` as the VELLIMAR variable in an environment
    of one size whatever its length: the copy frees its environment block,
    which stays a hole below its own block, so a longer environment at the
    start puts the copy, and every program after it, a paragraph higher."""
    size = len(f"VELLIMAR={variable}") + 1 if variable else 0
    return [f"SET VELLIMAR={variable}", "SET PAD=" + "x" * (60 - size)]


def run_mode(variable, umb, shim):
    """One start of `VELLIMAR SIZE` with `variable`; the drive it ran on."""
    drive = dosbox.scratch_drive(*[dosbox.dos_program(p) for p in
                                   ("VELLIMAR.EXE", "TARGET.EXE", "INSPECT.EXE", "KTEST.EXE")])
    # Long enough for the dumps and the second start while the copy is resident.
    build(drive, "SIZE", "key Esc 30\nend\n")
    commands = (["INSPECT MCB MCB0.TXT IVT IVT0.TXT", *same_size_environment(variable), "VELLIMAR SIZE",
                 "SET VELLIMAR=", "SET PAD=", "INSPECT MCB MCBR.TXT IVT IVTR.TXT", "VELLIMAR SIZE"]
                + dosbox.exit_code_probe("RC.TXT")
                + ["INSPECT SCREEN SCR.TXT", "TARGET M T.LOG", *wait_for_unload(), "INSPECT MCB MCB1.TXT IVT IVT1.TXT"])
    dosbox.run(commands, drive, timeout=120, shim=shim, umb=umb)
    return drive


def taken_bytes(before, during, region):
    return (before[region][0] - during[region][0]) * 16


class LoadHigh(unittest.TestCase):
    """Each mode with DOSBox's upper memory block, and without it."""
    shim = None

    @classmethod
    def setUpClass(cls):
        cls.drives = {(mode, umb): run_mode(variable, umb, cls.shim)
                      for mode, (variable, _) in MODES.items() for umb in (True, False)}
        rows = []
        for (mode, umb), drive in cls.drives.items():
            before, during, after = (free_paragraphs(drive / f"MCB{n}.TXT") for n in "0R1")
            rows.append(f"| {mode} | {'umb' if umb else 'no umb'} | {before['FREE'][0] * 16:,} | "
                        f"{during['FREE'][0] * 16:,} | {after['FREE'][0] * 16:,} | "
                        f"{taken_bytes(before, during, 'FREE'):,} | {before['UPPER'][0] * 16:,} | "
                        f"{during['UPPER'][0] * 16:,} | {after['UPPER'][0] * 16:,} |")
        print(f"\nshim {cls.shim}:\n| mode | DOSBox | free conventional before | while resident | after | "
              "conventional taken | free upper before | while resident | after |\n|---|---|---|---|---|---|---|---|---|\n"
              + "\n".join(rows))

    def figures(self, mode, umb):
        drive = self.drives[mode, umb]
        return drive, [free_paragraphs(drive / f"MCB{n}.TXT") for n in "0R1"]

    def test_with_upper_memory_the_copy_lives_there_under_its_name_and_takes_no_conventional_memory(self):
        for mode, (_, kept) in MODES.items():
            if mode.endswith("LOW"):
                continue
            with self.subTest(mode=mode):
                drive, (before, during, _) = self.figures(mode, True)
                segment, paragraphs = resident_block(drive / "MCBR.TXT", "VELLIMAR")
                self.assertGreaterEqual(segment, UPPER_MEMORY)
                self.assertLessEqual(taken_bytes(before, during, "FREE"), 1 * KIB)
                # Its own size, whatever OWNSIZE says: nothing to keep equal there.
                self.assertEqual(paragraphs * 16, computed_split(VELLIMAR_ELF, kept)[2])
                self.assertEqual(taken_bytes(before, during, "UPPER"), (paragraphs + 1) * 16)
                resident = vectors(drive / "IVTR.TXT")
                self.assertEqual({resident[n].split(":")[0] for n in ("08", "09", "21", "28")},
                                 {f"{segment + 0x11:04X}"})

    def test_low_keeps_the_copy_in_conventional_memory_with_the_upper_block_untouched(self):
        drive, (before, during, _) = self.figures("plain, LOW", True)
        segment, paragraphs = resident_block(drive / "MCBR.TXT", "VELLIMAR")
        self.assertLess(segment, UPPER_MEMORY)
        self.assertEqual(during["UPPER"], before["UPPER"])
        self.assertEqual(paragraphs * 16, recording_size())

    def test_every_mode_gives_back_every_vector_and_all_memory(self):
        for mode, umb in self.drives:
            with self.subTest(mode=mode, umb=umb):
                drive, (before, during, after) = self.figures(mode, umb)
                self.assertEqual(vectors(drive / "IVT1.TXT"), vectors(drive / "IVT0.TXT"))
                self.assertEqual(after, before)
                self.assertNotEqual(during, before)

    def test_a_second_start_finds_the_copy_wherever_it_lives(self):
        for mode, umb in self.drives:
            with self.subTest(mode=mode, umb=umb):
                drive = self.drives[mode, umb]
                self.assertEqual(dosbox.read_exit_code(drive, "RC.TXT"), 1)
                self.assertTrue(any("Vellimar is already present." in row for row in screen_text(drive / "SCR.TXT")))

    def test_without_upper_memory_every_mode_takes_what_recording_takes_unless_ownsize(self):
        recording = recording_size()
        taken = {}
        for mode, (_, kept) in MODES.items():
            with self.subTest(mode=mode):
                drive, (before, during, _) = self.figures(mode, False)
                paragraphs = resident_block(drive / "MCBR.TXT", "VELLIMAR")[1]
                own = computed_split(VELLIMAR_ELF, kept)[2]
                self.assertEqual(paragraphs * 16, own if "OWNSIZE" in mode else recording)
                taken[mode] = taken_bytes(before, during, "FREE")
        self.assertEqual(len({t for mode, t in taken.items() if "OWNSIZE" not in mode}), 1, taken)
        self.assertLess(taken["plain, OWNSIZE"], taken["plain"])

    def test_without_upper_memory_each_mode_is_within_its_goal_or_what_it_takes_today(self):
        for mode, ceiling in CEILINGS.items():
            with self.subTest(mode=mode):
                _, (before, during, _) = self.figures(mode, False)
                taken = taken_bytes(before, during, "FREE")
                print(f"\n{mode}, no umb: {taken:,} bytes taken, goal {GOALS[mode]:,}")
                self.assertLessEqual(taken, ceiling)

    def test_a_program_under_the_copy_loads_at_the_same_segment_with_the_same_memory_in_every_mode(self):
        for umb in (True, False):
            with self.subTest(umb=umb):
                seen = {mode: memory_figures(self.drives[mode, umb] / "T.LOG")[0] for mode in MODES
                        if "OWNSIZE" not in mode and not (umb and mode.endswith("LOW"))}
                print(f"\nTARGET M under the copy, {'umb' if umb else 'no umb'}: "
                      + ", ".join(f"{m}: PSP {p:04X} largest {f:04X}" for m, (p, f) in seen.items()))
                self.assertEqual(len(set(seen.values())), 1, seen)


LoadHighUnderIndosStack, LoadHighUnderAll = dosbox.shim_variants(LoadHigh)


if __name__ == "__main__":
    unittest.main()
