"""Recording in DOSBox under Xvfb, typed with xdotool, and played back.

RECTEST starts a recording as the menus' Record BEGIN will. Against TARGET in
each read mode (B, P, E and the line reads of L) a run takes a full-screen
capture, one with Disable Areas blocking the first cell of the title bar, one
with Enable Areas comparing three cells of row 1, and a palette capture after
F2; against DOSBox's own shell one full-screen capture. Each recording is
played back with VELLIMAR NAME: every comparison passes, and against TARGET
CHANGED (a "*" in that first cell) the full screen fails while the blocked-out
and the enabled captures pass. qxdtool dump shows what was recorded, and the
memory chain the size of the recording copy."""

import contextlib
import os
import re
import subprocess
import unittest

import dosbox
from dos_output import key_log, line_log, resident_block_paragraphs, wait_for_unload
from test_record_command import wait_for_popup
from test_resident_sizes import DOS_BUILD, capture_room_kept, computed_split

QXDTOOL = os.environ.get("VELLIMAR_QXDTOOL", str(dosbox.DOS_PROGRAMS.parent / "tools" / "qxdtool" / "qxdtool"))
MODES = "BPEL"
HOT_KEY = "ctrl+shift+t"
PASSED = ["\tComparison of screen #1 - Passed", "\tComparison of screen #2 - Passed",
          "\tComparison of screen #3 - Passed", "\tComparison of palette #1 - Passed"]
# TARGET CHANGED differs in the one cell that the second capture blocks out
# and the third does not compare.
CHANGED = ["\tComparison of screen #1 - Failed", "\tComparison of screen #2 - Passed",
           "\tComparison of screen #3 - Passed", "\tComparison of palette #1 - Passed"]


def read_if_there(path):
    return path.read_text() if path.exists() else ""


def log_lines(path):
    return [line for line in path.read_text().splitlines() if line]


class Recorder:
    """Types into a recording: keys for the program, and the popup's. No copy
    of the screen can be taken while the recorder takes every key, so the
    popup is seen in the window's pixels: it opens over the program's screen
    and is gone, the capture taken, once that screen is back."""

    def __init__(self, box):
        self.box = box

    def keys(self, *keys):
        self.box.key(*keys, delay_ms=200)

    def program_keys(self, log, *keys):
        """Keys for TARGET in a key mode, returning once it has logged each."""
        read = read_if_there(log).count("\nK ")
        self.keys(*keys)
        self.box.wait_for(lambda: read_if_there(log).count("\nK ") == read + len(keys), f"TARGET to read {keys}")

    @contextlib.contextmanager
    def opened(self, back=True):
        """The hot key, then the popup open for the keys typed inside; with
        `back` false the screen below is left unchecked (a shell running a
        batch scrolls it)."""
        below = self.box.steady_pixels("a steady screen before the hot key") if back else None
        self.box.key(HOT_KEY, delay_ms=300)
        # Keys typed before the popup is open would go to the program.
        wait_for_popup(self.box, True)
        yield
        if back:
            self.box.wait_for_pixels(below, "the popup to close")

    def popup(self, *keys, back=True):
        with self.opened(back):
            self.box.key(*keys, delay_ms=250)

    def shifted_rights(self, count):
        self.box._xdotool("keydown", "shift")
        self.box.key(*["Right"] * count, delay_ms=200)
        self.box._xdotool("keyup", "shift")

    def three_captures(self):
        self.popup("c", "f")
        # Disable Areas: Space marks the first cell, which is then blocked out.
        self.popup("c", "d", "space", "Return")
        # Enable Areas: cells 0 to 2 of row 1 are the only ones compared.
        with self.opened():
            self.box.key("c", "e", "Down", delay_ms=250)
            self.shifted_rights(3)
            self.box.key("Return", delay_ms=250)


