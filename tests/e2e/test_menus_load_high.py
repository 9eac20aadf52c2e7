"""A program that shows where it runs finds the same memory under every
mode: TARGET M (its PSP and the largest free block, on screen and in its
log) and INSPECT MCB typed at the shell while VELLIMAR records from the
menus, with a full-screen capture of TARGET's figures; the recording then
played from the menus, in Run Until Error from the menus, by the one-word
start and by qxdtool run, each typing the same commands. With DOSBox's
upper memory the copy takes no conventional memory in any mode; without
it every mode takes what recording takes. DOSBox under Xvfb.

SNAPSHOT, which the menu tests need to read the screen, is resident below
every program it runs: where there is upper memory it is loaded there, and
the one-word start loads it as the session does. qxdtool run loads no
such program, so without upper memory its TARGET starts lower by exactly
SNAPSHOT's blocks."""

import os
import pathlib
import subprocess
import tempfile
import unittest

import dosbox
from dos_output import free_paragraphs, memory_figures, resident_block, wait_for_unload
from menu_session import MenuSession, drive_with, play_named
from test_menus_recording import record_from_the_menus
from test_recording import QXDTOOL, Recorder, log_lines, read_if_there
from test_resident_sizes import recording_size

NAME = "MEM"
PASSED = ["\tComparison of screen #1 - Passed"]
UPPER_MEMORY = 0xA000
LOW_FROM_THE_MENUS = "playback from the menus with LOW"
# What a mode from the menus is meant to take of conventional memory without
# upper memory, and what it takes today, which no change may exceed (the goal
# is not met yet: every mode reserves the largest layout and a recording's room).
MENU_GOAL = 36 * 1024
MENU_CEILING = 43_312
# Each mode's own layout, an 80-column script's, as its block in upper memory
# shows it and as OWNSIZE takes it without upper memory: meant to be at most
# 28 KiB for plain playback and 36 KiB for the others; no change may exceed
# the goal where it is met (qxdtool run) or what it takes today.
OWN_SIZE_GOALS = {"playback from the menus": 28 * 1024, "one-word start": 28 * 1024,
                  "Run Until Error from the menus": 36 * 1024, "recording from the menus": 36 * 1024,
                  "qxdtool run": 36 * 1024}
OWN_SIZE_CEILINGS = {"playback from the menus": 32_928, "one-word start": 32_928,
                     "Run Until Error from the menus": 40_016, "recording from the menus": 40_608,
                     "qxdtool run": OWN_SIZE_GOALS["qxdtool run"]}


def wait_batch():
    """WAITU.BAT: waits until no copy is resident, then dumps the memory chain into %1."""
    return "\r\n".join(["@ECHO OFF", *wait_for_unload(), "INSPECT MCB %1", ""])


def dosbox_without_upper_memory(folder):
    """A DOSBox command for qxdtool run's --dosbox that adds umb=false to the
    configuration it is given (a later -conf overrides an earlier one)."""
    conf = folder / "noumb.conf"
    conf.write_text("[dos]\numb=false\n")
    wrapper = folder / "dosbox-noumb"
    wrapper.write_text(f'#!/bin/sh\nexec dosbox "$@" -conf "{conf}"\n')
    wrapper.chmod(0o755)
    return wrapper


