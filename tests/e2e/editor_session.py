"""QXDEDIT.EXE driven with xdotool in DOSBox, for the editor's tests: the
keys typed with the words the BIOS gives the editor for them, screen copies
taken by the resident SNAPSHOT (screen_snapshot), and the same keys run
through the editor on the simulated PC (qxdedit_reference) to compare cell
for cell."""

import os
import pathlib
import shutil
import subprocess
import tempfile

import dosbox
from screen_snapshot import Screen, Snapshots, differences

QXDTOOL = os.environ.get("VELLIMAR_QXDTOOL", str(dosbox.DOS_PROGRAMS.parent / "tools" / "qxdtool" / "qxdtool"))
ARTIFACTS = pathlib.Path(os.environ.get("VELLIMAR_ARTIFACTS", dosbox.DOS_PROGRAMS.parent / "e2e-artifacts")) / "editor"

# xdotool's name of a key and the word the BIOS gives the editor for it.
NAMED = {"Return": 0x1C0D, "Escape": 0x011B, "Down": 0x5000, "Up": 0x4800, "Right": 0x4D00, "Left": 0x4B00,
         "space": 0x3920, "Next": 0x5100, "KP_Enter": 0xE00D, "Insert": 0x52E0}
LETTER_SCANS = dict(zip("qwertyuiop", range(0x10, 0x1A))) | dict(zip("asdfghjkl", range(0x1E, 0x27))) | \
    dict(zip("zxcvbnm", range(0x2C, 0x33))) | dict(zip("1234567890", range(0x02, 0x0C)))


def keys(*names):
    """(xdotool name, key word) for each name: a lower-case letter, a digit or a key of NAMED."""
    return [(n, NAMED[n]) if n in NAMED else (n, LETTER_SCANS[n] << 8 | ord(n)) for n in names]


def letters(text):
    return keys(*("space" if c == " " else c for c in text))


def build_script(folder, name, source):
    text = pathlib.Path(folder) / (name + ".txt")
    text.write_text(source)
    subprocess.run([QXDTOOL, "build", str(text), "-o", str(pathlib.Path(folder) / (name + ".QXD"))], check=True,
                   capture_output=True)
    text.unlink()


def qxdtool(*args):
    return subprocess.run([QXDTOOL, *args], capture_output=True, text=True)


def reference_screen(files, typed, argument=""):
    """The editor's screen on the simulated PC after `typed`, over copies of `files`."""
    with tempfile.TemporaryDirectory() as root:
        for f in files:
            shutil.copy(f, root)
        keys_file = pathlib.Path(root) / "KEYS.TXT"
        keys_file.write_text("\n".join(f"{word:04X}" for _, word in typed) + "\n")
        out = pathlib.Path(root) / "SCREEN.BIN"
        args = [dosbox.HOST_TOOLS / "qxdedit_reference", root, keys_file, out] + ([argument] if argument else [])
        subprocess.run(args, check=True)
        return Screen(out.read_bytes())


def run_session(files, argument, steps, shot_prefix, timeout=150, prepare=None, after=()):
    """Starts QXDEDIT under SNAPSHOT on a drive holding `files` and types
    each step's keys; a step with a name takes a screen copy and a
    screenshot after them. `prepare` gets the drive's folder, filled, before
    DOSBox starts; `after` are DOS commands run once the editor has ended. Returns
    the drive, DOSBox's log and the copies (Screen) by name, each with the
    keys typed before it."""
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    drive = dosbox.scratch_drive(dosbox.dos_program("QXDEDIT.EXE"), dosbox.dos_program("SNAPSHOT.EXE"), *files)
    if prepare:
        prepare(drive)
    command = "QXDEDIT" + (" " + argument if argument else "")
    typed, shots = [], {}
    commands = ["SNAPSHOT", command, *after, "ECHO done >DONE.TXT"]
    with dosbox.InteractiveDosbox(drive, commands, timeout=timeout) as box:
        snapshots = Snapshots(box, drive)
        # A first copy: the editor calls the keyboard, so its keys go to it.
        snapshots.take()
        for name, step in steps:
            for key_name, word in step:
                box.key(key_name)
                typed.append((key_name, word))
            if name is None:
                continue
            screen = snapshots.take(keys_read=len(typed))
            box.screenshot(ARTIFACTS / f"{shot_prefix}-{name}.png")
            shots[name] = (screen, list(typed))
        box.wait_for(lambda: (drive / "DONE.TXT").exists(), "the editor to end")
        log = box.wait_for_exit()
    return drive, log, shots


class ScreenComparison:
    """assert_same_screen for unittest.TestCase subclasses."""

    maxDiff = None

    def assert_same_screen(self, name, dos_screen, reference):
        found = differences(dos_screen, reference)
        self.assertEqual(found, [], f"{name}: differs from the simulated PC")
