"""Playback's files and names in DOSBox: a read-only screen file and batch
list, a batch list that does not exist, companion names that stay put when
the program under test changes directory, and command words and list names
that cannot be played."""

import contextlib
import pathlib
import shutil
import subprocess
import tempfile
import unittest

import dosbox
from dos_output import key_log, screen_text, wait_for_unload
from playback_scripts import START_PALETTE, build, target_screen


def log_text(path):
    return path.read_bytes().decode("ascii")


def drive_with(*programs):
    return dosbox.scratch_drive(*[dosbox.dos_program(p) for p in ("VELLIMAR.EXE", "TARGET.EXE", "KTEST.EXE")
                                  + programs])


# A script TARGET B passes: one screen and one palette comparison.
PASSING = "key a 5\n" + target_screen(last_key="1E61", echo="a") + f"palette 5 {START_PALETTE}\nkey Esc 5\nend\n"
PASSING_LOG = "\tComparison of screen #1 - Passed\r\n\tComparison of palette #1 - Passed\r\n"


def files_under(drive):
    return sorted(str(p.relative_to(drive)) for p in drive.rglob("*"))


class ReadOnlyFiles(unittest.TestCase):
    def make_read_only(self, *paths):
        # DOSBox's ATTRIB changes nothing and root writes through a file's
        # mode, so the host's immutable flag stands for the read-only
        # attribute: DOSBox then refuses to open the file for writing.
        for path in paths:
            if subprocess.run(["chattr", "+i", str(path)], capture_output=True).returncode != 0:
                self.skipTest("this host cannot make a file immutable (chattr +i needs root on ext4)")
            self.addCleanup(subprocess.run, ["chattr", "-i", str(path)], capture_output=True)
        with contextlib.suppress(PermissionError), open(paths[0], "ab"):
            self.skipTest("an immutable file still opens for writing here")

    def test_a_read_only_screen_file_and_batch_list_are_played(self):
        drive = drive_with()
        build(drive, "RO", PASSING)
        (drive / "SUITE.QXB").write_bytes(b"RO.QXD\r\n")
        self.make_read_only(drive / "RO.scn", drive / "SUITE.QXB")
        dosbox.run(["VELLIMAR SUITE.QXB", "TARGET B KEYS.LOG", *wait_for_unload()], drive, timeout=60)
        self.assertEqual(log_text(drive / "SUITE.LOG"),
                         "\r\nStarting playback of RO.QXD.\r\n" + PASSING_LOG + "\r\nTesting completed: SUITE.QXB.\r\n")


class NamesOfFiles(unittest.TestCase):
    def test_a_batch_list_that_does_not_exist_is_named_before_the_closing_line(self):
        drive = drive_with()
        dosbox.run(["VELLIMAR NOPE.QXB", *wait_for_unload()], drive, timeout=60)
        self.assertEqual(log_text(drive / "NOPE.LOG"), "Can't open NOPE.QXB\r\nTesting completed: NOPE.QXB.\r\n")

    def test_companion_names_at_the_root_stay_there_when_the_program_changes_directory(self):
        drive = drive_with()
        (drive / "SUB").mkdir()
        (drive / "GO.BAT").write_bytes(b"CD SUB\r\nC:\\TARGET B C:\\KEYS.LOG\r\n")
        (drive / "CDT.LOG").write_bytes(b"an earlier run\r\n")
        # The keys start GO in a second shell; TARGET then runs in C:\SUB.
        build(drive, "CDT", 'type "GO" 3\nkey Enter 3\n' + PASSING.replace("end\n", "") + 'type "EXIT" 3\nkey Enter 3\nend\n')
        dosbox.run(["VELLIMAR CDT", "COMMAND", "CD \\", *wait_for_unload()], drive, timeout=60)
        self.assertEqual([k for k, _ in key_log(drive / "KEYS.LOG")], [0x1E61, 0x011B])
        self.assertEqual(log_text(drive / "CDT.LOG"), PASSING_LOG)
        self.assertEqual(list((drive / "SUB").iterdir()), [])

    def test_a_batch_list_in_the_deepest_directory_dos_allows(self):
        # A noted directory of 65 characters: the list's log and the script's
        # screen file are named from it.
        drive = drive_with()
        folder, path = drive, ""
        for level in range(7):
            folder = folder / f"LEVEL{level}AB"
            folder.mkdir()
            path += f"\\LEVEL{level}AB"
        build(folder, "A", PASSING)
        (folder / "LONGLIST.QXB").write_bytes(b"A.QXD\r\n")
        dosbox.run([f"CD {path}", "C:\\VELLIMAR LONGLIST.QXB", "C:\\TARGET B C:\\KEYS.LOG", "CD \\",
                    *wait_for_unload()], drive, timeout=60)
        self.assertEqual(log_text(folder / "LONGLIST.LOG"), "\r\nStarting playback of A.QXD.\r\n" + PASSING_LOG
                         + "\r\nTesting completed: LONGLIST.QXB.\r\n")


