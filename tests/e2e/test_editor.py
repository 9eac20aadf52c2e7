"""QXDEDIT.EXE in DOSBox, typed at with xdotool: a script built with qxdtool
is opened, walked in Single, Dual and View mode, described, merged with
another and saved, in colour and with the mono word. At chosen moments the
resident INSPECT SNAP writes the screen cell by cell; each is compared with
the editor's screen on the simulated PC after the same keys
(qxdedit_reference). The saved file is checked with qxdtool check and dump;
screenshots of the modes and menus go to the artefacts folder."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import time
import unittest

import dosbox

HOST_TOOLS = pathlib.Path(os.environ.get("VELLIMAR_HOST_TOOLS", dosbox.DOS_PROGRAMS.parent / "tests" / "e2e"))
QXDTOOL = os.environ.get("VELLIMAR_QXDTOOL", str(dosbox.DOS_PROGRAMS.parent / "tools" / "qxdtool" / "qxdtool"))
ARTIFACTS = pathlib.Path(os.environ.get("VELLIMAR_ARTIFACTS", dosbox.DOS_PROGRAMS.parent / "e2e-artifacts")) / "editor"

# xdotool's name of a key and the word the BIOS gives the editor for it.
NAMED = {"Return": 0x1C0D, "Escape": 0x011B, "Down": 0x5000, "Up": 0x4800, "Right": 0x4D00, "Left": 0x4B00,
         "space": 0x3920, "Next": 0x5100}
LETTER_SCANS = dict(zip("qwertyuiop", range(0x10, 0x1A))) | dict(zip("asdfghjkl", range(0x1E, 0x27))) | \
    dict(zip("zxcvbnm", range(0x2C, 0x33)))


def keys(*names):
    """(xdotool name, key word) for each name: a lower-case letter or a key of NAMED."""
    return [(n, NAMED[n]) if n in NAMED else (n, LETTER_SCANS[n] << 8 | ord(n)) for n in names]


def letters(text):
    return keys(*("space" if c == " " else c for c in text))


WALK_SOURCE = """\
description built by qxdtool
type "dir" 6
key Enter 9
delay 100
reset 3
key F1
type "ok"
end
"""
TAIL_SOURCE = 'description the tail\ntype "xy"\nend\n'


def build_script(folder, name, source):
    text = pathlib.Path(folder) / (name + ".txt")
    text.write_text(source)
    subprocess.run([QXDTOOL, "build", str(text), "-o", str(pathlib.Path(folder) / (name + ".QXD"))], check=True,
                   capture_output=True)
    text.unlink()


def qxdtool(*args):
    return subprocess.run([QXDTOOL, *args], capture_output=True, text=True)


class EditorInDosbox(unittest.TestCase):
    def setUp(self):
        self.scripts = pathlib.Path(tempfile.mkdtemp(prefix="qxdedit-scripts-"))
        self.addCleanup(shutil.rmtree, self.scripts, True)
        build_script(self.scripts, "WALK", WALK_SOURCE)
        build_script(self.scripts, "TAIL", TAIL_SOURCE)
        self.original = (self.scripts / "WALK.QXD").read_bytes()
        ARTIFACTS.mkdir(parents=True, exist_ok=True)

    def reference_screen(self, typed, argument=""):
        """The editor's screen on the simulated PC after `typed`, over the scripts as built."""
        with tempfile.TemporaryDirectory() as root:
            for f in self.scripts.iterdir():
                shutil.copy(f, root)
            keys_file = pathlib.Path(root) / "KEYS.TXT"
            keys_file.write_text("\n".join(f"{word:04X}" for _, word in typed) + "\n")
            out = pathlib.Path(root) / "SCREEN.TXT"
            args = [HOST_TOOLS / "qxdedit_reference", root, keys_file, out] + ([argument] if argument else [])
            subprocess.run(args, check=True)
            return out.read_text()

    def run_session(self, argument, steps):
        """Types each step's keys; a step with a name takes a snapshot and a screenshot after them.
        Returns the snapshots by name with the keys typed before each."""
        drive = dosbox.scratch_drive(dosbox.dos_program("QXDEDIT.EXE"), dosbox.dos_program("INSPECT.EXE"),
                                     self.scripts / "WALK.QXD", self.scripts / "TAIL.QXD")
        command = "QXDEDIT" + (" " + argument if argument else "")
        typed, shots = [], {}
        with dosbox.InteractiveDosbox(drive, ["INSPECT SNAP", command, "ECHO done >DONE.TXT"], timeout=150) as box:
            time.sleep(2)
            for name, step in steps:
                for key_name, word in step:
                    box.key(key_name)
                    typed.append((key_name, word))
                if name is None:
                    continue
                # The editor has taken the keys before the snapshot key reaches INSPECT.
                time.sleep(0.6)
                box.key("F12")
                snap = drive / f"SNAP{len(shots) + 1}.TXT"
                box.wait_for(lambda: snap.exists() and snap.read_bytes().count(b"\r\n") == 26, f"snapshot {name}")
                box.screenshot(ARTIFACTS / f"{argument or 'colour'}-{name}.png")
                shots[name] = (snap.read_text(), list(typed))
            box.wait_for(lambda: (drive / "DONE.TXT").exists(), "the editor to end")
        return drive, shots

    def assert_same_screen(self, name, dos_screen, reference):
        dos_rows, ref_rows = dos_screen.splitlines(), reference.splitlines()
        self.assertEqual(len(dos_rows), 26, name)
        for row, (got, want) in enumerate(zip(dos_rows, ref_rows)):
            self.assertEqual(got, want, f"{name}: row {row - 1} differs from the simulated PC")

    def test_a_colour_session_opens_walks_all_modes_describes_merges_and_saves(self):
        steps = [
            ("main-bar", []),
            ("file-menu", keys("f")),
            ("opened", keys("o") + letters("walk") + keys("Return")),
            ("header", keys("a") + letters("walked in dosbox") + keys("Return")),
            ("merged", keys("m") + letters("tail") + keys("Return")),
            ("single-mode", keys("Escape", "d", "e", "Down", "Down")),
            ("dual-mode", keys("Escape", "s", "d", "Escape", "e") + keys(*["Down"] * 12)),
            ("view-mode", keys("Escape", "s", "v", "Down", "Right")),
            ("closed", keys("Escape", "Escape", "f", "c", "Return")),
            ("exit-question", keys("Escape", "x")),
            (None, keys("y")),
        ]
        drive, shots = self.run_session("", steps)
        for name, (screen, typed) in shots.items():
            with self.subTest(snapshot=name):
                self.assert_same_screen(name, screen, self.reference_screen(typed))
        # The comparison tells screens apart: Single mode is not the screen one key earlier.
        single, typed = shots["single-mode"]
        self.assertNotEqual(single, self.reference_screen(typed[:-1]))

        saved = drive / "WALK.QXD"
        check = qxdtool("check", str(saved))
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        dump = qxdtool("dump", str(saved)).stdout
        self.assertIn("walked in dosbox", dump)
        self.assertIn("revision 1", dump.lower())
        data = saved.read_bytes()
        walk_records = 9
        self.assertEqual(len(data), 256 + 8 * (walk_records + 2 + 1))
        self.assertEqual(data[16:256], self.original[16:256], "the rest of the header is carried through")
        self.assertEqual(data[256:256 + 8 * walk_records], self.original[256:256 + 8 * walk_records],
                         "the records are kept byte for byte")
        self.assertEqual(data[256 + 8 * walk_records:256 + 8 * (walk_records + 2):8], b"KK")
        self.assertEqual(data[-8:], b"Z" + bytes(7))
        self.assertEqual((drive / "TAIL.QXD").read_bytes(), (self.scripts / "TAIL.QXD").read_bytes())

    def test_the_mono_word_gives_the_mono_screen(self):
        steps = [
            ("main-bar", []),
            ("single-mode", keys("f", "o") + letters("walk") + keys("Return", "Escape", "d", "e", "Down")),
            (None, keys("Escape", "Escape", "x", "y")),
        ]
        _, shots = self.run_session("M", steps)
        for name, (screen, typed) in shots.items():
            with self.subTest(snapshot=name):
                self.assertIn(" ", screen.splitlines()[0])
                self.assert_same_screen(name, screen, self.reference_screen(typed, "M"))
        self.assertEqual((self.scripts / "WALK.QXD").read_bytes(), self.original)


if __name__ == "__main__":
    unittest.main()
