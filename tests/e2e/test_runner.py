"""qxdtool run as a user runs it: every exit status with its progress and
closing lines, the log where playback writes it, JUnit validated against a
schema, JSON read back, a timeout, a missing script, a cursor-only failure,
names DOS cannot open, and the log VELLIMAR itself writes for the same list."""

import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

from lxml import etree

import dosbox
from playback_scripts import QXDTOOL
from runner_scripts import program_folder, run_tool, write_list

JUNIT_SCHEMA = pathlib.Path(__file__).resolve().parent / "junit.xsd"

PASS_LOG = "\tComparison of screen #1 - Passed\r\n"


class RunStatusTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = program_folder("PASS", "TEXT", "CURSOR", "LOOPS", "PALETTE", "NOSCN", "WRITES", "LATE",
                                    revision_2=["PALETTE"])
        (cls.folder / "NOSCN.scn").unlink()

    def test_single_scripts_give_their_status_lines_and_log(self):
        cases = [
            # script, exit status, progress line, log in the single-script form
            ("PASS.QXD", 0, "PASS.QXD: passed (1 comparison)\n", PASS_LOG),
            ("TEXT.QXD", 1, "TEXT.QXD: failed: screen #1 failed\n", "\tComparison of screen #1 - Failed\r\n"),
            # "Passed" first: a grep for Failed would miss it.
            ("CURSOR.QXD", 1, "CURSOR.QXD: failed: screen #1 cursor location incorrect\n",
             "\tComparison of screen #1 - Passed\r\n\t\tCursor location incorrect\r\n"),
            ("PALETTE.QXD", 1, "PALETTE.QXD: incompatible\n",
             "File PALETTE.QXD is not compatible with this revision\r\n"),
            ("NOSCN.QXD", 1, "NOSCN.QXD: failed: error opening C:\\NOSCN.scn\n", "Error opening C:\\NOSCN.scn\r\n"),
            ("NOPE.QXD", 1, "NOPE.QXD: cannot open: no such file\n", "Can't open NOPE.QXD"),
        ]
        for script, status, line, log in cases:
            with self.subTest(script=script):
                result = run_tool(self.folder / script, "--timeout", 60)
                passed = 1 if status == 0 else 0
                self.assertEqual(result, (status, f"{line}{passed} passed, {1 - passed} failed\n", ""))
                stem = script.split(".")[0]
                self.assertEqual((self.folder / f"{stem}.LOG").read_bytes().decode(), log)

    def test_a_script_that_never_ends_times_out_with_the_log_so_far(self):
        status, out, err = run_tool(self.folder / "LOOPS.QXD", "--timeout", 6)
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(out, "LOOPS.QXD: timed out: the log was not complete after 6 s\n"
                              "  the log so far is empty\n0 passed, 1 failed\n")

    def test_the_program_sees_the_prompts_environment_and_the_actual_screens_file_comes_back(self):
        # What the scratch copy's WRITES.ACT holds (VAR.BAT writes the
        # environment there) is what the folder gets: DOSBox's own variables,
        # however long the VELLIMAR variable's words were.
        for options in ([], ["--speed", "maximum", "--settle", 65535], ["--speed", "Half"]):
            with self.subTest(options=options):
                self.assertEqual(run_tool(self.folder / "WRITES.QXD", *options),
                                 (0, "WRITES.QXD: passed (0 comparisons)\n1 passed, 0 failed\n", ""))
                self.assertEqual((self.folder / "WRITES.ACT").read_bytes(),
                                 b"PATH=Z:\\\r\nCOMSPEC=Z:\\COMMAND.COM\r\nBLASTER=A220 I7 D1 H5 T6\r\n")

    def test_the_options_words_reach_vellimar(self):
        # Only a settled comparison sees LATE on the screen.
        for options, line in (([], "LATE.QXD: failed: screen #1 failed\n0 passed, 1 failed\n"),
                              (["--settle", 20], "LATE.QXD: passed (1 comparison)\n1 passed, 0 failed\n")):
            with self.subTest(options=options):
                self.assertEqual(run_tool(self.folder / "LATE.QXD", *options)[1], line)

    def test_usage_errors_and_a_missing_dosbox_give_2(self):
        write_list(self.folder, "ONE.QXB", "PASS.QXD")
        cases = [
            (["--shard", "3/2"], "qxdtool: run: --shard needs I/N with 1 <= I <= N, not '3/2'\n"),
            (["--speed", "fast"], "qxdtool: run: --speed: fast not in {maximum,four,two,same,half,slow}\n"
                                  "usage: qxdtool run SCRIPT.QXD|LIST.QXB|FOLDER... [options]; qxdtool run --help\n"),
            (["--dosbox", "/nonexistent/dosbox"],
             "qxdtool: run: DOSBox (/nonexistent/dosbox) is not installed; scripts/install-dependencies installs it\n"),
            (["--vellimar", self.folder / "NONE.EXE"], f"qxdtool: run: {self.folder}/NONE.EXE: no such file (see --vellimar)\n"),
        ]
        for options, err in cases:
            with self.subTest(options=options):
                self.assertEqual(run_tool(self.folder / "ONE.QXB", *options), (2, "", err))
        self.assertEqual(run_tool(self.folder / "GONE.QXB"),
                         (2, "", f"qxdtool: run: {self.folder}/GONE.QXB: cannot read: No such file or directory\n"))
        self.assertEqual(run_tool(self.folder / "PASS.QXD", "--dir", self.folder / "sub"),
                         (2, "", f"qxdtool: run: {self.folder}/sub: not a folder (see --dir)\n"))
        # A quote in a mounted path would end DOSBox's mount line early.
        quoted = self.folder / 'a"b'
        quoted.mkdir()
        shutil.copy2(self.folder / "PASS.QXD", quoted / "PASS.QXD")
        self.assertEqual(run_tool(quoted / "PASS.QXD", "--in-place"),
                         (2, "", f"qxdtool: run: {quoted}: DOSBox cannot mount a folder whose path holds a quote or "
                                 "a line end\n"))


