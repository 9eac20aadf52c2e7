"""The VELLIMAR variable in DOSBox: the actual-screens file read back capture
by capture, a screen that settles a few ticks after its capture point, the
speed of a command-line playback, a bad word refused before anything
stays resident, a long value read whole, and the menus starting after a bad
word (under Xvfb)."""

import pathlib
import unittest

import dosbox
from dos_output import key_log, wait_for_unload
from menu_session import MenuSession
from menu_session import drive_with as menu_drive
from playback_scripts import PALETTE_AFTER_F2, START_PALETTE, build, line_screen, target_screen
from test_playback import drive_with, log_lines

BLOCK = 512
MASK = 1024
TAIL_AT = MASK - 8


def unpack_cells(data, at, count):
    """`count` cells of the screen file's packed cell data from `at`, and
    where the data ends: at the end of the block of the last cell."""
    cells = []
    block = at
    position = at
    while len(cells) < count:
        if position >= block + BLOCK or data[position] == 0x80:
            block += BLOCK
            position = block
            continue
        header = data[position]
        if header & 0x80:
            word = data[position + 1] | data[position + 2] << 8
            cells += [word] * ((header & 0x7F) + 1)
            position += 3
        else:
            n = header + 1
            cells += [data[position + 1 + 2 * i] | data[position + 2 + 2 * i] << 8 for i in range(n)]
            position += 1 + 2 * n
    if len(cells) != count:
        raise AssertionError(f"a packet runs past the screen's last cell at {position}")
    return cells, block + BLOCK


def read_captures(path, kinds, columns=80):
    """The captures of a screen file or actual-screens file, `kinds` naming
    each in order ('S' or 'P'): dicts of mask, cells, tail or registers."""
    data = pathlib.Path(path).read_bytes()
    captures, at = [], 0
    for kind in kinds:
        if kind == "P":
            captures.append({"registers": list(data[at:at + 17]), "tail": data[at + BLOCK - 8:at + BLOCK]})
            at += BLOCK
        else:
            mask = data[at:at + MASK]
            cells, at = unpack_cells(data, at + MASK, 25 * columns)
            captures.append({"mask": mask, "cells": cells, "tail": mask[TAIL_AT:]})
    if at != len(data):
        raise AssertionError(f"{len(data) - at} bytes follow the captures of {path}")
    return captures


def screen_tail(tail):
    """(kind, columns, page length, cursor column, cursor row, number) of an 8-byte tail."""
    return (chr(tail[0]), tail[1], tail[2] | tail[3] << 8, tail[4], tail[5], tail[6] | tail[7] << 8)


def palette_tail(tail):
    return (chr(tail[0]), tail[6] | tail[7] << 8)


def cell(char, attribute):
    return ord(char) | attribute << 8


def options_run(variable, commands):
    """`commands` with the VELLIMAR variable set to `variable` (none when None)."""
    return ([] if variable is None else [f"SET VELLIMAR={variable}"]) + commands + ["SET VELLIMAR="]


BLOCK_TITLE_CELL = "  mask 0 |.\n"
CHANGED_ATTRIBUTE = "  legend x=4E\n  attr 6 |x\n"


