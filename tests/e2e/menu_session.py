"""VELLIMAR's menus in DOSBox under Xvfb: keys typed with xdotool, and the
text screen read cell for cell through SNAPSHOT.EXE (screen_snapshot)."""

import os
import pathlib

import dosbox
from dos_output import key_log
from screen_snapshot import Snapshots

ARTIFACTS = pathlib.Path(os.environ.get("VELLIMAR_ARTIFACTS", "/tmp/vellimar-artifacts"))


class MenuSession:
    """A DOSBox that runs SNAPSHOT and then `commands`, with the menus' keys;
    with `shim`, DOSSHIM goes resident first (dosbox.with_shim); `at_prompt`
    and `umb` as dosbox.InteractiveDosbox takes them. `snapshot` is the
    command that starts SNAPSHOT ("LH SNAPSHOT" keeps it out of conventional
    memory where DOSBox has upper memory)."""

    def __init__(self, drive, commands, timeout=240, shim=None, at_prompt=False, umb=True, snapshot="SNAPSHOT"):
        self.drive = pathlib.Path(drive)
        self.box = dosbox.InteractiveDosbox(self.drive, [snapshot, *commands], timeout=timeout, shim=shim,
                                            at_prompt=at_prompt, umb=umb)
        self.snapshots = Snapshots(self.box, self.drive)

    def close(self):
        self.box.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def keys(self, *names, delay_ms=150):
        self.box.key(*names, delay_ms=delay_ms)

    def type(self, text):
        self.box.type(text, delay_ms=150)

    def snap(self, attempts=4):
        return self.snapshots.take(attempts)

    def wait_for_screen(self, condition, what):
        """Copies the screen until `condition(screen)` holds."""
        found = []

        def check():
            screen = self.snap()
            found[:] = [screen]
            return condition(screen)
        self.box.wait_for(check, what)
        return found[0]

    def wait_for_menus(self):
        return self.wait_for_screen(lambda s: s.row(0, 4, 6) == "Record" and "F1 - Help" in s.row(24),
                                    "the menu screen")

    def wait_for_file(self, name, condition=lambda text: True, what=None):
        path = self.drive / name

        def ready():
            return path.exists() and condition(path.read_bytes())
        self.box.wait_for(ready, what or name)
        return path.read_bytes()

    def screenshot(self, name):
        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        self.box.screenshot(ARTIFACTS / name)


def drive_with(*extra):
    """A drive with VELLIMAR, SNAPSHOT, TARGET, KTEST (for the unload probe) and `extra`."""
    names = ("VELLIMAR.EXE", "SNAPSHOT.EXE", "TARGET.EXE", "KTEST.EXE") + extra
    return dosbox.scratch_drive(*[dosbox.dos_program(p) for p in names])


def play_named(session, menu_keys, name):
    """Opens a file dialog with `menu_keys`, types `name` into its name box and chooses BEGIN."""
    session.wait_for_menus()
    session.keys(*menu_keys)
    # The dialog is up once its name box is drawn.
    session.wait_for_screen(lambda s: "File Name" in s.row(7), "the pick dialog")
    session.keys("F3")
    session.type(name)
    session.keys("Return")
    session.wait_for_screen(lambda s: s.lit(35, 12), "BEGIN lit")
    session.keys("Return")


def waits(drive, log):
    """The ticks between the keys TARGET logged."""
    ticks = [t for _, t in key_log(drive / log)]
    return [b - a for a, b in zip(ticks, ticks[1:])]


def log_text(drive, name):
    """A playback log as text."""
    return (drive / name).read_bytes().decode("ascii")