class RunListTest(unittest.TestCase):
    """One list with every kind of script: the merged log in batch form, the
    result files, and the program's folder left as it was."""

    @classmethod
    def setUpClass(cls):
        cls.folder = program_folder("PASS", "TEXT", "CURSOR", "PALETTE", revision_2=["PALETTE"])
        write_list(cls.folder, "SUITE.QXB", "PASS.QXD", "MISSING.QXD", "text.qxd", "CON", "PALETTE.QXD", "CURSOR.QXD")
        # A stale actual-screens file of a script that passes goes.
        (cls.folder / "PASS.ACT").write_bytes(b"stale")
        cls.before = sorted(p.name for p in cls.folder.iterdir())
        cls.result = run_tool(cls.folder / "SUITE.QXB", "-j", 3, "--junit", cls.folder / "out" / "..",
                              "--json", cls.folder.parent / (cls.folder.name + ".json"))

    def test_progress_lines_in_list_order_and_the_closing_line(self):
        status, out, err = run_tool(self.folder / "SUITE.QXB", "-j", 4)
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(out, "PASS.QXD: passed (1 comparison)\n"
                              f"MISSING.QXD: cannot open: no such file in {self.folder}\n"
                              "text.qxd: failed: screen #1 failed\n"
                              "CON: cannot open: names a device\n"
                              "PALETTE.QXD: incompatible\n"
                              "CURSOR.QXD: failed: screen #1 cursor location incorrect\n"
                              "1 passed, 5 failed\n")
        self.assertEqual((self.folder / "SUITE.LOG").read_bytes().decode(),
                         "\r\nStarting playback of PASS.QXD.\r\n" + PASS_LOG + "Can't open MISSING.QXD"
                         "\r\nStarting playback of text.qxd.\r\n\tComparison of screen #1 - Failed\r\n"
                         "Can't open CON"
                         "\r\nStarting playback of PALETTE.QXD.\r\nFile PALETTE.QXD is not compatible with this revision\r\n"
                         "Can't open PALETTE.QXD"
                         "\r\nStarting playback of CURSOR.QXD.\r\n\tComparison of screen #1 - Passed\r\n"
                         "\t\tCursor location incorrect\r\n"
                         "\r\nTesting completed: SUITE.QXB.\r\n")

    def test_a_file_that_cannot_be_written_is_a_usage_error(self):
        # The JUnit file was given as a folder.
        self.assertEqual(self.result[0], 2)
        self.assertIn(f"qxdtool: run: {self.folder}/out/..: cannot write", self.result[2])

    def test_the_program_folder_keeps_its_files_and_gets_the_log(self):
        after = sorted(p.name for p in self.folder.iterdir())
        # The scripts that failed get their live screens beside them; the
        # one that passed loses its stale file.
        self.assertEqual(after, sorted(set(self.before) - {"PASS.ACT"} | {"SUITE.LOG", "TEXT.ACT", "CURSOR.ACT"}))

    def test_json_read_back(self):
        data = json.loads((self.folder.parent / (self.folder.name + ".json")).read_text())
        self.assertEqual((data["target"], data["passed"], data["failed"], data["log"]),
                         ("SUITE.QXB", 1, 5, str(self.folder / "SUITE.LOG")))
        self.assertEqual([(s["name"], s["verdict"]) for s in data["scripts"]],
                         [("PASS.QXD", "passed"), ("MISSING.QXD", "cannot open"), ("text.qxd", "failed"),
                          ("CON", "cannot open"), ("PALETTE.QXD", "incompatible"), ("CURSOR.QXD", "failed")])
        cursor = data["scripts"][5]
        self.assertEqual(cursor["comparisons"], [{"kind": "screen", "number": 1, "passed": True, "size_incorrect": False,
                                                  "cursor_incorrect": True,
                                                  "lines": ["\tComparison of screen #1 - Passed",
                                                            "\t\tCursor location incorrect"],
                                                  "difference": "screen #1\n"
                                                                "  cursor: expected row 7, column 2; actual row 6, column 2\n"
                                                                "  size: 80 x 25, page length 4096, as expected\n"
                                                                "  every cell as expected\n"}])
        self.assertEqual(cursor["failures"], ["\t\tCursor location incorrect"])
        self.assertEqual(cursor["script"], str(self.folder / "CURSOR.QXD"))
        self.assertIsNone(data["scripts"][1]["script"])
        self.assertEqual(data["scripts"][0]["log"], "\r\nStarting playback of PASS.QXD.\r\n" + PASS_LOG)


