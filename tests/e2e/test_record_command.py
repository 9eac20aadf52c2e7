"""qxdtool record as a tester uses it: its errors as a process, and the
DOSBox window it opens on a private Xvfb, driven with xdotool and waited on
through the window's pixels and the scratch copy's files: a shell session
and TARGET L typed at 20 keys a second with full-screen captures, Exit
Recording, DOSBox closing by itself and the summary; then qxdtool run of
the recording passes, fails in exactly the changed cell against a TARGET
whose title differs in one letter, and passes again after qxdtool accept.
Also a window closed before Exit Recording, and hotkey.dat's hot key."""

import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import dosbox
from playback_scripts import QXDTOOL
from runner_scripts import run_tool

HOT_KEY = "ctrl+shift+t"
# DOSBox draws the 80 x 25 text screen in cells of 8 x 16 pixels.
CELL_WIDTH, CELL_HEIGHT = 8, 16
POPUP_GREY = (170, 170, 170)  # attribute 70h, what the popup's block is filled with
SHELL_COMMANDS = ["ECHO hi >SH.TXT", "VER"]


def record_tool(*args, env=None):
    """qxdtool record with `args`: (exit status, standard output, standard error)."""
    done = subprocess.run([str(QXDTOOL), "record", *map(str, args)], capture_output=True, text=True, timeout=60,
                          env=env or dict(os.environ, VELLIMAR_DOS_DIR=str(dosbox.DOS_PROGRAMS)))
    return done.returncode, done.stdout, done.stderr


def program_folder():
    folder = pathlib.Path(tempfile.mkdtemp(prefix="qxdtool-record-test-"))
    dosbox._scratch_roots.append(folder)
    shutil.copy2(dosbox.dos_program("TARGET.EXE"), folder / "TARGET.EXE")
    return folder


def window_pixels(box):
    """The picture of an InteractiveDosbox's window: (width, height, RGB bytes)."""
    ppm = subprocess.run(["import", "-display", box.display, "-window", box.window, "-depth", "8", "ppm:-"],
                         capture_output=True, timeout=20).stdout
    _, width, height, _, data = ppm.split(maxsplit=4)
    return int(width), int(height), data


def cell_colour(box, column, row):
    """The colour of a text cell's top left corner, two pixels in."""
    width, _, data = window_pixels(box)
    at = ((row * CELL_HEIGHT + 2) * width + column * CELL_WIDTH + 2) * 3
    return tuple(data[at:at + 3])


