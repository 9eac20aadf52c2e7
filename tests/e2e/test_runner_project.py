"""A project as a user lays it out: the program in app/, its tests in tests/
(scripts, a list naming the scripts beside it) and a qxdtool.toml whose
start-up command sets a variable the program shows and whose DOSBox setting
(the memory size) the program sees. Run from the project's root with only the
folder named: the verdicts and logs, -k, --last-failed, accept --failed,
then every script passes."""

import json
import pathlib
import shutil
import subprocess
import tempfile
import unittest

from lxml import etree

import dosbox
from playback_scripts import QXDTOOL, build, target_screen
from runner_scripts import run_tool

JUNIT_SCHEMA = pathlib.Path(__file__).resolve().parent / "junit.xsd"

# A screen no program draws: each script fails until its live screen is accepted.
PLACEHOLDER = "screen 10 cursor=0,0\n  text 0 |not yet recorded\nendscreen\n"

FAILED = "screen #1 failed, screen #1 cursor location incorrect"

PROJECT_FILE = """\
# The program's folder, relative to the project's root.
dir = "app"
startup = ['SET GREETING=hello from the project file']
timeout = 90

[dosbox]
dosbox.memsize = 8

[run]
jobs = 3
"""

SOURCES = {
    # The shell lists the environment the program under test gets.
    "GREET": 'type "SET" 3\nkey Enter 3\n' + PLACEHOLDER + "end\n",
    # DOSBox's MEM shows the extended memory that memsize gives.
    "MEMORY": 'type "MEM" 3\nkey Enter 3\n' + PLACEHOLDER + "end\n",
    "PASS": 'type "TARGET B" 2\nkey Enter 2\ntype "ok" 9\n' + target_screen(last_key="256B", echo="ok") +
            "key Esc 5\nend\n",
}


def qxdtool(root, *args):
    done = subprocess.run([str(QXDTOOL), *map(str, args)], cwd=root, capture_output=True, text=True, timeout=120,
                          env=dict(dosbox.os.environ, VELLIMAR_DOS_DIR=str(dosbox.DOS_PROGRAMS)))
    return done.returncode, done.stdout, done.stderr


def screen_text(root, script):
    """The rows of the script's first screen, as qxdtool text gives them."""
    status, out, err = qxdtool(root, "text", script)
    assert status == 0, err
    return [line.split("|", 1)[1] for line in out.splitlines() if line.startswith("  text ")]


class ProjectTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = pathlib.Path(tempfile.mkdtemp(prefix="qxdtool-project-"))
        dosbox._scratch_roots.append(cls.root)
        app, tests = cls.root / "app", cls.root / "tests"
        app.mkdir()
        tests.mkdir()
        shutil.copy2(dosbox.dos_program("TARGET.EXE"), app / "TARGET.EXE")
        # A repository's history is nothing the program needs.
        (app / ".git").mkdir()
        (app / ".git" / "HEAD").write_text("ref: refs/heads/main\n")
        for name, source in SOURCES.items():
            build(tests, name, source)
        # Not beside the list: found in the program's folder.
        build(app, "APP", "end\n")
        (tests / "SUITE.QXB").write_bytes(b"GREET.QXD\r\nPASS.QXD\r\nAPP.QXD\r\n")
        (cls.root / "qxdtool.toml").write_text(PROJECT_FILE)

    def run_here(self, *args):
        return run_tool(*args, cwd=self.root)

    def test_the_workflow_from_the_first_run_to_green(self):
        # The folder: MEMORY alone, GREET and PASS only in the list beside them, APP from C:.
        status, out, err = self.run_here("tests")
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(out, f"tests/MEMORY.QXD: failed: {FAILED}\n"
                              f"GREET.QXD: failed: {FAILED}\n"
                              "PASS.QXD: passed (1 comparison)\n"
                              "APP.QXD: passed (0 comparisons)\n"
                              "2 passed, 2 failed\n")
        tests = self.root / "tests"
        self.assertEqual((tests / "MEMORY.LOG").read_bytes(),
                         b"\tComparison of screen #1 - Failed\r\n\t\tCursor location incorrect\r\n")
        # A script beside a list plays from the scripts' own drive, and its log names it there.
        self.assertEqual((tests / "SUITE.LOG").read_bytes(),
                         b"\r\nStarting playback of E:\\GREET.QXD.\r\n\tComparison of screen #1 - Failed\r\n"
                         b"\t\tCursor location incorrect\r\n"
                         b"\r\nStarting playback of E:\\PASS.QXD.\r\n\tComparison of screen #1 - Passed\r\n"
                         b"\r\nStarting playback of APP.QXD.\r\n"
                         b"\r\nTesting completed: SUITE.QXB.\r\n")
        self.assertEqual(sorted(p.name for p in tests.glob("*.ACT")), ["GREET.ACT", "MEMORY.ACT"])
        # Nothing of the run reaches the program's folder.
        self.assertEqual(sorted(p.name for p in (self.root / "app").iterdir()), [".git", "APP.QXD", "APP.scn", "TARGET.EXE"])
        status, out, _ = qxdtool(self.root, "diff", "tests/SUITE.QXB")
        self.assertEqual(status, 1)
        self.assertIn("PASS.QXD: passed in the last run; nothing to review\n", out)

        # -k narrows by name in any letter case; what it leaves out keeps its last verdict.
        self.assertEqual(self.run_here("tests", "-k", "pass"), (0, "PASS.QXD: passed (1 comparison)\n1 passed, 0 failed\n", ""))
        status, out, err = self.run_here("--last-failed")
        self.assertEqual((status, err), (1, ""))
        self.assertEqual(out, f"tests/MEMORY.QXD: failed: {FAILED}\n"
                              f"GREET.QXD: failed: {FAILED}\n"
                              "0 passed, 2 failed\n")

        status, out, err = qxdtool(self.root, "accept", "--failed")
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(out.count("accepted screen #1\n"), 2, out)
        self.assertEqual(list(tests.glob("*.ACT")), [])
        # What the program showed: the start-up's variable, and the extended
        # memory of 8 MB (the runner's own 16 MB show 15168 Kb).
        greet = screen_text(self.root, tests / "GREET.QXD")
        self.assertIn("GREETING=hello from the project file", greet)
        self.assertIn("      6976 Kb free extended memory", screen_text(self.root, tests / "MEMORY.QXD"))

        junit, results = self.root / "results" / "junit.xml", self.root / "results" / "run.json"
        junit.parent.mkdir()
        self.assertEqual(self.run_here("tests", "--junit", junit, "--json", results),
                         (0, "tests/MEMORY.QXD: passed (1 comparison)\nGREET.QXD: passed (1 comparison)\n"
                             "PASS.QXD: passed (1 comparison)\nAPP.QXD: passed (0 comparisons)\n4 passed, 0 failed\n",
                          ""))
        # A test suite per target.
        schema = etree.XMLSchema(etree.parse(str(JUNIT_SCHEMA)))
        document = etree.parse(str(junit))
        self.assertTrue(schema.validate(document), schema.error_log)
        self.assertEqual([(s.get("name"), [c.get("name") for c in s.findall("testcase")])
                          for s in document.getroot().findall("testsuite")],
                         [("MEMORY.QXD", ["tests/MEMORY.QXD"]), ("SUITE.QXB", ["GREET.QXD", "PASS.QXD", "APP.QXD"])])
        data = json.loads(results.read_text())
        self.assertEqual(data["targets"], [{"target": "MEMORY.QXD", "log": str(tests / "MEMORY.LOG")},
                                           {"target": "SUITE.QXB", "log": str(tests / "SUITE.LOG")}])
        self.assertEqual([s["target"] for s in data["scripts"]], ["MEMORY.QXD", "SUITE.QXB", "SUITE.QXB", "SUITE.QXB"])
        self.assertNotIn("target", data)
        self.assertEqual(qxdtool(self.root, "diff", "tests")[0], 0)
        last = json.loads((self.root / ".qxdtool-last-run.json").read_text())
        self.assertEqual([s["verdict"] for s in last["scripts"]], ["passed"] * 4)
        self.assertEqual(self.run_here("--last-failed"),
                         (0, "every script passed in the last run; nothing to play\n0 passed, 0 failed\n", ""))


if __name__ == "__main__":
    unittest.main()