class JunitTest(unittest.TestCase):
    def test_junit_is_valid_and_carries_each_failing_line(self):
        folder = program_folder("PASS", "TEXT", "CURSOR", "LOOPS")
        write_list(folder, "CI.QXB", "PASS.QXD", "TEXT.QXD", "MISSING.QXD", "CURSOR.QXD", "LOOPS.QXD")
        junit = folder / "junit.xml"
        status, out, err = run_tool(folder / "CI.QXB", "--junit", junit, "--timeout", 20)
        self.assertEqual((status, out.splitlines()[-1], err), (1, "1 passed, 4 failed", ""))
        schema = etree.XMLSchema(etree.parse(str(JUNIT_SCHEMA)))
        document = etree.parse(str(junit))
        self.assertTrue(schema.validate(document), schema.error_log)
        suite = document.getroot().find("testsuite")
        self.assertEqual({k: suite.get(k) for k in ("name", "tests", "failures", "errors")},
                         {"name": "CI.QXB", "tests": "5", "failures": "2", "errors": "2"})
        cases = {case.get("name"): case for case in suite.findall("testcase")}
        self.assertEqual(list(cases), ["PASS.QXD", "TEXT.QXD", "MISSING.QXD", "CURSOR.QXD", "LOOPS.QXD"])

        def problems(name):
            return [(p.tag, p.get("type"), p.get("message"), p.text) for p in cases[name] if p.tag != "system-out"]

        def rows(script):
            """What qxdtool diff prints for the script's one screen, without its count line."""
            diff = subprocess.run([str(QXDTOOL), "diff", str(folder / script)], capture_output=True, text=True,
                                  timeout=60)
            self.assertEqual((diff.returncode, diff.stderr), (1, ""))
            return diff.stdout.removesuffix("1 screen and 0 palettes differ\n")

        self.assertEqual(problems("PASS.QXD"), [])
        self.assertEqual(problems("TEXT.QXD"), [("failure", "comparison", "screen #1 failed",
                                                 "\tComparison of screen #1 - Failed\n" + rows("TEXT.QXD"))])
        self.assertEqual(problems("CURSOR.QXD"), [("failure", "comparison", "screen #1 cursor location incorrect",
                                                   "\tComparison of screen #1 - Passed\n\t\tCursor location incorrect\n"
                                                   + rows("CURSOR.QXD"))])
        self.assertIn("  row ", rows("TEXT.QXD"))
        self.assertEqual(problems("MISSING.QXD"), [("error", "cannot open", f"cannot open: no such file in {folder}",
                                                     "Can't open MISSING.QXD")])
        self.assertEqual(problems("LOOPS.QXD"), [("error", "timed out", "timed out: the log was not complete after 20 s",
                                                  "\nStarting playback of LOOPS.QXD.\n")])
        self.assertEqual(cases["TEXT.QXD"].find("system-out").text,
                         "\nStarting playback of TEXT.QXD.\n\tComparison of screen #1 - Failed\n")