def record_target_modes(drive, shim=None):
    commands = []
    for mode in MODES:
        commands += [f"RECTEST R{mode} TARGET in mode {mode}", f"INSPECT MCB MCB{mode}.TXT",
                     f"TARGET {mode} T{mode}.LOG"] + wait_for_unload()
    commands.append("exit")
    with dosbox.InteractiveDosbox(drive, commands, timeout=300, shim=shim) as box:
        typing = Recorder(box)
        for mode in MODES:
            log = drive / f"T{mode}.LOG"
            # TARGET logs its start once its screen is drawn and it reads keys.
            box.wait_for(lambda: "S T" in read_if_there(log), f"TARGET {mode} to start")
            if mode == "L":
                typing.keys("a", "b", "Return")
                box.wait_for(lambda: "L ab" in read_if_there(log), "the first line")
                typing.three_captures()
                typing.keys("p", "a", "l", "Return")
                box.wait_for(lambda: "L pal" in read_if_there(log), "the palette line")
                typing.popup("p")
                typing.keys("e", "x", "i", "t", "Return")
            else:
                typing.program_keys(log, "a", "b", "Up")
                typing.three_captures()
                typing.program_keys(log, "F2")
                typing.popup("p")
                typing.keys("Escape")
            box.wait_for(lambda: re.search(r"^[KL] (011B|exit) ", read_if_there(log), re.M), f"TARGET {mode} to end")
            # At the shell, which waits for the copy to go.
            typing.popup("e", back=False)
        box.wait_for_exit()


def record_shell(drive):
    # The files tell when the typed command has run and when the second shell
    # has gone; the first then waits for the copy to go.
    commands = ["RECTEST SHELL DOSBox's shell", "CLS", "COMMAND", "ECHO >SHELLEND.TXT"] + wait_for_unload() + ["exit"]
    with dosbox.InteractiveDosbox(drive, commands, timeout=90) as box:
        typing = Recorder(box)
        # Keys typed once the recording has begun wait in the BIOS buffer for the second shell.
        box.wait_for(lambda: (drive / "SHELL.QXD").exists(), "the recording to begin")
        box.type("echo recorded >ECHOED.TXT", delay_ms=150)
        box.key("Return", delay_ms=300)
        box.wait_for(lambda: (drive / "ECHOED.TXT").exists(), "the typed command to run")
        typing.popup("c", "f")
        box.type("exit", delay_ms=150)
        box.key("Return", delay_ms=300)
        box.wait_for(lambda: (drive / "SHELLEND.TXT").exists(), "the second shell to end")
        typing.popup("e", back=False)
        box.wait_for_exit()


def play(drive, name, program_commands, shim=None):
    """Plays `name` on a copy of `drive` headless and returns the copy."""
    copy = dosbox.scratch_drive(drive)
    for stale in copy.glob("*.LOG"):
        stale.unlink()
    dosbox.run([f"VELLIMAR {name}", *program_commands, *wait_for_unload(), "exit"], copy, timeout=120, shim=shim)
    return copy