class ActualScreens(unittest.TestCase):
    shim = None

    def play_with_actual(self, name, script_text, target):
        drive = drive_with()
        build(drive, name, script_text)
        (drive / f"{name}.ACT").write_bytes(b"an earlier run")
        dosbox.run(options_run("actual", [f"VELLIMAR {name}", target, *wait_for_unload()]), drive, timeout=60,
                   shim=self.shim)
        return drive

    def check_screen(self, got, expected, cells, cursor, number):
        """An actual capture against the live screen it should hold and its expected capture's mask."""
        with self.subTest(screen=number):
            self.assertEqual(screen_tail(got["tail"]), ("S", 80, 0x1000, *cursor, number))
            self.assertEqual(got["cells"], cells)
            self.assertEqual(got["mask"][:TAIL_AT], expected["mask"][:TAIL_AT])

    def test_each_comparison_that_did_not_pass_leaves_the_live_screen_it_saw(self):
        # TARGET CHANGED shows "*" in the title's first cell, which the first
        # screen compares and the others block out.
        script_text = ("key a 5\n"
                       + target_screen(last_key="1E61", echo="a")
                       + target_screen(last_key="1E61", echo="a", extra=BLOCK_TITLE_CELL + CHANGED_ATTRIBUTE)
                       + "key F3 5\n"
                       + target_screen(last_key="3D00", echo="a.", cursor=(2, 6), extra=BLOCK_TITLE_CELL)
                       + target_screen(last_key="3D00", echo="a.", cursor=(2, 7),
                                       extra=BLOCK_TITLE_CELL + "  text 10 |elsewhere\n  mask 10 |.........\n")
                       + f"palette 5 {PALETTE_AFTER_F2}\n"
                       + "key Esc 5\nend\n")
        drive = self.play_with_actual("ACT", script_text, "TARGET B KEYS.LOG CHANGED")
        self.assertEqual(log_lines(drive, "ACT.LOG"), [
            "\tComparison of screen #1 - Failed",
            "\tComparison of screen #2 - Failed",
            "\tComparison of screen #3 - Passed",
            "\t\tCursor location incorrect",
            "\tComparison of screen #4 - Passed",
            "\tComparison of palette #1 - Failed",
            ""])
        expected = read_captures(drive / "ACT.scn", "SSSSP")
        actual = read_captures(drive / "ACT.ACT", "SSSP")

        # What the live screen was: the expected capture with the differences
        # each comparison was written to find.
        live = [list(expected[i]["cells"]) for i in range(3)]
        for cells in live:
            cells[0] = cell("*", 0x70)
        live[1][6 * 80] = cell("a", 0x1F)
        for number, (got, cells, cursor) in enumerate(zip(actual[:3], live, [(1, 6), (1, 6), (2, 7)]), 1):
            self.check_screen(got, expected[number - 1], cells, cursor, number)
        self.assertNotEqual(expected[0]["mask"][0], expected[1]["mask"][0], "the masks differ where they should")
        self.assertEqual(palette_tail(actual[3]["tail"]), ("P", 1))
        self.assertEqual(actual[3]["registers"], [int(r, 16) for r in START_PALETTE.split()])

    def test_failed_comparisons_inside_a_line_read_keep_the_screens_they_saw_until_dos_is_free(self):
        # TARGET L is inside INT 21h 3Fh all the time. In each line the first
        # comparison is made at once with its capture read ahead (its screen
        # waits in memory for the end of the read), the second is kept for
        # later with the screen as it was. In the second line only the one
        # kept for later fails.
        def title_blocked(screen):
            return screen.replace("endscreen", "  mask 0 |.\nendscreen")

        script_text = ('type "one" 5\nkey Enter 5\n'
                       + 'type "t" 5\n' + line_screen(["one"], typed="t")
                       + 'type "wo" 5\n' + line_screen(["one"], typed="two")
                       + 'key Enter 5\n'
                       + 'type "s" 5\n' + title_blocked(line_screen(["one", "two"], typed="s"))
                       + 'type "ix" 5\n' + line_screen(["one", "two"], typed="six")
                       + 'key Enter 5\ntype "EXIT" 5\nkey Enter 5\nend\n')
        drive = self.play_with_actual("LINE", script_text, "TARGET L TL.LOG CHANGED")
        self.assertEqual(log_lines(drive, "LINE.LOG"), [
            "\tComparison of screen #1 - Failed",
            "\tComparison of screen #2 - Failed",
            "\tComparison of screen #3 - Passed",
            "\tComparison of screen #4 - Failed",
            ""])
        expected = read_captures(drive / "LINE.scn", "SSSS")
        actual = read_captures(drive / "LINE.ACT", "SSS")
        for (number, cursor), got in zip([(1, (1, 7)), (2, (3, 7)), (4, (3, 8))], actual):
            live = list(expected[number - 1]["cells"])
            live[0] = cell("*", 0x70)
            self.check_screen(got, expected[number - 1], live, cursor, number)

    def test_a_run_where_everything_passes_leaves_no_actual_screens(self):
        drive = self.play_with_actual("OK", "key a 5\n" + target_screen(last_key="1E61", echo="a") + "key Esc 5\nend\n",
                                      "TARGET B KEYS.LOG")
        self.assertEqual(log_lines(drive, "OK.LOG"), ["\tComparison of screen #1 - Passed", ""])
        self.assertFalse((drive / "OK.ACT").exists())


LATE_SCREEN = target_screen(last_key="3F00", echo=".", delay=2, extra="  text 8 |LATE\n")


class Settling(unittest.TestCase):
    def test_a_screen_right_only_ticks_after_its_capture_point_passes_with_settle_and_fails_without(self):
        # F5 makes TARGET show LATE nine ticks after it read the key; the
        # screen record falls due two ticks after the key.
        for variable, verdict in ((None, "Failed"), ("SETTLE=20 ACTUAL", "Passed"), ("SETTLE=3", "Failed")):
            with self.subTest(variable=variable):
                drive = drive_with()
                build(drive, "LATE", "key F5 5\n" + LATE_SCREEN + "key Esc 5\nend\n")
                dosbox.run(options_run(variable, ["VELLIMAR LATE", "TARGET B KEYS.LOG", *wait_for_unload()]),
                           drive, timeout=60)
                self.assertEqual(log_lines(drive, "LATE.LOG"), [f"\tComparison of screen #1 - {verdict}", ""])
                self.assertEqual([k for k, _ in key_log(drive / "KEYS.LOG")], [0x3F00, 0x011B])
                # ACTUAL as well: a screen that passed on a retry leaves nothing.
                self.assertFalse((drive / "LATE.ACT").exists())


