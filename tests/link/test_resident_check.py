"""The resident check refuses every kind of reference from what going
resident keeps into what it drops, and lets a clean split through."""
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECK = ROOT / "platform" / "dos" / "check_resident.py"
FIXTURES = pathlib.Path(os.environ["VELLIMAR_DOS_BUILD"]) / "tests" / "target"
SECTION_OFFSET = (r"\(\.(text|player_code|recorder_code|optional_code|options_code|debug_windows_code|"
                  r"transient_code|data|bss|optional_data|debug_windows_data|optional_bss)\+0x[0-9a-f]+\)")
SIZE_LINE = re.compile(r"^resident, (plain playback|debug playback|playback with options|recording): "
                       r"kept code \d+ bytes, moved data \d+ bytes, PSP 256 bytes, total (\d+) bytes$", re.MULTILINE)
# Both fixtures keep a tail of four 32-bit ints.
TAIL_LINE = re.compile(r"^resident tail: at most 16 bytes, behind the total$", re.MULTILINE)

# kind: (referencing symbol, target symbol, the range it lies in, relocation)
SPLITBAD_FAULTS = {
    "direct call": ("split::kept_call()", "split::transient_called()", "dropped code", "R_386_PC32"),
    "direct jump": ("kept_jump", "transient_jumped", "dropped code", "R_386_PC16"),
    "conditional tail jump": ("kept_branch", "transient_branched", "dropped code", "R_386_PC16"),
    "handler table in kept data": ("split::handlers", "split::transient_handler()", "dropped code", "R_386_32"),
    "data read": ("split::kept_read()", "split::transient_read", "dropped data", "R_386_16"),
    "data write": ("split::kept_write(int)", "split::transient_written", "dropped data", "R_386_16"),
    "transient data read, by section": ("split::kept_transient_local_read()",
                                        "split::(anonymous namespace)::startup_value", "dropped data", "R_386_16"),
    "call to dropped local code, by section": ("split::kept_local_call()",
                                               "split::(anonymous namespace)::startup_helper()", "dropped code",
                                               "R_386_PC32"),
    "core call into the optional part": ("split::core_uses_optional()",
                                         "split::(anonymous namespace)::optional_work()", "optional code",
                                         "R_386_PC32"),
    "core read of the optional data": ("split::core_uses_optional()",
                                       "split::(anonymous namespace)::optional_count", "optional data", "R_386_16"),
    "optional call into the options' code, which lies over it": (
        "split::(anonymous namespace)::optional_work()", "split::(anonymous namespace)::options_work()",
        "options code", "R_386_PC16"),  # a tail jump
    "debug windows' call into what only recording keeps, which lies under them": (
        "split::(anonymous namespace)::debug_windows_work()",
        "split::(anonymous namespace)::recording_optional_work()", "recording's optional code", "R_386_PC32"),
    "player call into the recorder, which shares its place": (
        "split::(anonymous namespace)::player_work()", "split::(anonymous namespace)::recorder_work()",
        "recorder code", "R_386_PC32"),
    "recorder call into the code only a playback with options keeps": (
        "split::(anonymous namespace)::recorder_work()", "split::(anonymous namespace)::options_work()",
        "options code", "R_386_PC32"),
    "start-up code handing out the recorder before a recording copied it in": (
        "split::hand_out_recorder_early()", "split::(anonymous namespace)::recorder_work()", "recorder code",
        "R_386_32"),
    "start-up code handing out the options before they were copied in": (
        "split::hand_out_options_early()", "split::(anonymous namespace)::options_work()", "options code",
        "R_386_32"),
    "start-up code writing the debug windows' data before it was copied in": (
        "split::clear_debug_windows_early()", "split::(anonymous namespace)::debug_windows_count",
        "debug windows data", "R_386_16"),
    "core read of the resident tail's linked place": ("split::kept_tail_read()",
                                                      "split::(anonymous namespace)::tail_room",
                                                      "resident tail data", "R_386_16"),
}
# kind: (symbol, the section it lies in, what it is there)
SPLITBAD_MISPLACED = {
    "object in a code section": ("split::code_constant", "transient_code", "an object in the code segment"),
    "function marked as a table": ("split::(anonymous namespace)::tabled_work()", "optional_data",
                                   "a function in the data segment"),
}


