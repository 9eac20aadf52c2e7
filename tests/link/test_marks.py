"""Each placement mark of platform/image.h refuses at compile time what it
does not fit, and takes what it fits without a word. The probes are compiled
as the DOS build compiles SPLITBAD, without link-time optimisation, so that
the assembler runs here as it runs at the link of the programs."""
import json
import os
import pathlib
import re
import shlex
import subprocess
import tempfile
import unittest

DOS_BUILD = pathlib.Path(os.environ["VELLIMAR_DOS_BUILD"])

CODE_MARKS = ("STARTUP_ONLY", "RECORDING_STARTUP", "OPTIONS_STARTUP", "DEBUG_WINDOWS_STARTUP", "OPTIONAL_RESIDENT",
              "OPTIONAL_RESIDENT_SHARED", "OPTIONAL_RECORDING", "OPTIONS_CODE", "DEBUG_WINDOWS_CODE", "PLAYER_CODE",
              "RECORDER_CODE")
ZEROED_DATA_MARKS = {"OPTIONS_DATA": "options", "OPTIONAL_RESIDENT_DATA": "optional", "DEBUG_WINDOWS_DATA": "debug",
                     "RESIDENT_TAIL_DATA": "resident_tail"}


def part_section(part):
    return rf"'\.bss\.\.{part}\.probe\.cpp\.\d+'"


# case: (probe, what the compiler must say)
MISUSES = {
    **{f"{mark} on an object": (f"{mark} int x = 5;", r"'no_instrument_function' attribute applies only to functions")
       for mark in CODE_MARKS},
    **{f"{mark} on an object with an initialiser": (
        f"{mark} uint16_t y[2] = {{3, 0}};", rf"only zero initializers are allowed in section {part_section(part)}")
       for mark, part in ZEROED_DATA_MARKS.items()},
    **{f"{mark} on a function": (f"{mark} int f() {{ return 1; }}",
                                 rf"setting incorrect section attributes for {part_section(part)[1:-1]}")
       for mark, part in ZEROED_DATA_MARKS.items()},
}

FITTING = "\n".join([
    *(f"{mark} int function_{i}() {{ return {i}; }}" for i, mark in enumerate(CODE_MARKS)),
    "struct counter { int n; STARTUP_ONLY int next() { return ++n; } };",
    "int use_counter() { return counter{}.next(); }",
    *(f"{mark} uint16_t zeroed_{i}[4];\n{mark} uint16_t zero_{i} = 0;" for i, mark in enumerate(ZEROED_DATA_MARKS)),
    'OPTIONAL_RESIDENT_TABLE const char table[] = "text";',
    'DEBUG_WINDOWS_TABLE const char debug_table[] = "box";',
])


def compile_probe(body):
    """The compiler's exit code and messages for body, compiled as SPLITBAD is."""
    entries = json.loads((DOS_BUILD / "compile_commands.json").read_text())
    entry = next(e for e in entries if e["file"].endswith("tests/target/split_bad.cpp"))
    words = shlex.split(entry["command"])
    for option in ("-o", "-c"):
        at = words.index(option)
        del words[at:at + 2]
    with tempfile.TemporaryDirectory() as folder:
        probe = pathlib.Path(folder) / "probe.cpp"
        probe.write_text(f'#include <stdint.h>\n#include "platform/image.h"\n{body}\n')
        result = subprocess.run([*words, "-c", probe, "-o", probe.with_suffix(".o")], cwd=entry["directory"],
                                capture_output=True, text=True, env={**os.environ, "LC_ALL": "C"})
    return result.returncode, result.stderr


class PlacementMarks(unittest.TestCase):
    def test_each_misuse_fails_to_compile_with_its_reason(self):
        for case, (probe, message) in MISUSES.items():
            with self.subTest(case):
                code, messages = compile_probe(probe)
                self.assertNotEqual(code, 0, messages)
                self.assertRegex(messages, message)

    def test_each_mark_on_what_it_fits_compiles_cleanly(self):
        self.assertEqual(compile_probe(FITTING), (0, ""))


if __name__ == "__main__":
    unittest.main()
