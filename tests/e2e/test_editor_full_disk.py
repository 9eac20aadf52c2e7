"""QXDEDIT.EXE saving onto a full drive in DOSBox: the drive C is a small
tmpfs filled to the last byte after the programs and the script were put
on it. DOSBox's writes to such a drive report every byte written and lose
them when the file is closed; File > Close must notice, warn and leave the
old script byte for byte as it was, and offer another name or closing
without saving. Needs root for the mount; skipped with
the reason otherwise."""

import pathlib
import shutil
import subprocess
import tempfile
import unittest

from editor_session import build_script, keys, letters, run_session
from screen_snapshot import SNAPSHOT_BYTES

# The copies of the screen each session takes (the first, one a step, and
# room for those taken again while the editor has not read its keys yet);
# SNAPSHOT writes them onto the full drive too, into room kept for them (a
# file of another size, which the harness does not take for a copy).
SCREEN_COPIES = 8


def mount_small_drive(drive):
    """Moves the drive's files onto a tmpfs mounted over it and fills it; None or the reason it cannot."""
    saved = {path.name: path.read_bytes() for path in drive.iterdir()}
    size_kib = sum(len(data) for data in saved.values()) // 1024 + 64
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_kib}k", "tmpfs", str(drive)],
                          capture_output=True, text=True)
    if done.returncode != 0:
        return f"cannot mount a small tmpfs: {done.stderr.strip() or done.returncode}"
    for name, data in saved.items():
        (drive / name).write_bytes(data)
    for n in range(SCREEN_COPIES):
        (drive / f"SNAP{n:03d}.BIN").write_bytes(bytes(SNAPSHOT_BYTES - 4))
    with open(drive / "FILLER.BIN", "wb", buffering=0) as filler:
        for chunk in (65536, 4096, 512, 1):
            try:
                while True:
                    filler.write(bytes(chunk))
            except OSError:
                pass
    return None


class EditorOnAFullDrive(unittest.TestCase):
    def setUp(self):
        self.scripts = pathlib.Path(tempfile.mkdtemp(prefix="qxdedit-full-"))
        self.addCleanup(shutil.rmtree, self.scripts, True)

    def test_close_on_a_full_drive_warns_and_keeps_the_old_script(self):
        # 2.7 KB fits in DOSBox's write buffer; 16.6 KB does not.
        for records in (300, 2040):
            with self.subTest(records=records):
                build_script(self.scripts, "T", f'description full drive\ntype "{"x" * records}"\nend\n')
                original = (self.scripts / "T.QXD").read_bytes()
                mounted = []

                def prepare(drive):
                    reason = mount_small_drive(drive)
                    if reason:
                        self.skipTest(reason)
                    mounted.append(drive)

                steps = [
                    ("warning", keys("f", "o") + letters("t") + keys("Return", "c", "Return")),
                    ("another-name", keys("space")),
                    ("close-unsaved", keys("Escape")),
                    # N keeps the script open; leaving does not save it.
                    (None, keys("n", "Escape", "x", "y")),
                ]
                try:
                    drive, _, shots = run_session([self.scripts / "T.QXD"], "", steps, f"full-disk-{records}",
                                                  prepare=prepare, after=["DEL FILLER.BIN"])
                    self.assertEqual((drive / "T.QXD").read_bytes(), original, "the old script is kept")
                    self.assertEqual(sorted(p.name for p in drive.iterdir() if p.suffix.upper() == ".$$$"), [],
                                     "nothing is left beside it")
                finally:
                    for drive in mounted:
                        subprocess.run(["umount", str(drive)], check=False)
                self.assertIn("Disk full: t.qxd not saved", shots["warning"][0].row(10))
                self.assertIn("Save under another name:", shots["another-name"][0].row(10))
                self.assertIn("Close without saving (Y/N)?", shots["close-unsaved"][0].row(10))


if __name__ == "__main__":
    unittest.main()
