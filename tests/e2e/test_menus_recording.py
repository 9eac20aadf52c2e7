"""A recording started from VELLIMAR's menus in DOSBox under Xvfb: Start
Recording, a new name and a description, BEGIN; the copy stays resident
while TARGET B is typed at, a full-screen capture is taken and Exit
Recording chosen from the hot key's popup. The script is read with qxdtool
and played headless, against TARGET and TARGET CHANGED. The memory chain
gives the recording copy's and a menu-started Run Until Error's blocks,
against the link's figures for vellimar.elf."""

import subprocess
import unittest

from dos_output import key_log, resident_block_paragraphs, wait_for_unload
from menu_session import MenuSession, drive_with, play_named
from playback_scripts import build
from test_recording import QXDTOOL, Recorder, log_lines, play, read_if_there
from test_resident_sizes import DOS_BUILD, UNCOMPARED_SCREEN, capture_room_kept, computed_split

NAME = "MENUREC"
DESCRIPTION = "typed at TARGET from the menus"
# TARGET B's key words for what is typed: a, b, the grey Up, then c and Esc after the capture.
BEFORE_CAPTURE = ["a", "b", "Up"]
AFTER_CAPTURE = ["c", "Escape"]
KEY_WORDS = [0x1E61, 0x3062, 0x4800, 0x2E63, 0x011B]
VELLIMAR_ELF = DOS_BUILD / "vellimar" / "vellimar.elf"


def header_of(description):
    """A script header as Record BEGIN writes it: the text and a NUL, blanks
    to byte 69, a NUL, zeros, revision 1."""
    text = description.encode("ascii") + b"\0"
    text += b" " * (70 - len(text)) + b"\0"
    return text + bytes(254 - len(text)) + b"\x01\x00"


def record_from_the_menus(session, name, description):
    """Starts the recording; returns the window as it showed the typed
    description, which the prompt replaces once the copy is resident."""
    session.wait_for_menus()
    session.keys("r", "s")
    session.wait_for_screen(lambda s: "File Name" in s.row(6), "the record dialog")
    session.type(name)
    session.keys("Return")
    session.wait_for_screen(lambda s: s.lit(26, 11), "BEGIN lit")
    session.keys("Return")
    session.wait_for_screen(lambda s: "Enter Test File Description" in s.text(), "the description box")
    session.type(description)
    described = session.box.steady_pixels("the typed description")
    session.keys("Return")
    return described


class RecordingFromTheMenus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.drive = drive = drive_with("INSPECT.EXE")
        # One 80-column screen, which compares no cell and so never stops the run.
        build(drive, "DBG", UNCOMPARED_SCREEN + "key Esc 20\nend\n")
        commands = ["VELLIMAR", "INSPECT MCB MCBREC.TXT", "TARGET B T.LOG", *wait_for_unload(),
                    "VELLIMAR", "INSPECT MCB MCBDBG.TXT", "TARGET B D.LOG", *wait_for_unload(),
                    "ECHO done >DONE.TXT"]
        log = drive / "T.LOG"
        with MenuSession(drive, commands, timeout=200) as session:
            record_from_the_menus(session, NAME, DESCRIPTION)
            # From here on the recorder takes every key: no screen copies until it has gone.
            session.box.wait_for(lambda: "S T" in read_if_there(log), "TARGET to start under the recorder")
            typing = Recorder(session.box)
            typing.program_keys(log, *BEFORE_CAPTURE)
            typing.popup("c", "f")
            typing.keys(*AFTER_CAPTURE)
            session.box.wait_for(lambda: "K 011B" in read_if_there(log), "TARGET to end")
            # At the shell, which waits for the copy to go.
            typing.popup("e", back=False)
            play_named(session, ["d", "r"], "DBG")
            session.wait_for_file("D.LOG", lambda t: b"K 011B" in t, "the Run Until Error playback")
            session.wait_for_file("DONE.TXT")

    def qxdtool(self, *args):
        return subprocess.run([QXDTOOL, *args, str(self.drive / f"{NAME}.QXD")], capture_output=True, text=True)

    def test_the_script_holds_the_typed_description_the_keys_and_the_capture_where_it_was_taken(self):
        check = self.qxdtool("check")
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        dump = self.qxdtool("dump").stdout
        print(f"\nqxdtool dump {NAME}.QXD:\n{dump}")
        self.assertEqual((self.drive / f"{NAME}.QXD").read_bytes()[:256], header_of(DESCRIPTION))
        self.assertIn(f'description "{DESCRIPTION}"', dump)
        records = [line.split(None, 1)[1] for line in dump.splitlines() if line[:1] == " "]
        self.assertEqual([r[0] for r in records], ["K"] * 3 + ["S"] + ["K"] * 2 + ["Z"], records)
        keys = [r for r in records if r[0] == "K"]
        for record, word in zip(keys, KEY_WORDS):
            self.assertIn(f"(0x{word:04X})", record)
        self.assertIn("S screen 80 columns, page 4096 bytes", records[3])
        self.assertEqual([k for k, _ in key_log(self.drive / "T.LOG")], KEY_WORDS)

    def test_the_recording_plays_back_passed_and_fails_against_the_changed_screen(self):
        played = play(self.drive, NAME, ["TARGET B P.LOG"])
        self.assertEqual(log_lines(played / f"{NAME}.LOG"), ["\tComparison of screen #1 - Passed"])
        self.assertEqual([k for k, _ in key_log(played / "P.LOG")], KEY_WORDS)
        changed = play(self.drive, NAME, ["TARGET B P.LOG CHANGED"])
        self.assertEqual(log_lines(changed / f"{NAME}.LOG"), ["\tComparison of screen #1 - Failed"])

    def test_the_resident_blocks_are_the_links_figures_for_recording_and_a_debug_mode(self):
        # The recording keeps the capture room of the largest text mode, the
        # debug run that of its 80-column screen.
        for dump, kept, room in (("MCBREC.TXT", "resident, recording", "recording"),
                                 ("MCBDBG.TXT", "resident, debug playback", 80)):
            with self.subTest(mode=kept):
                _, _, total = computed_split(VELLIMAR_ELF, kept)
                measured = resident_block_paragraphs(self.drive / dump, "VELLIMAR") * 16
                behind = capture_room_kept(room, VELLIMAR_ELF, kept)
                print(f"\nmenu-started, {kept}: {measured:,} bytes in the memory chain, the link's {total:,} "
                      f"and the capture room's {behind:,} behind it")
                self.assertEqual(measured, total + behind)
        # The debug run played its script and wrote no log.
        self.assertEqual([k for k, _ in key_log(self.drive / "D.LOG")], [0x011B])
        self.assertFalse((self.drive / "DBG.LOG").exists())


if __name__ == "__main__":
    unittest.main()