class SpeedAndBadWords(unittest.TestCase):
    def test_maximum_speed_plays_the_same_keys_in_fewer_ticks(self):
        gaps = {}
        for variable in (None, "SPEED=MAXIMUM"):
            drive = drive_with()
            build(drive, "SPD", "key a 5\nkey b 20\nkey c 20\nkey Esc 20\nend\n")
            dosbox.run(options_run(variable, ["VELLIMAR SPD", "TARGET B KEYS.LOG", *wait_for_unload()]),
                       drive, timeout=60)
            keys = key_log(drive / "KEYS.LOG")
            self.assertEqual([k for k, _ in keys], [0x1E61, 0x3062, 0x2E63, 0x011B])
            gaps[variable] = [b - a for (_, a), (_, b) in zip(keys, keys[1:])]
        self.assertTrue(all(gap >= 19 for gap in gaps[None]), gaps)
        self.assertTrue(all(gap <= 5 for gap in gaps["SPEED=MAXIMUM"]), gaps)

    def test_a_bad_word_is_named_on_one_line_with_exit_code_2_and_nothing_stays(self):
        for variable, line in (("ACTUAL Foo", "VELLIMAR: unknown word in the VELLIMAR variable: Foo"),
                               ("SETTLE=0", "VELLIMAR: bad value in the VELLIMAR variable: SETTLE=0"),
                               ("speed=fast", "VELLIMAR: bad value in the VELLIMAR variable: speed=fast")):
            with self.subTest(variable=variable):
                drive = drive_with("INSPECT.EXE")
                build(drive, "BAD", "key a 5\nend\n")
                dosbox.run(options_run(variable, ["VELLIMAR BAD >OUT.TXT", *dosbox.exit_code_probe("RC.TXT"),
                                                         "INSPECT MCB MCB.TXT"]), drive, timeout=60)
                self.assertEqual(dosbox.read_exit_code(drive, "RC.TXT"), 2)
                self.assertEqual((drive / "OUT.TXT").read_bytes(), line.encode() + b"\r\n")
                self.assertNotIn("VELLIMAR", (drive / "MCB.TXT").read_text())
                self.assertFalse((drive / "BAD.LOG").exists())

    def test_a_long_variable_is_read_whole(self):
        # 979 characters of valid words: played; a bad value at their end:
        # named. (DOSBox's environment holds no string long enough to be
        # refused as too long: the host tests show that.)
        valid = " ".join(["SPEED=SAME"] * 89)
        for variable, code, line in ((valid, 0, b""),
                                     (valid + " SETTLE=100000", 2,
                                      b"VELLIMAR: bad value in the VELLIMAR variable: SETTLE=100000\r\n")):
            with self.subTest(length=len(variable)):
                drive = drive_with()
                build(drive, "LONG", "key a 5\nkey Esc 5\nend\n")
                played = ["TARGET B KEYS.LOG", *wait_for_unload()] if code == 0 else []
                dosbox.run(options_run(variable, ["VELLIMAR LONG >OUT.TXT", *dosbox.exit_code_probe("RC.TXT"),
                                                  *played]), drive, timeout=60)
                self.assertEqual(dosbox.read_exit_code(drive, "RC.TXT"), code)
                self.assertEqual((drive / "OUT.TXT").read_bytes(), line)
                if code == 0:
                    self.assertEqual([k for k, _ in key_log(drive / "KEYS.LOG")], [0x1E61, 0x011B])


class BadVariableBeforeTheMenus(unittest.TestCase):
    def test_the_menus_start_after_the_line_naming_the_bad_word(self):
        drive = menu_drive()
        with MenuSession(drive, ["SET VELLIMAR=SETTLE=3 FOO", "VELLIMAR >OUT.TXT", *dosbox.exit_code_probe("RC.TXT"),
                                 "SET VELLIMAR="]) as session:
            menus = session.wait_for_menus()
            session.keys("x")
            session.wait_for_screen(lambda s: "exit to DOS" in s.row(11), "the exit question")
            session.keys("y")
            session.wait_for_file("RC.TXT", lambda t: t.strip() != b"")
            session.box.wait_for_exit()
        self.assertEqual(menus.row(0, 4, 6), "Record")
        self.assertEqual((drive / "OUT.TXT").read_bytes(), b"VELLIMAR: unknown word in the VELLIMAR variable: FOO\r\n")
        self.assertEqual(dosbox.read_exit_code(drive, "RC.TXT"), 0)


if __name__ == "__main__":
    unittest.main()
