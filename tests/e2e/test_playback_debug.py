"""The debug modes under Xvfb, started through PLAYTEST.EXE as the Debug menu
would start them: Single Step's window for each record, Run Until Error's
flashing that only Space ends, and the palette box. Screenshots of each are
kept under $VELLIMAR_ARTIFACTS."""

import os
import pathlib
import subprocess
import unittest

import dosbox
from dos_output import key_log
from playback_scripts import START_PALETTE, build, target_screen
from screen_snapshot import Snapshots

ARTIFACTS = pathlib.Path(os.environ.get("VELLIMAR_ARTIFACTS", "/tmp/vellimar-artifacts"))
# A cell of the block every debug window blanks (column 21, row 8), in the
# 640 x 400 pixels of 80 x 25 cells of 8 x 16.
BLOCK_PIXEL = (21 * 8 + 4, 8 * 16 + 8)
WINDOW_GREY = (170, 170, 170)
# A second and a half in BIOS ticks: a held script would have gone on after 5.
HELD_TICKS = 27


def key_words(drive):
    return [key for key, _ in key_log(drive / "KEYS.LOG")]


def pixel(png, x, y):
    text = subprocess.run(["convert", str(png), "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
                           f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]", "info:"],
                          capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in text.split(","))


class DebugSession:
    """PLAYTEST in a debug mode over TARGET B, with screenshots on demand."""

    def __init__(self, test, mode, name, script_text):
        self.test = test
        self.drive = dosbox.scratch_drive(*[dosbox.dos_program(p) for p in ("SNAPSHOT.EXE", "PLAYTEST.EXE",
                                                                             "TARGET.EXE")])
        build(self.drive, name, script_text)
        (self.drive / f"{name}.LOG").write_bytes(b"an earlier run\r\n")
        self.name = name
        self.session = dosbox.InteractiveDosbox(
            # PAUSE keeps DOSBox up for the windows after TARGET's last key.
            self.drive, ["SNAPSHOT", f"PLAYTEST {mode} {name}", "TARGET B KEYS.LOG", "PAUSE", "ECHO done >DONE.TXT"],
            timeout=120)
        self.snapshots = Snapshots(self.session, self.drive)
        ARTIFACTS.mkdir(parents=True, exist_ok=True)

    def window_shown(self, shot):
        self.session.screenshot(shot)
        return pixel(shot, *BLOCK_PIXEL) == WINDOW_GREY

    def wait_for_window(self, artefact, shown=True):
        shot = ARTIFACTS / artefact
        self.session.wait_for(lambda: self.window_shown(shot) == shown,
                              f"the debug window to {'appear' if shown else 'go'} ({artefact})")

    def keys_read(self):
        log = self.drive / "KEYS.LOG"
        return key_words(self.drive) if log.exists() else []

    def finish(self):
        self.session.wait_for(lambda: 0x011B in self.keys_read(), "TARGET to read its Esc")

        def pause_answered():
            self.session.key("Return")
            return (self.drive / "DONE.TXT").exists()
        self.session.wait_for(pause_answered, "TARGET and PAUSE to end")
        self.session.close()
        self.test.assertEqual((self.drive / f"{self.name}.LOG").read_bytes(), b"an earlier run\r\n",
                              "the debug modes write no log")


class SingleStep(unittest.TestCase):
    def test_each_record_is_named_in_the_step_window_and_its_key_is_the_testers(self):
        records = [("a", "char"), ("Enter", "enter"), ("F1", "f1"), ("GreyUp", "grey-up"), ("Space", "space"),
                   ("Esc", "esc")]
        # A second between records, so that each closed window is seen.
        script_text = "".join(f"key {key} 18\n" for key, _ in records) + "end 18\n"
        run = DebugSession(self, "S", "STEP", script_text)
        try:
            for _, artefact in records + [(None, "end")]:
                run.wait_for_window(f"single-step-{artefact}.png")
                # The tester's key closes the window and never reaches TARGET.
                run.session.key("x")
                run.wait_for_window(f"single-step-{artefact}-closed.png", shown=False)
            run.finish()
        finally:
            run.session.close()
        self.assertEqual(key_words(run.drive), [0x1E61, 0x1C0D, 0x3B00, 0x4800, 0x3920, 0x011B])


class RunUntilError(unittest.TestCase):
    def test_a_differing_cell_flashes_until_space_and_other_keys_are_discarded(self):
        script_text = ("key a 5\n"
                + target_screen(last_key="1E61", echo="z", cursor=(1, 6))
                + "key b 5\nkey Esc 5\nend\n")
        run = DebugSession(self, "R", "FLASH", script_text)
        try:
            run.session.wait_for(lambda: run.keys_read() == [0x1E61], "the first key")
            # Counted in BIOS ticks from SNAPSHOT's copies: emulated time,
            # however slowly the host runs it.
            shown = run.snapshots.ticks_later(run.snapshots.take(), HELD_TICKS, "the flashing")
            for n in range(3):
                run.session.screenshot(ARTIFACTS / f"run-until-error-flash-{n}.png")
                shown = run.snapshots.ticks_later(shown, 4, "the next flash")
            run.session.key("x", "Return")
            run.snapshots.ticks_later(run.snapshots.take(), HELD_TICKS, "the held script")
            self.assertEqual(run.keys_read(), [0x1E61], "the flashing holds the script; x and Enter were discarded")
            run.session.key("space")
            run.finish()
        finally:
            run.session.close()
        self.assertEqual(key_words(run.drive), [0x1E61, 0x3062, 0x011B])

    def test_a_palette_difference_shows_its_box_until_a_key(self):
        wrong_palette = START_PALETTE.replace("00 01 02", "00 3F 02", 1)
        script_text = f"key a 5\npalette 5 {wrong_palette}\nkey Esc 5\nend\n"
        run = DebugSession(self, "R", "PALBOX", script_text)
        try:
            run.wait_for_window("run-until-error-palette-box.png")
            self.assertEqual(run.keys_read(), [0x1E61])
            run.session.key("x")
            run.finish()
        finally:
            run.session.close()
        self.assertEqual(key_words(run.drive), [0x1E61, 0x011B])


if __name__ == "__main__":
    unittest.main()
