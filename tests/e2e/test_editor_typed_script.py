"""A script typed into QXDEDIT.EXE in DOSBox plays: under xdotool a new
script gets the keys of a shell command, a delay and a capture from the
Special popup, and an EXIT; it is saved, printed (DOSBox has no printer:
the editor says so and goes on) and then played headless with VELLIMAR
NAME into a second shell, which runs the command. Snapshots along the way
are compared cell for cell with the editor on the simulated PC."""

import unittest

import dosbox
from dos_output import wait_for_unload
from editor_session import ARTIFACTS, ScreenComparison, keys, letters, qxdtool, reference_screen, run_session

COMMAND = "md played"


class TypedScriptPlays(ScreenComparison, unittest.TestCase):
    def test_keys_a_delay_and_a_capture_typed_in_the_editor_are_played_into_the_shell(self):
        steps = [
            ("new-script", keys("f", "o") + letters("typed") + keys("Return")),
            ("typed-keys", keys("Escape", "d", "e") + letters(COMMAND) + keys("Return")),
            ("special-popup", keys("Escape", "p")),
            ("special-entries", keys("d", "c")),
            ("more-keys", keys("Escape", "e") + letters("exit") + keys("Return")),
            (None, keys("Escape", "Escape", "f", "c", "Return", "Escape")),
            ("print-box", keys("s", "p") + letters("typed")),
            ("printer-not-ready", keys("Return")),
            ("after-print", keys("Return")),
            (None, keys("Escape", "x", "y")),
        ]
        drive, _, shots = run_session([], "", steps, "typed")
        for name, (screen, typed) in shots.items():
            with self.subTest(snapshot=name):
                self.assert_same_screen(name, screen, reference_screen([], typed))
        warning_row = shots["printer-not-ready"][0].row(10)
        self.assertIn("Printer not ready: 0 lines of typed.qxd printed", warning_row)
        self.assertNotEqual(shots["after-print"][0], shots["printer-not-ready"][0], "a key took the warning away")

        script = drive / "TYPED.QXD"
        (ARTIFACTS / "typed-dump.txt").write_text(qxdtool("dump", str(script)).stdout)
        # An editor's capture record has no geometry and no image: the only two things the check finds.
        check = qxdtool("check", str(script))
        problems = [line.split(": ", 2)[-1] for line in (check.stdout + check.stderr).splitlines()]
        self.assertEqual(problems, ["screen record has no column count",
                                    "screen file missing; 1 screen or palette records need it", "2 problems"])
        data = script.read_bytes()
        self.assertEqual(data[:256], bytes(254) + b"\x01\x00", "a new script's header with the revision Close sets")
        records = [data[i:i + 8] for i in range(256, len(data), 8)]
        def key_records(text):
            words = [word for _, word in letters(text)] + [0x1C0D]
            return [(b"K", bytes([word & 0xFF, word >> 8, 0, 5, 0])) for word in words]
        expected = key_records(COMMAND) + [(b"D", bytes([3, 0, 0, 0, 0])), (b"S", bytes([2, 0, 0, 0, 0]))]
        expected += key_records("exit") + [(b"Z", bytes(5))]
        self.assertEqual([(r[:1], r[3:]) for r in records], expected)
        self.assertEqual([r[1:3] for r in records[:-1]], [records[0][1:3]] * (len(records) - 1),
                         "every record holds the keyboard flags as the editor read them")

        for program in ("VELLIMAR.EXE", "KTEST.EXE"):
            (drive / program).write_bytes(dosbox.dos_program(program).read_bytes())
        dosbox.run(["VELLIMAR TYPED", "COMMAND"] + wait_for_unload(), drive, timeout=60)
        self.assertTrue((drive / "PLAYED").is_dir(), "the typed command ran in the shell")
        # The capture has no image and its geometry bytes hold the keyboard
        # flags and the item number: the engine logs that it could not compare.
        self.assertEqual((drive / "TYPED.LOG").read_bytes().split(b"\r\n"),
                         [b"Error opening C:\\TYPED.scn", b"\t\tScreen size incorrect", b"\t\tCursor location incorrect",
                          b""])


if __name__ == "__main__":
    unittest.main()