def lit_rows(box):
    """The text rows of the window that show anything."""
    width, height, data = window_pixels(box)
    line = width * 3 * CELL_HEIGHT
    return [row for row in range(height // CELL_HEIGHT) if any(data[row * line:(row + 1) * line])]


def wait_for_popup(box, is_open):
    """Waits until the recording popup's block is on the screen, or gone."""
    box.wait_for(lambda: (cell_colour(box, 20, 7) == POPUP_GREY) == is_open,
                 "the popup to open" if is_open else "the popup to close")


def full_screen_capture(box):
    """Hot key, Capture Screen, Full Screen. The capture is taken before the
    popup closes; inside a line read its screen file is written only once
    the read has ended, so the closing popup is what to wait for."""
    box.key(HOT_KEY, delay_ms=100)
    wait_for_popup(box, True)
    box.key("c", "f", delay_ms=100)
    wait_for_popup(box, False)


def exit_recording(box, hot_key=HOT_KEY):
    box.key(hot_key, delay_ms=100)
    wait_for_popup(box, True)
    box.key("e", delay_ms=100)


class RecordErrors(unittest.TestCase):
    def test_usage_errors_exit_2_and_leave_an_existing_script_as_it_was(self):
        folder = program_folder()
        old = folder / "OLD.QXD"
        old.write_bytes(b"an old script")
        with_display = dict(os.environ, DISPLAY=":99", VELLIMAR_DOS_DIR=str(dosbox.DOS_PROGRAMS))
        without_display = {k: v for k, v in with_display.items() if k != "DISPLAY"}
        cases = [
            ([folder / "NEW.QXD"], without_display,
             "qxdtool: record: no display: DOSBox opens its window on $DISPLAY, which is not set\n"),
            ([old], with_display, f"qxdtool: record: {old} exists; --force replaces it\n"),
            ([folder / "NEW.QXD", "--description", "x" * 71], with_display,
             "qxdtool: record: --description holds at most 70 characters\n"),
            ([folder / "NEW.QXD", "--description", "\u20ac"], with_display,
             "qxdtool: record: --description holds a character that code page 437 does not have\n"),
            ([folder / "NEW.QXD", "--dosbox", "/nonexistent/dosbox"], with_display,
             "qxdtool: record: DOSBox (/nonexistent/dosbox) is not installed; scripts/install-dependencies installs it\n"),
            ([folder / "NEW.QXD", "--dir", folder / "sub"], with_display,
             f"qxdtool: record: {folder}/sub: not a folder (see --dir)\n"),
            ([], with_display, "qxdtool: record: script is required\n"
                               "usage: qxdtool record SCRIPT.QXD [options]; qxdtool record --help\n"),
        ]
        # A display that no server answers: DOSBox itself is what finds out.
        unanswered = next(n for n in range(4000, 5000) if not pathlib.Path(f"/tmp/.X11-unix/X{n}").exists())
        cases.append(([folder / "NEW.QXD"], dict(with_display, DISPLAY=f":{unanswered}"),
                      f"qxdtool: record: recording into {folder}/NEW.QXD; Exit Recording in the hot key's popup "
                      f"ends it\nqxdtool: record: no display: DOSBox cannot open its window on :{unanswered}\n"))
        scratch = pathlib.Path(tempfile.mkdtemp(prefix="record-tmp-"))
        dosbox._scratch_roots.append(scratch)
        for args, env, err in cases:
            with self.subTest(args=args, display=env.get("DISPLAY")):
                self.assertEqual(record_tool(*args, env=dict(env, TMPDIR=str(scratch))), (2, "", err))
        # Nothing is left behind of a recording that never began.
        self.assertEqual(list(scratch.iterdir()), [])
        self.assertEqual(old.read_bytes(), b"an old script")
        self.assertEqual(sorted(p.name for p in folder.iterdir()), ["OLD.QXD", "TARGET.EXE"])


class RecordWindow(dosbox.WindowSession):
    """The DOSBox window that `qxdtool record` opens on a private Xvfb, driven
    as InteractiveDosbox drives its own; the scratch copy is found in TMPDIR."""

    def __init__(self, args, timeout=240, cwd=None):
        super().__init__(timeout)
        self.tmp = pathlib.Path(tempfile.mkdtemp(prefix="record-tmp-"))
        dosbox._scratch_roots.append(self.tmp)
        self.env.update(TMPDIR=str(self.tmp), VELLIMAR_DOS_DIR=str(dosbox.DOS_PROGRAMS))
        self.scratch = None
        try:
            self.attach(subprocess.Popen([str(QXDTOOL), "record", *map(str, args)], env=self.env,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                         start_new_session=True, cwd=cwd),
                        self.tmp / "no DOSBox log here")
            self.wait_for(self._find_scratch, "the scratch copy")
        except BaseException:
            self.close()
            raise

    def _find_scratch(self):
        found = list(self.tmp.glob("qxdtool-record-*"))
        self.scratch = found[0] if found else None
        return bool(found)

    def close(self):
        super().close()
        if self._dosbox:
            for pipe in (self._dosbox.stdout, self._dosbox.stderr):
                pipe.close()

    def finish(self):
        """Waits for qxdtool record to end by itself: (status, output, errors)."""
        out, err = self._dosbox.communicate(timeout=max(1, self.deadline - time.monotonic()))
        return self._dosbox.returncode, out, err


def file_text(path):
    return path.read_text(errors="replace") if path.exists() else ""


def record_session(folder, line, capture_inside_line):
    """Records SESSION.QXD in `folder`: commands at the shell, then TARGET L
    reading `line` typed at 20 keys a second with a full-screen capture in
    its middle or after it, and one after the shell is back."""
    script = folder / "SESSION.QXD"
    with RecordWindow([script, "--description", "typed through qxdtool record"]) as box:
        drive = box.scratch / "C"
        log = drive / "T.LOG"
        box.wait_for(lambda: lit_rows(box) == [1], "the prompt on row 1 of a cleared screen")
        for command in SHELL_COMMANDS:
            box.type(command, delay_ms=50)
            box.key("Return", delay_ms=50)
        box.wait_for(lambda: (drive / "SH.TXT").exists(), "the shell's commands")
        box.type("TARGET L T.LOG", delay_ms=50)
        box.key("Return", delay_ms=50)
        box.wait_for(lambda: "S T" in file_text(log), "TARGET to start")
        half = len(line) // 2
        box.type(line[:half], delay_ms=50)
        if capture_inside_line:
            full_screen_capture(box)
        box.type(line[half:], delay_ms=50)
        box.key("Return", delay_ms=50)
        box.wait_for(lambda: "L " in file_text(log), "the line")
        if not capture_inside_line:
            full_screen_capture(box)
        box.type("EXIT", delay_ms=50)
        box.key("Return", delay_ms=50)
        box.wait_for(lambda: "L EXIT" in file_text(log), "TARGET to end")
        full_screen_capture(box)
        typed = re.findall(r"^L (.*) T [0-9A-F]{8}\r?$", file_text(log), re.M)
        exit_recording(box)
        return script, typed, box.finish()


def run_lines(script, *options):
    status, out, err = run_tool(script, "--timeout", 120, *options)
    return status, out.splitlines(), err


class RecordWindowClosed(unittest.TestCase):
    def test_a_window_closed_before_exit_recording_writes_nothing_and_keeps_what_was_recorded(self):
        folder = program_folder()
        with RecordWindow([folder / "GONE.QXD"], timeout=120) as box:
            box.wait_for(lambda: lit_rows(box) == [1], "the prompt")
            box._xdotool("windowkill", box.window)
            status, out, err = box.finish()
        kept = box.scratch / "D"
        self.assertEqual((status, out, err.splitlines()[-1]),
                         (1, "", f"qxdtool: record: DOSBox ended before the recording was complete; nothing was "
                                 f"written to {folder}/GONE.QXD, the recording so far is in {kept}"))
        self.assertTrue((kept / "RECORD.QXD").exists())
        self.assertEqual(sorted(p.name for p in folder.iterdir()), ["TARGET.EXE"])


class RecordWithTheFoldersHotKey(unittest.TestCase):
    def test_hotkey_dat_in_the_programs_folder_sets_the_hot_key(self):
        folder = program_folder()
        (folder / "HOTKEY.DAT").write_bytes(b"A-Q")
        script = folder / "ALTQ.QXD"
        with RecordWindow([script], timeout=120) as box:
            box.wait_for(lambda: lit_rows(box) == [1], "the prompt")
            box.type("VER", delay_ms=50)
            box.key("Return", delay_ms=50)
            box.wait_for(lambda: lit_rows(box)[-1:] == [4], "VER's answer and the prompt")
            exit_recording(box, "alt+q")
            status, out, err = box.finish()
        self.assertEqual((status, out), (0, f"{script}: 5 records, 4 key records, 0 captures (0 screens, 0 palettes), "
                                            f"{out.split(', ')[-1].strip()}\n"), err)
        dump = subprocess.run([QXDTOOL, "dump", str(script)], capture_output=True, text=True).stdout
        self.assertEqual(re.findall(r"K key (\S+)", dump), ["'V'", "'E'", "'R'", "Enter"])
        self.assertIn('description ""', dump)


class RecordWithAProjectFile(unittest.TestCase):
    def test_the_project_files_set_up_is_the_recordings(self):
        # The script goes into the project's tests/, the program's folder is elsewhere.
        root = pathlib.Path(tempfile.mkdtemp(prefix="qxdtool-record-project-"))
        dosbox._scratch_roots.append(root)
        app = program_folder()
        (root / "tests").mkdir()
        (root / "qxdtool.toml").write_text(f'dir = "{app}"\nstartup = ["SET GREETING=recorded"]\n'
                                           '[dosbox]\ndosbox.memsize = 8\n[run]\njobs = 1\n')
        script = root / "tests" / "ENV.QXD"
        with RecordWindow(["tests/ENV.QXD"], timeout=120, cwd=root) as box:
            drive = box.scratch / "C"
            box.wait_for(lambda: lit_rows(box) == [1], "the prompt")
            for command in ("SET >ENV.TXT", "MEM >MEM.TXT"):
                box.type(command, delay_ms=50)
                box.key("Return", delay_ms=50)
            box.wait_for(lambda: "extended" in file_text(drive / "MEM.TXT"), "MEM's answer")
            environment, memory = file_text(drive / "ENV.TXT").splitlines(), file_text(drive / "MEM.TXT")
            exit_recording(box)
            status, out, err = box.finish()
        self.assertEqual(status, 0, err)
        self.assertIn("GREETING=recorded", environment)
        # 8 MB of memory as the setting asks (the runner's own 16 MB show 15168 Kb).
        self.assertIn("6976 Kb free extended memory", memory)
        self.assertTrue(script.exists())
        self.assertEqual(sorted(p.name for p in app.iterdir()), ["TARGET.EXE"])


def letters(count):
    return "".join(chr(ord("a") + i % 26) for i in range(count))


class RecordAndRun(unittest.TestCase):
    """The recording loop, with a line short enough that the whole recording
    fits one record block (60 records), and the capture after the line."""

    line = letters(16)
    capture_inside_line = False

    @classmethod
    def setUpClass(cls):
        cls.folder = program_folder()
        cls.script, cls.typed, cls.recorded = record_session(cls.folder, cls.line, cls.capture_inside_line)

    def test_dosbox_closes_by_itself_and_the_summary_says_what_was_recorded(self):
        status, out, err = self.recorded
        print(f"\n{out}{err}")
        self.assertEqual(status, 0, err)
        dump = subprocess.run([QXDTOOL, "dump", str(self.script)], capture_output=True, text=True).stdout
        kinds = re.findall(r"^\s+\d+\s+([KSPDRZ]) ", dump, re.M)
        self.assertEqual((kinds.count("S"), kinds[-1]), (2, "Z"), dump)
        ticks = sum(int(t) for t in re.findall(r"delay (\d+) ticks", dump))
        self.assertRegex(out, rf"^{re.escape(str(self.script))}: {len(kinds)} records, {kinds.count('K')} key "
                              rf"records, 2 captures \(2 screens, 0 palettes\), \d+\.\d s \({ticks} ticks\)\n$")
        self.assertIn('description "typed through qxdtool record"', dump)
        check = subprocess.run([QXDTOOL, "check", str(self.script)], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        # Every key reached the program and the script.
        self.assertEqual(self.typed, [self.line, "EXIT"])
        typed_keys = sum(len(c) + 1 for c in SHELL_COMMANDS) + len("TARGET L T.LOG") + 1 + len(self.line) + 1 + 5
        self.assertEqual(kinds.count("K"), typed_keys)
        # The program's folder got the script and its screen file, nothing of the session.
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()), ["SESSION.QXD", "SESSION.scn", "TARGET.EXE"])

    def test_it_passes_under_run_fails_in_the_changed_cell_and_passes_after_accept(self):
        self.assertEqual(run_lines(self.script), (0, ["SESSION.QXD: passed (2 comparisons)", "1 passed, 0 failed"], ""))
        # TARGET changed in one character of its title: both captures show it.
        changed = self.folder.parent / (self.folder.name + "-changed")
        shutil.copytree(self.folder, changed)
        dosbox._scratch_roots.append(changed)
        program = (changed / "TARGET.EXE").read_bytes()
        self.assertEqual(program.count(b"TARGET mode "), 1)
        (changed / "TARGET.EXE").write_bytes(program.replace(b"TARGET mode ", b"TARGET Mode "))
        changed_script = changed / "SESSION.QXD"
        self.assertEqual(run_lines(changed_script),
                         (1, ["SESSION.QXD: failed: screen #1 failed, screen #2 failed", "0 passed, 1 failed"], ""))
        diff = subprocess.run([QXDTOOL, "diff", str(changed_script)], capture_output=True, text=True).stdout
        print(f"\nqxdtool diff:\n{diff}")
        # Exactly the one cell in each: one row with one mark, the letter's case its only change.
        marks = [line for line in diff.splitlines() if re.fullmatch(r" {14}[ ^~x]*[\^~x]", line)]
        self.assertEqual([len(m.replace(" ", "")) for m in marks], [1, 1], diff)
        rows = [line[14:] for line in diff.splitlines() if line.startswith(("    expected |", "    actual   |"))]
        self.assertEqual(len(rows), 4, diff)
        for expected, actual in zip(rows[0::2], rows[1::2]):
            self.assertIn("TARGET mode", expected)
            self.assertEqual(actual, expected.replace("TARGET mode", "TARGET Mode"))
        self.assertNotIn("attribute at", diff)
        accepted = subprocess.run([QXDTOOL, "accept", str(changed_script)], capture_output=True, text=True)
        self.assertEqual(accepted.returncode, 0, accepted.stdout + accepted.stderr)
        self.assertEqual(run_lines(changed_script), (0, ["SESSION.QXD: passed (2 comparisons)", "1 passed, 0 failed"], ""))


class RecordALongLineWithTheHotKeyInside(RecordAndRun):
    """The same with a line of 120 keys and the capture in its middle: record
    blocks fill inside the program's line read, and the popup opens there."""

    line = letters(120)
    capture_inside_line = True


if __name__ == "__main__":
    unittest.main()