def run_check(*arguments):
    return subprocess.run([sys.executable, CHECK, *arguments], capture_output=True, text=True)


class ResidentCheck(unittest.TestCase):
    def test_each_kind_of_reference_into_the_dropped_ranges_fails_once(self):
        result = run_check(FIXTURES / "split_bad.elf")
        self.assertEqual(result.returncode, 1, result.stderr)
        totals = dict(SIZE_LINE.findall(result.stdout))
        self.assertEqual(len(totals), 4, result.stdout)
        # The player and the recorder each hold a function of their own, the
        # optional part and the options more, so each layout beyond plain
        # playback keeps more than it.
        for kept in ("debug playback", "playback with options", "recording"):
            self.assertLess(int(totals["plain playback"]), int(totals[kept]), kept)
        self.assertRegex(result.stdout, TAIL_LINE)
        faults = result.stderr.splitlines()
        self.assertEqual(len(faults), len(SPLITBAD_FAULTS) + len(SPLITBAD_MISPLACED), result.stderr)
        for kind, (source, target, dropped, relocation) in SPLITBAD_FAULTS.items():
            with self.subTest(kind):
                line = re.compile(rf"check_resident: {re.escape(source)}(\+0x[0-9a-f]+)? {SECTION_OFFSET} "
                                  rf"refers to {re.escape(target)} {SECTION_OFFSET} "
                                  rf"in the {dropped} \({relocation}\)")
                self.assertEqual(len([f for f in faults if line.fullmatch(f)]), 1, result.stderr)
        for kind, (symbol, section, what) in SPLITBAD_MISPLACED.items():
            with self.subTest(kind):
                line = re.compile(rf"check_resident: {re.escape(symbol)} \(\.{section}\+0x[0-9a-f]+\) is {what}, .+")
                self.assertEqual(len([f for f in faults if line.fullmatch(f)]), 1, result.stderr)

    def test_a_clean_split_passes(self):
        # SPLITOK's start-up enters the transient code, the transient code
        # calls the kept code and points it at its resident tail, and the
        # kept code reads the layout's marks and the tail through that.
        result = run_check(FIXTURES / "split_good.elf")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertRegex(result.stdout, TAIL_LINE)
        # Without a part of its own beside the core, every layout keeps the
        # same.
        totals = dict(SIZE_LINE.findall(result.stdout))
        self.assertEqual(len(totals), 4, result.stdout)
        self.assertEqual(len(set(totals.values())), 1, result.stdout)

    def test_the_layout_marks_come_from_the_link_map(self):
        # SPLITOK's kept code reads options_code_end as a number; the map
        # is what tells the check that it is one.
        with tempfile.TemporaryDirectory() as folder:
            link_map = pathlib.Path(folder) / "split_good.map"
            text = (FIXTURES / "split_good.map").read_text()
            link_map.write_text(re.sub(r"^.* options_code_end = \.$\n", "", text, count=1, flags=re.MULTILINE))
            result = run_check(FIXTURES / "split_good.elf", link_map)
        self.assertEqual(result.returncode, 1)
        self.assertRegex(result.stderr, r"refers to options_code_end \(")

    def test_a_program_without_its_link_map_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            result = run_check(FIXTURES / "split_good.elf", pathlib.Path(folder) / "absent.map")
        self.assertEqual(result.returncode, 1)
        self.assertIn("no link map", result.stderr)

    def test_a_program_linked_without_relocations_is_refused(self):
        with tempfile.TemporaryDirectory() as folder:
            bare = pathlib.Path(folder) / "bare.elf"
            subprocess.run(["objcopy", "--remove-section=.rel.text", "--remove-section=.rel.data",
                            FIXTURES / "split_bad.elf", bare], check=True)
            result = run_check(bare, FIXTURES / "split_bad.map")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("linked without its relocations", result.stderr)


if __name__ == "__main__":
    unittest.main()