class SameMemoryInEveryMode(unittest.TestCase):
    umb = True

    @classmethod
    def setUpClass(cls):
        cls.drive = drive = drive_with("INSPECT.EXE")
        (drive / "WAITU.BAT").write_text(wait_batch())
        cls.chains = {}
        log = drive / "T.LOG"
        commands = ["INSPECT MCB MCB0.TXT", "VELLIMAR"]
        snapshot = "LH SNAPSHOT" if cls.umb else "SNAPSHOT"
        with MenuSession(drive, commands, timeout=300, at_prompt=True, umb=cls.umb, snapshot=snapshot) as session:
            described = record_from_the_menus(session, NAME, "memory figures")
            typing = Recorder(session.box)
            # At the prompt, with the recorder resident.
            session.box.steady_pixels("the prompt after the menus", unlike=described)
            session.box.type("INSPECT MCB MCBR.TXT", delay_ms=120)
            typing.keys("Return")
            session.box.type("TARGET M T.LOG", delay_ms=120)
            typing.keys("Return")
            session.box.wait_for(lambda: "S T" in read_if_there(log), "TARGET M under the recorder")
            typing.popup("c", "f")
            typing.keys("Escape")
            session.box.wait_for(lambda: "K 011B" in read_if_there(log), "TARGET to end")
            typing.popup("e", back=False)
            cls.chains["recording from the menus"] = cls.after_unload(session, "MCBREC1.TXT")

            modes = [("playback from the menus", ["p", "d"], ""), ("Run Until Error from the menus", ["d", "r"], "")]
            if cls.umb:
                modes.append((LOW_FROM_THE_MENUS, ["p", "d"], "LOW"))
            for starts, (mode, menu_keys, variable) in enumerate(modes, start=2):
                session.box.type(f"SET VELLIMAR={variable}", delay_ms=120)
                session.keys("Return")
                session.box.type("VELLIMAR", delay_ms=120)
                session.keys("Return")
                play_named(session, menu_keys, NAME)
                session.box.wait_for(lambda: read_if_there(log).count("K 011B") >= starts, f"the {mode} to end")
                cls.chains[mode] = cls.after_unload(session, f"MCB{starts}.TXT")
                if mode == "playback from the menus":
                    cls.logs = {mode: log_lines(drive / f"{NAME}.LOG")}

        played = dosbox.scratch_drive(drive)
        (played / f"{NAME}.LOG").unlink()
        dosbox.run_at_prompt([snapshot, f"VELLIMAR {NAME}"], played,
                             lambda: read_if_there(played / f"{NAME}.LOG").strip() != ""
                             and read_if_there(played / "T.LOG").count("K 011B") >= 4, timeout=120, umb=cls.umb)
        cls.one_word = played
        cls.logs["one-word start"] = log_lines(played / f"{NAME}.LOG")
        cls.chains["one-word start"] = ((played / "MCBR.TXT").read_text(), None)

        ran = dosbox.scratch_drive(drive)
        (ran / f"{NAME}.LOG").unlink()
        tools = pathlib.Path(tempfile.mkdtemp(prefix="vellimar-noumb-"))
        dosbox._scratch_roots.append(tools)
        extra = [] if cls.umb else ["--dosbox", str(dosbox_without_upper_memory(tools))]
        cls.run_result = subprocess.run([str(QXDTOOL), "run", str(ran / f"{NAME}.QXD"), "--in-place", *extra],
                                        capture_output=True, text=True, timeout=180,
                                        env=dict(os.environ, VELLIMAR_DOS_DIR=str(dosbox.DOS_PROGRAMS)))
        cls.ran = ran
        cls.chains["qxdtool run"] = ((ran / "MCBR.TXT").read_text(), None)

    @classmethod
    def after_unload(cls, session, dump):
        """The chain while resident (MCBR.TXT, as the script's INSPECT wrote it) and after the unload."""
        resident = (cls.drive / "MCBR.TXT").read_text()
        # The programs after it get the environment the first dump had.
        session.box.type("SET VELLIMAR=", delay_ms=120)
        session.keys("Return")
        session.box.type(f"WAITU {dump}", delay_ms=120)
        session.keys("Return")
        session.wait_for_file(dump, lambda text: b"UPPER" in text)
        return resident, (cls.drive / dump).read_text()

    def snapshot_paragraphs(self):
        """What SNAPSHOT's blocks (its environment and its own) take below the
        programs started after it, in paragraphs; none in upper memory."""
        blocks = [line.split() for line in (self.drive / "MCB0.TXT").read_text().splitlines() if line.startswith("MCB")]
        [psp] = [int(b[3], 16) for b in blocks if b[-1] == "SNAPSHOT"]
        return sum(int(b[5], 16) + 1 for b in blocks if int(b[3], 16) == psp and int(b[1], 16) < UPPER_MEMORY)

    def test_every_playback_compares_the_recorded_figures_passed(self):
        self.assertEqual(self.logs["playback from the menus"], PASSED)
        self.assertEqual(self.logs["one-word start"], PASSED)
        if self.snapshot_paragraphs() == 0:
            self.assertEqual(self.run_result.returncode, 0, self.run_result.stdout + self.run_result.stderr)

    def test_target_logs_the_same_load_segment_and_free_memory_each_time(self):
        # The recording, the playback and Run Until Error from the menus (not LOW's).
        seen = memory_figures(self.drive / "T.LOG")[:3] + memory_figures(self.one_word / "T.LOG")[-1:]
        shift = self.snapshot_paragraphs()
        seen += [(p + shift, f - shift) for p, f in memory_figures(self.ran / "T.LOG")[-1:]]
        print(f"\nTARGET M, {'umb' if self.umb else 'no umb'} (recording, menu playback, Run Until Error, "
              f"one-word start, qxdtool run with SNAPSHOT's {shift} paragraphs added): "
              + ", ".join(f"PSP {p:04X} largest {f:04X}" for p, f in seen))
        self.assertEqual(len(seen), 5)
        self.assertEqual(len(set(seen)), 1, seen)

    def test_the_copy_lives_where_the_memory_is_and_gives_everything_back(self):
        before = free_paragraphs(self.drive / "MCB0.TXT")
        recording = recording_size()
        for mode, (resident, after) in self.chains.items():
            with self.subTest(mode=mode):
                path = self.drive / "CHAIN.TXT"
                path.write_text(resident)
                during = free_paragraphs(path)
                segment, paragraphs = resident_block(path, "VELLIMAR")
                taken = (before["FREE"][0] - during["FREE"][0]) * 16
                if mode == "qxdtool run":
                    taken += self.snapshot_paragraphs() * 16
                print(f"\n{mode}, {'umb' if self.umb else 'no umb'}: block {segment:04X}, {paragraphs * 16:,} bytes; "
                      f"conventional taken {taken:,}, upper free {during['UPPER'][0] * 16:,} of "
                      f"{before['UPPER'][0] * 16:,}")
                if mode == LOW_FROM_THE_MENUS:
                    self.assertLess(segment, UPPER_MEMORY)
                    self.assertEqual(paragraphs * 16, recording)
                    self.assertEqual(during["UPPER"], before["UPPER"])
                elif self.umb:
                    self.assertGreaterEqual(segment, UPPER_MEMORY)
                    self.assertLessEqual(taken, 1024)
                else:
                    self.assertLess(segment, UPPER_MEMORY)
                    self.assertEqual(paragraphs * 16, recording)
                if after is not None:
                    path.write_text(after)
                    self.assertEqual(free_paragraphs(path), before)


    def test_each_mode_s_own_layout_is_within_its_goal_or_what_it_takes_today(self):
        if not self.umb:
            self.skipTest("without upper memory every mode takes what recording takes")
        for mode, ceiling in OWN_SIZE_CEILINGS.items():
            with self.subTest(mode=mode):
                path = self.drive / "CHAIN.TXT"
                path.write_text(self.chains[mode][0])
                own = resident_block(path, "VELLIMAR")[1] * 16
                print(f"\n{mode}: own layout {own:,} bytes, goal {OWN_SIZE_GOALS[mode]:,}")
                self.assertLessEqual(own, ceiling)

    def test_without_upper_memory_no_menu_mode_takes_more_than_today(self):
        if self.umb:
            self.skipTest("the ceiling concerns conventional memory without upper memory")
        before = free_paragraphs(self.drive / "MCB0.TXT")
        for mode in ("recording from the menus", "Run Until Error from the menus"):
            with self.subTest(mode=mode):
                path = self.drive / "CHAIN.TXT"
                path.write_text(self.chains[mode][0])
                taken = (before["FREE"][0] - free_paragraphs(path)["FREE"][0]) * 16
                print(f"\n{mode}, no umb: {taken:,} bytes taken, goal {MENU_GOAL:,}")
                self.assertLessEqual(taken, MENU_CEILING)


class SameMemoryInEveryModeWithoutUpperMemory(SameMemoryInEveryMode):
    umb = False


if __name__ == "__main__":
    unittest.main()
