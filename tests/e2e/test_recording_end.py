"""The end of a recording in DOSBox under Xvfb, as a tester meets it: at the
prompt of a shell that waits for its command line (DOSBox's shell waits in
INT 16h and gives no other idle point), Exit Recording from the hot key's
popup removes the copy. Three recordings in one session, two started from
the menus and one by RECTEST, each leave the vector table and free memory
as they were before the first, and a fourth start reaches the menus.

And the one start screen: the program started after `VELLIMAR NAME` finds
the screen and cursor that the menus' BEGIN hands over."""

import subprocess
import unittest

import dosbox
from dos_output import free_memory, screen_text, vectors, wait_for_unload
from menu_session import MenuSession, drive_with, play_named
from playback_scripts import build
from test_menus_recording import record_from_the_menus
from test_recording import HOT_KEY, QXDTOOL


def at_the_prompt(session, command, result, condition=lambda text: True, what=None):
    """Types `command` at the shell's prompt and waits for the file it writes."""
    session.type(command)
    session.keys("Return")
    return session.wait_for_file(result, condition, what or command)


def when_the_shell_answers(session):
    """Types a first command until the new shell has run it: keys typed while
    DOSBox starts the shell may be lost."""
    ready = session.drive / "READY.TXT"
    for _ in range(5):
        session.type("ECHO ready >READY.TXT")
        session.keys("Return")
        if dosbox.poll_until(ready.exists, 10):
            return
        # Whatever of the line was taken is refused as a command; start afresh.
        session.keys("Escape")
    raise AssertionError("the shell never ran a typed command")


def owned_blocks(path):
    """The memory chain's blocks that have an owner: (block, owner, size)."""
    blocks = [line.split()[1:6:2] for line in path.read_text().splitlines() if line.startswith("MCB ")]
    return [block for block in blocks if block[1] != "0000"]


def inspect(session, n):
    at_the_prompt(session, f"INSPECT IVT V{n}.TXT MCB M{n}.TXT", f"M{n}.TXT", lambda t: b"FREE" in t)


class RecordingEndsAtThePrompt(unittest.TestCase):
    shim = None
    # How each recording is started; RECTEST starts one as Record BEGIN does.
    STARTS = ("VELLIMAR", "VELLIMAR", "RECTEST R3 started by RECTEST")

    @classmethod
    def setUpClass(cls):
        cls.drive = drive = drive_with("INSPECT.EXE", "RECTEST.EXE")
        # A shell of its own reads the tester's command lines, as at DOSBox's prompt.
        with MenuSession(drive, ["COMMAND"], timeout=400, shim=cls.shim) as session:
            when_the_shell_answers(session)
            inspect(session, 0)
            for n, start in enumerate(cls.STARTS, 1):
                session.type(start)
                session.keys("Return")
                if start == "VELLIMAR":
                    record_from_the_menus(session, f"R{n}", f"recording {n} at the prompt")
                # The copy is resident and the shell at its prompt again once a
                # command typed there (and recorded) has run.
                at_the_prompt(session, f"ECHO {n} >E{n}.TXT", f"E{n}.TXT")
                session.keys(HOT_KEY)
                session.wait_for_screen(lambda s: "Exit Recording" in s.text(), "the recording popup")
                session.keys("e")
                session.wait_for_file(f"R{n}.QXD", lambda b: len(b) > 256, "the end record")
                inspect(session, n)
            session.type("VELLIMAR")
            session.keys("Return")
            session.wait_for_menus()
            session.keys("x")
            session.wait_for_screen(lambda s: "really want to exit to DOS" in s.text(), "the exit question")
            session.keys("y")
            at_the_prompt(session, "ECHO done >DONE.TXT", "DONE.TXT")
            session.type("exit")
            session.keys("Return")
            session.box.wait_for_exit()

    def test_each_end_gives_back_every_vector_and_the_free_memory_of_before(self):
        before_vectors = vectors(self.drive / "V0.TXT")
        before_free = free_memory(self.drive / "M0.TXT")
        print(f"\nbefore the first recording: {before_free}")
        for n, start in enumerate(self.STARTS, 1):
            with self.subTest(recording=n, start=start):
                print(f"after recording {n} ({start.split()[0]}): {free_memory(self.drive / f'M{n}.TXT')}")
                self.assertEqual(vectors(self.drive / f"V{n}.TXT"), before_vectors)
                self.assertEqual(free_memory(self.drive / f"M{n}.TXT"), before_free)
                self.assertEqual(owned_blocks(self.drive / f"M{n}.TXT"), owned_blocks(self.drive / "M0.TXT"))

    def test_each_script_holds_the_typed_command_and_ends_with_its_end_record(self):
        for n in range(1, len(self.STARTS) + 1):
            with self.subTest(recording=n):
                script = str(self.drive / f"R{n}.QXD")
                check = subprocess.run([QXDTOOL, "check", script], capture_output=True, text=True)
                self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
                dump = subprocess.run([QXDTOOL, "dump", script], capture_output=True, text=True, check=True).stdout
                records = [line.split(None, 1)[1] for line in dump.splitlines() if line[:1] == " "]
                # "ECHO n >En.TXT" and Enter, then the end.
                self.assertEqual([r[0] for r in records], ["K"] * 15 + ["Z"], dump)

    def test_a_start_after_the_last_end_reaches_the_menus(self):
        # The menus were found and left with Exit: the shell then ran the next command.
        self.assertEqual((self.drive / "DONE.TXT").read_text().split(), ["done"])


def handed_over_screen(command):
    """INSPECT SCREEN's rows as the shell shows them on a cleared screen
    after a start: its command echoed on row 1, the cursor below it."""
    return [""] + [f"C:\\>{command}"] + [""] * 23


class OneStartScreen(unittest.TestCase):
    def test_the_one_word_start_hands_over_the_screen_of_the_menus_begin(self):
        drive = drive_with("INSPECT.EXE")
        build(drive, "DEMO", "end\n")
        commands = ["ECHO what the shell had on the screen", "VELLIMAR DEMO", "INSPECT SCREEN WORD.TXT",
                    *wait_for_unload(), "ECHO what the shell had on the screen", "VELLIMAR",
                    "INSPECT SCREEN MENU.TXT", *wait_for_unload(), "ECHO done >DONE.TXT"]
        with MenuSession(drive, commands, timeout=120) as session:
            play_named(session, ["p", "d"], "DEMO")
            session.wait_for_file("DONE.TXT")
        for name in ("WORD", "MENU"):
            with self.subTest(start=name):
                dump = (drive / f"{name}.TXT").read_text().splitlines()
                # 80 x 25, page 0, the cursor at column 0 of row 2.
                self.assertEqual(dump[0], "SCREEN 80 25 0 2")
                self.assertEqual([row.rstrip() for row in screen_text(drive / f"{name}.TXT")],
                                 handed_over_screen(f"INSPECT SCREEN {name}.TXT"))
                self.assertEqual({cell[:2] for row in dump[1:] for cell in row.split()}, {"07"})


if __name__ == "__main__":
    unittest.main()