class RefusedNames(unittest.TestCase):
    def test_command_words_that_name_no_playable_file_are_refused_and_touch_no_file(self):
        refusal_table = [
            ("*.QXD", "Wild cards are not allowed."),
            ("demo?.qxb", "Wild cards are not allowed."),
            ("DEMO.QXDX", "File name needs a three-letter extension."),
            (".QXB", "File name is empty."),
            ("nul", "A device cannot be played."),
            ("CON.QXB", "A device cannot be played."),
            ("LPT1.QXD", "A device cannot be played."),
        ]
        drive = drive_with("INSPECT.EXE")
        build(drive, "DEMO", PASSING)
        before = files_under(drive)
        commands = []
        for n, (word, _) in enumerate(refusal_table):
            commands += ["CLS", f"VELLIMAR {word}"] + dosbox.exit_code_probe(f"RC{n}.TXT") + [f"INSPECT SCREEN S{n}.TXT"]
        dosbox.run(commands + ["DIR /B >DIR.TXT"], drive, timeout=60)
        for n, (word, message) in enumerate(refusal_table):
            with self.subTest(word):
                self.assertEqual(dosbox.read_exit_code(drive, f"RC{n}.TXT"), 1)
                self.assertTrue(any(row.startswith(message) for row in screen_text(drive / f"S{n}.TXT")),
                                f"no row starts with {message!r}")
        written = {f"RC{n}.TXT" for n in range(len(refusal_table))} | {f"S{n}.TXT" for n in range(len(refusal_table))}
        self.assertEqual([f for f in files_under(drive) if f not in written and f != "DIR.TXT"], before)

    def test_devices_and_patterns_in_a_batch_list_are_refused_and_the_rest_is_played(self):
        drive = drive_with()
        build(drive, "A", PASSING)
        (drive / "LIST.QXB").write_bytes(b"CON\r\nNUL.QXD\r\nAUX.QXB\r\nA.QXD\r\n*.QXD\r\nclock$\r\n")
        before = files_under(drive)
        dosbox.run(["VELLIMAR LIST.QXB", "TARGET B KEYS.LOG", *wait_for_unload()], drive, timeout=60)
        self.assertEqual(log_text(drive / "LIST.LOG"),
                         "Can't open CON\r\nCan't open NUL.QXD\r\nCan't open AUX.QXB"
                         "\r\nStarting playback of A.QXD.\r\n" + PASSING_LOG + "Can't open *.QXD\r\nCan't open clock$"
                         "\r\nTesting completed: LIST.QXB.\r\n")
        self.assertEqual([f for f in files_under(drive) if f not in ("LIST.LOG", "KEYS.LOG")], before)

    def test_a_list_of_any_extension_plays_its_names_without_their_trailing_blanks(self):
        drive = drive_with()
        build(drive, "A", PASSING)
        (drive / "NIGHTLY.BL").write_bytes(b"A.QXD   \r\n")
        dosbox.run(["VELLIMAR NIGHTLY.BL", "TARGET B KEYS.LOG", *wait_for_unload()], drive, timeout=60)
        self.assertEqual(log_text(drive / "NIGHTLY.LOG"), "\r\nStarting playback of A.QXD.\r\n" + PASSING_LOG
                         + "\r\nTesting completed: NIGHTLY.BL.\r\n")


class FullDrive(unittest.TestCase):
    """A full drive writes fewer bytes and sets no error: the log's loss is
    named on the bottom row, and the log read back holds no part of a line
    after the one that failed."""

    def test_a_log_the_full_drive_refuses_is_named_on_screen(self):
        disk = pathlib.Path(tempfile.mkdtemp(prefix="vellimar-full-drive-"))
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", str(disk)],
                          capture_output=True).returncode != 0:
            disk.rmdir()
            self.skipTest("cannot mount a small tmpfs here (needs root)")
        self.addCleanup(disk.rmdir)
        self.addCleanup(subprocess.run, ["umount", str(disk)], check=True)
        shutil.copy2(dosbox.dos_program("VELLIMAR.EXE"), disk / "VELLIMAR.EXE")
        # A comparison while PAUSE waits, then the key that ends the wait.
        build(disk, "T", "screen\n  text 0 |x\nendscreen\nkey Enter 5\nend\n")
        with contextlib.suppress(OSError), open(disk / "FILLER", "wb") as filler:
            while True:
                filler.write(b"x" * 4096)
                filler.flush()
        out = dosbox.scratch_drive(dosbox.dos_program("INSPECT.EXE"))
        # Nothing is written to the screen after the message: it stays on the bottom row.
        dosbox.run(["@ECHO OFF", f"MOUNT D {out}", "CLS", "VELLIMAR T.QXD", "PAUSE >NUL", "D:\\INSPECT SCREEN D:\\S.TXT"],
                   disk, timeout=60)
        self.assertEqual((disk / "T.LOG").read_bytes(), b"")
        self.assertTrue(screen_text(out / "S.TXT")[24].startswith("Cannot write C:\\T.log"),
                        screen_text(out / "S.TXT")[24])

if __name__ == "__main__":
    unittest.main()