class RecordingTarget(unittest.TestCase):
    shim = None

    @classmethod
    def setUpClass(cls):
        cls.drive = dosbox.scratch_drive(*[dosbox.dos_program(name) for name in
                                           ("RECTEST.EXE", "VELLIMAR.EXE", "TARGET.EXE", "INSPECT.EXE", "KTEST.EXE")])
        record_target_modes(cls.drive, cls.shim)

    def test_each_recording_plays_back_with_every_comparison_passed(self):
        for mode in MODES:
            with self.subTest(mode=mode):
                played = play(self.drive, f"R{mode}", [f"TARGET {mode} P{mode}.LOG"], self.shim)
                self.assertEqual(log_lines(played / f"R{mode}.LOG"), PASSED)
                # The program received in playback what it received while recorded.
                reader = line_log if mode == "L" else (lambda p: [k for k, _ in key_log(p)])
                self.assertEqual(reader(played / f"P{mode}.LOG"), reader(self.drive / f"T{mode}.LOG"))

    def test_a_changed_screen_fails_where_it_changed_and_passes_where_that_is_blocked_out(self):
        for mode in MODES:
            with self.subTest(mode=mode):
                played = play(self.drive, f"R{mode}", [f"TARGET {mode} P{mode}.LOG CHANGED"], self.shim)
                self.assertEqual(log_lines(played / f"R{mode}.LOG"), CHANGED)

    def test_dump_shows_the_key_words_as_read_both_flag_bytes_and_the_capture_records(self):
        for mode in MODES:
            with self.subTest(mode=mode):
                dump = subprocess.run([QXDTOOL, "dump", str(self.drive / f"R{mode}.QXD")], capture_output=True,
                                      text=True, check=True).stdout
                print(f"\nqxdtool dump R{mode}.QXD:\n{dump}")
                kinds = re.findall(r"^\s+\d+\s+([KSPDRZ]) ", dump, re.M)
                self.assertEqual(kinds.count("S"), 3)
                self.assertEqual(kinds.count("P"), 1)
                self.assertEqual(kinds[-1], "Z")
                self.assertEqual(len(re.findall(r"shift [0-9A-F]{2}/[0-9A-F]{2}", dump)), kinds.count("K"))
                if mode != "L":
                    # The grey Up as each family of INT 16h reads it.
                    self.assertIn("(0x48E0)" if mode == "E" else "(0x4800)", dump)
                for line in dump.splitlines():
                    delay = re.search(r"delay (\d+) ticks", line)
                    if delay and re.match(r"^\s+\d+\s+[KSZ] ", line):
                        self.assertGreaterEqual(int(delay.group(1)), 5, line)
                screens = re.findall(r"S screen (\d+) columns, page (\d+) bytes, cursor (\d+),(\d+)", dump)
                self.assertEqual([s[:2] for s in screens], [("80", "4096")] * 3)
                check = subprocess.run([QXDTOOL, "check", str(self.drive / f"R{mode}.QXD")], capture_output=True,
                                       text=True)
                self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_the_text_of_each_recording_builds_the_same_bytes(self):
        for mode in MODES:
            with self.subTest(mode=mode):
                text = subprocess.run([QXDTOOL, "text", str(self.drive / f"R{mode}.QXD")], capture_output=True,
                                      text=True)
                self.assertEqual((text.returncode, text.stderr), (0, ""))
                source = self.drive.parent / f"R{mode}.txt"
                source.write_text(text.stdout)
                again = self.drive.parent / f"A{mode}.QXD"
                built = subprocess.run([QXDTOOL, "build", str(source), "-o", str(again)], capture_output=True,
                                       text=True)
                self.assertEqual((built.returncode, built.stderr), (0, ""))
                self.assertEqual(again.read_bytes(), (self.drive / f"R{mode}.QXD").read_bytes())
                self.assertEqual(again.with_suffix(".scn").read_bytes(), (self.drive / f"R{mode}.SCN").read_bytes())

    def test_the_recording_copy_in_the_memory_chain_is_what_the_link_computed(self):
        elf = DOS_BUILD / "tests" / "target" / "rectest.elf"
        code, data, total = computed_split(elf, "resident, recording")
        room = capture_room_kept("recording", elf, "resident, recording")
        for mode in MODES:
            self.assertEqual(resident_block_paragraphs(self.drive / f"MCB{mode}.TXT", "RECTEST") * 16, total + room)
        print(f"\nrecording (RECTEST): {total + room:,} bytes resident (kept code {code:,}, moved data {data:,}, "
              f"capture room {room:,})")


# A line longer than three record blocks hold with the keys before it, typed
# at 20 keys a second, with a full-screen capture in the middle of it.
LONG_LINE = "".join("abcdefghijklmnopqrstuvwxyz0123456789"[i % 36] for i in range(120))


