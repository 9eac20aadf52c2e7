"""Playback into programs that read whole lines: TARGET L (INT 21h 3Fh from
the console) and the shell's own command line. Captures that fall due inside
a line, a line over block boundaries and a script that ends while TARGET
waits for its next line all finish with their full log, and every line
reaches the program intact."""

import re
import unittest

import dosbox
from dos_output import key_log, line_log, wait_for_unload
from playback_scripts import START_PALETTE, build, line_screen


def log_text(drive, name):
    return (drive / name).read_bytes().decode("ascii")


def screen_lines(numbers):
    return "".join(f"\tComparison of screen #{n} - Passed\r\n" for n in numbers)


def typed(text, delay=2):
    return f'type "{text}" {delay}\n'


ENTER = "key Enter 2\n"
EXIT_LINE = typed("EXIT") + ENTER


def per_line_captures():
    lines = [f"LINE{n:02}" for n in range(1, 21)]
    script_text = "".join(typed(line) + line_screen(lines[:i], line) + ENTER for i, line in enumerate(lines))
    return script_text + EXIT_LINE + "end\n", screen_lines(range(1, 21)), lines + ["EXIT"]


def three_captures_in_one_line():
    # The third screen differs from its capture: the verdicts keep their
    # records' order, whichever of them waited for the end of the line.
    wrong = line_screen([], "abcde").replace("abcde", "abcdX")
    script_text = (typed("ab") + line_screen([], "ab") + typed("cd") + line_screen([], "abcd")
            + f"palette 3 {START_PALETTE}\n" + typed("e") + wrong + ENTER + EXIT_LINE + "end\n")
    log = (screen_lines([1, 2]) + "\tComparison of palette #1 - Passed\r\n"
           "\tComparison of screen #3 - Failed\r\n")
    return script_text, log, ["abcde", "EXIT"]


def a_long_line_over_two_block_boundaries():
    # Records 0-59 are the first line and its Enter; the long line is records
    # 60-130, across the 65th and the 129th record, with a capture in it.
    first = "f" * 59
    head, tail = "0123456789" * 4, "abcdefghij" * 3
    script_text = (typed(first) + ENTER + typed(head) + line_screen([first], head) + typed(tail)
            + line_screen([first], head + tail) + ENTER + EXIT_LINE + "end\n")
    return script_text, screen_lines([1, 2]), [first, head + tail, "EXIT"]


class LinesIntoTarget(unittest.TestCase):
    def play(self, script_text, commands, timeout=90):
        drive = dosbox.scratch_drive(*[dosbox.dos_program(p) for p in ("VELLIMAR.EXE", "TARGET.EXE", "KTEST.EXE")])
        build(drive, "LINES", script_text)
        (drive / "LINES.LOG").write_bytes(b"an earlier run\r\n")
        dosbox.run(["VELLIMAR LINES", *commands], drive, timeout=timeout)
        return drive

    def test_scripts_of_every_shape_finish_with_their_log_and_target_gets_every_line(self):
        for shape in (per_line_captures, three_captures_in_one_line, a_long_line_over_two_block_boundaries):
            with self.subTest(shape.__name__):
                script_text, log, lines = shape()
                drive = self.play(script_text, ["TARGET L TLINES.LOG", *wait_for_unload()])
                self.assertEqual(log_text(drive, "LINES.LOG"), log)
                self.assertEqual(line_log(drive / "TLINES.LOG"), lines)

    def test_a_script_that_ends_while_target_waits_for_its_next_line_has_written_every_line(self):
        # TARGET never gets another line, so DOSBox runs until it is stopped;
        # whatever the log holds then was written at the end of the script.
        script_text = (typed("one") + line_screen([], "one") + ENTER + typed("two") + line_screen(["one"], "two")
                + ENTER + f"palette 3 {START_PALETTE}\nend\n")
        drive = dosbox.scratch_drive(*[dosbox.dos_program(p) for p in ("VELLIMAR.EXE", "TARGET.EXE")])
        build(drive, "LINES", script_text)
        with self.assertRaisesRegex(dosbox.DosboxError, "did not finish"):
            dosbox.run(["VELLIMAR LINES", "TARGET L TLINES.LOG"], drive, timeout=20)
        self.assertEqual(log_text(drive, "LINES.LOG"), screen_lines([1, 2]) + "\tComparison of palette #1 - Passed\r\n")
        self.assertEqual(line_log(drive / "TLINES.LOG"), ["one", "two"])

    def test_a_batch_of_scripts_that_each_end_while_target_waits_for_a_line(self):
        drive = dosbox.scratch_drive(*[dosbox.dos_program(p) for p in ("VELLIMAR.EXE", "TARGET.EXE", "KTEST.EXE")])
        words = ["one", "two", "three", "four", "five", "six"]
        for n in range(3):
            done = words[:2 * n]
            first, second = words[2 * n:2 * n + 2]
            script_text = (typed(first) + line_screen(done, first) + ENTER + typed(second)
                    + line_screen(done + [first], second) + ENTER)
            build(drive, f"S{n + 1}", script_text + (EXIT_LINE if n == 2 else "") + "end\n")
        (drive / "LINES.QXB").write_bytes(b"S1.QXD\r\nS2.QXD\r\nS3.QXD\r\n")
        dosbox.run(["VELLIMAR LINES.QXB", "TARGET L TLINES.LOG", *wait_for_unload()], drive, timeout=90)
        self.assertEqual(log_text(drive, "LINES.LOG"),
                         "".join(f"\r\nStarting playback of S{n}.QXD.\r\n" + screen_lines([1, 2]) for n in (1, 2, 3))
                         + "\r\nTesting completed: LINES.QXB.\r\n")
        self.assertEqual(line_log(drive / "TLINES.LOG"), words + ["EXIT"])