class DosNamesTest(unittest.TestCase):
    """Entries the host finds but DOS does not open fail with their reason in
    every output, and the runner's log of the list is the one VELLIMAR
    writes for it: a line for every entry that did not play."""

    NAMES = [b"PASS.QXD", b"MISSING.QXD", b"PALETTE.QXD", b"LONGFILENAME.QXD", b"LongFolderName\\BAD.QXD",
             b"A B.QXD", b"\x90X.QXD"]

    @classmethod
    def setUpClass(cls):
        cls.folder = program_folder("PASS", "PALETTE", revision_2=["PALETTE"])
        shutil.copy2(dosbox.dos_program("VELLIMAR.EXE"), cls.folder / "VELLIMAR.EXE")
        shutil.copy2(dosbox.dos_program("KTEST.EXE"), cls.folder / "KTEST.EXE")
        (cls.folder / "LongFolderName").mkdir()
        script = (cls.folder / "PASS.QXD").read_bytes()
        for name in (b"LONGFILENAME.QXD", b"LongFolderName/BAD.QXD", b"A B.QXD", b"\x90X.QXD"):
            with open(os.path.join(bytes(cls.folder), name), "wb") as out:
                out.write(script)
        (cls.folder / "SUITE.QXB").write_bytes(b"".join(n + b"\r\n" for n in cls.NAMES))
        results = pathlib.Path(tempfile.mkdtemp(prefix="qxdtool-run-results-"))
        dosbox._scratch_roots.append(results)
        cls.junit, cls.json, cls.report = results / "junit.xml", results / "run.json", results / "report"
        cls.result = run_tool(cls.folder / "SUITE.QXB", "-j", 4, "--junit", cls.junit, "--json", cls.json,
                              "--report", cls.report)
        cls.runner_log = (cls.folder / "SUITE.LOG").read_bytes()

    def test_only_scripts_that_started_pass_and_each_refusal_has_its_reason(self):
        status, out, err = self.result
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(out.encode(errors="surrogateescape"),
                         b"PASS.QXD: passed (1 comparison)\n"
                         b"MISSING.QXD: cannot open: no such file in " + bytes(self.folder) + b"\n"
                         b"PALETTE.QXD: incompatible\n"
                         b"LONGFILENAME.QXD: cannot open: DOS cannot open it: 'LONGFILENAME.QXD' is a long name "
                         b"(DOS opens only 8.3 names)\n"
                         b"LongFolderName\\BAD.QXD: cannot open: DOS cannot open it: 'LongFolderName' is a long name "
                         b"(DOS opens only 8.3 names)\n"
                         b"A B.QXD: cannot open: DOS cannot open it: 'A B.QXD' holds a blank, where DOS ends a name\n"
                         b"\x90X.QXD: cannot open: DOS did not open it (its log has no \"Starting playback\" line); "
                         b"its name holds bytes above 7Fh, which DOS may change\n"
                         b"1 passed, 6 failed\n")
        data = json.loads(self.json.read_text())
        self.assertEqual([s["verdict"] for s in data["scripts"]],
                         ["passed", "cannot open", "incompatible"] + ["cannot open"] * 4)
        self.assertTrue(all(s["note"] for s in data["scripts"][3:]))
        suite = etree.parse(str(self.junit)).getroot().find("testsuite")
        self.assertEqual((suite.get("failures"), suite.get("errors")), ("0", "6"))
        self.assertEqual([case.find("error").get("message") for case in suite.findall("testcase")[3:6]],
                         [f"cannot open: {s['note']}" for s in data["scripts"][3:6]])
        page = (self.report / "index.html").read_text()
        for s in data["scripts"][3:6]:
            self.assertIn(f'<p class="error">{s["note"]}</p>', page)

    def test_the_runner_logs_the_list_as_vellimar_does(self):
        drive = pathlib.Path(tempfile.mkdtemp(prefix="qxdtool-run-vellimar-")) / "C"
        dosbox._scratch_roots.append(drive.parent)
        shutil.copytree(self.folder, drive)
        (drive / "SUITE.LOG").unlink()
        # The scripts type into the second shell and never leave it: the
        # log's closing line is the end, as for the runner.
        log = drive / "SUITE.LOG"
        dosbox.run_at_prompt(["VELLIMAR SUITE.QXB", "COMMAND"], drive, lambda: log.exists() and
                             log.read_bytes().endswith(b"Testing completed: SUITE.QXB.\r\n"), timeout=120)
        own_log = log.read_bytes()
        self.assertEqual(self.runner_log.split(b"\r\n"), own_log.split(b"\r\n"))
        self.assertIn(b"Can't open MISSING.QXD\r\n", own_log)


if __name__ == "__main__":
    unittest.main()