def record_a_long_line(drive, shim=None):
    commands = ["RECTEST LONG a long line", "TARGET L TL.LOG", *wait_for_unload(), "exit"]
    with dosbox.InteractiveDosbox(drive, commands, timeout=180, shim=shim) as box:
        log = drive / "TL.LOG"
        box.wait_for(lambda: "S T" in read_if_there(log), "TARGET L to start")
        # Fills most of the first block, so that one fills inside the line.
        box._xdotool("type", "--delay", "50", "first")
        box._xdotool("key", "Return")
        box.wait_for(lambda: "L first" in read_if_there(log), "the first line")
        # The popup's keys wait in the BIOS buffer while the hot key's task
        # opens it, and the line's keys while it is open.
        box._xdotool("type", "--delay", "50", LONG_LINE[:60])
        box._xdotool("key", "--delay", "50", HOT_KEY, "c", "f")
        box._xdotool("type", "--delay", "50", LONG_LINE[60:])
        box._xdotool("key", "Return")
        box.wait_for(lambda: "L " + LONG_LINE in read_if_there(log), "the long line")
        box._xdotool("type", "--delay", "50", "exit")
        box._xdotool("key", "Return")
        box.wait_for(lambda: "L exit" in read_if_there(log), "TARGET to end")
        # At the shell, which waits for the copy to go.
        box._xdotool("key", "--delay", "100", HOT_KEY, "e")
        box.wait_for_exit()


class RecordingLongLine(unittest.TestCase):
    """Every key of a long line reaches the program and the script, also with
    the popup opened inside the line's read, and the recording plays back."""
    shim = None

    @classmethod
    def setUpClass(cls):
        cls.drive = dosbox.scratch_drive(*[dosbox.dos_program(name) for name in
                                           ("RECTEST.EXE", "VELLIMAR.EXE", "TARGET.EXE", "KTEST.EXE")])
        record_a_long_line(cls.drive, cls.shim)

    def test_every_key_reaches_the_program_and_the_script(self):
        self.assertEqual(line_log(self.drive / "TL.LOG"), ["first", LONG_LINE, "exit"])
        dump = subprocess.run([QXDTOOL, "dump", str(self.drive / "LONG.QXD")], capture_output=True, text=True,
                              check=True).stdout
        print(f"\nqxdtool dump LONG.QXD (records):\n{dump.splitlines()[-1]}")
        kinds = "".join(re.findall(r"^\s+\d+\s+([KSPDRZ]) ", dump, re.M))
        keys = "".join(chr(int(word, 16) & 0xFF) for word in re.findall(r" K key .*?\(0x([0-9A-F]{4})\)", dump))
        self.assertEqual(keys, "first\r" + LONG_LINE + "\rexit\r")
        # The capture's record lies among the line's keys, where it was taken.
        self.assertEqual(kinds, "K" * 66 + "S" + "K" * 66 + "Z")
        check = subprocess.run([QXDTOOL, "check", str(self.drive / "LONG.QXD")], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_the_recording_plays_back_passed(self):
        played = play(self.drive, "LONG", ["TARGET L PL.LOG"], self.shim)
        self.assertEqual(log_lines(played / "LONG.LOG"), ["\tComparison of screen #1 - Passed"])
        self.assertEqual(line_log(played / "PL.LOG"), ["first", LONG_LINE, "exit"])


class RecordingShell(unittest.TestCase):
    def test_a_recording_of_the_shell_plays_back_passed(self):
        drive = dosbox.scratch_drive(*[dosbox.dos_program(name) for name in
                                       ("RECTEST.EXE", "VELLIMAR.EXE", "KTEST.EXE")])
        record_shell(drive)
        played = play(drive, "SHELL", ["CLS", "COMMAND"])
        self.assertEqual(log_lines(played / "SHELL.LOG"), ["\tComparison of screen #1 - Passed"])


if __name__ == "__main__":
    unittest.main()