class PauseAfterALine(unittest.TestCase):
    def test_the_last_delay_of_a_script_is_waited_in_full_after_a_line_as_after_a_key(self):
        # S1's line ends with Enter and an end record of 200 ticks; the next
        # script's first line is x and an Enter 10 ticks after it, so x's
        # line comes 200 + 36 + 10 ticks after S1's, whether TARGET reads
        # keys or lines. Each reader has its own way out.
        expected = 200 + 36 + 10
        drive = dosbox.scratch_drive(*[dosbox.dos_program(p) for p in ("VELLIMAR.EXE", "TARGET.EXE", "KTEST.EXE")])
        build(drive, "S1", typed("one") + ENTER + "end 200\n")
        for reader, way_out in (("L", EXIT_LINE), ("B", "key Esc 2\n")):
            build(drive, f"X{reader}", typed("x") + "key Enter 10\n" + way_out + "end\n")
            (drive / f"PAUSE{reader}.QXB").write_bytes(f"S1.QXD\r\nX{reader}.QXD\r\n".encode())
        dosbox.run(["VELLIMAR PAUSEL.QXB", "TARGET L TLINES.LOG", *wait_for_unload(),
                    "VELLIMAR PAUSEB.QXB", "TARGET B TKEYS.LOG", *wait_for_unload()], drive, timeout=90)
        lines = re.findall(r"^L (\S+) T ([0-9A-F]{8})", (drive / "TLINES.LOG").read_text(), re.M)
        self.assertEqual([text for text, _ in lines], ["one", "x", "EXIT"])
        line_pause = int(lines[1][1], 16) - int(lines[0][1], 16)
        enters = [tick for key, tick in key_log(drive / "TKEYS.LOG") if key == 0x1C0D]
        self.assertEqual(len(enters), 2)
        key_pause = enters[1] - enters[0]
        self.assertEqual((line_pause, key_pause), (expected, expected))
        for reader in "LB":
            self.assertEqual(log_text(drive, f"PAUSE{reader}.LOG"),
                             f"\r\nStarting playback of S1.QXD.\r\n\r\nStarting playback of X{reader}.QXD.\r\n"
                             f"\r\nTesting completed: PAUSE{reader}.QXB.\r\n")


class LinesIntoTheShell(unittest.TestCase):
    def test_captures_inside_a_command_line_of_the_shell(self):
        # After CLS the shell prompts on row 1 of a blank screen.
        def prompt_screen(command):
            return (f"screen 3 cursor={4 + len(command)},1\n  text 1 |C:\\\\>{command}\nendscreen\n")

        drive = dosbox.scratch_drive(*[dosbox.dos_program(p) for p in ("VELLIMAR.EXE", "KTEST.EXE")])
        build(drive, "SHELL", typed("CLS") + ENTER + typed("ECHO abc") + prompt_screen("ECHO abc")
              + f"palette 3 {START_PALETTE}\n" + typed(" def>OUT.TXT") + prompt_screen("ECHO abc def>OUT.TXT")
              + ENTER + EXIT_LINE + "end\n")
        dosbox.run(["VELLIMAR SHELL", "COMMAND", *wait_for_unload()], drive, timeout=60)
        self.assertEqual(log_text(drive, "SHELL.LOG"),
                         "\tComparison of screen #1 - Passed\r\n\tComparison of palette #1 - Passed\r\n"
                         "\tComparison of screen #2 - Passed\r\n")
        self.assertEqual((drive / "OUT.TXT").read_text().split(), ["abc", "def"])


if __name__ == "__main__":
    unittest.main()
