"""A program folder for `qxdtool run`: TARGET.EXE, a batch file that never
reads a key, one that writes the environment, and scripts written with
`qxdtool build` that pass, fail in their cells, fail only in the cursor,
pass only when settled, never end, or have another revision; and
`run_tool` to run qxdtool on it as a user does."""

import pathlib
import shutil
import subprocess
import tempfile

import dosbox
from playback_scripts import QXDTOOL, build, target_screen

# Types "ok" into TARGET B, whose screen then shows it with 'k' as the last key.
_TYPED = 'type "TARGET B" 2\nkey Enter 2\ntype "ok" 9\n'
_SCREEN = target_screen(last_key="256B", echo="ok")

SOURCES = {
    "PASS": _TYPED + _SCREEN + "key Esc 5\nend\n",
    "TEXT": _TYPED + target_screen(last_key="256B", echo="no") + "key Esc 5\nend\n",
    "NOSCN": _TYPED + _SCREEN + "key Esc 5\nend\n",  # its screen file is taken away
    "CURSOR": _TYPED + target_screen(last_key="256B", echo="ok", cursor=(2, 7)) + "key Esc 5\nend\n",
    # LOOP.BAT never reads a key: the keys after it stay in the buffer and
    # the player waits for ever before its next record.
    "LOOPS": 'type "LOOP" 2\nkey Enter 2\ntype "xyz" 5\n' + _SCREEN + "end\n",
    # About 330 ticks, most of them waited before the screen is compared.
    "LONG": _TYPED + target_screen(last_key="256B", echo="ok", delay=280) + "key Esc 5\nend\n",
    # VAR.BAT writes the environment the program under test sees into the
    # actual-screens file's place; the REM is read only once the shell has run it.
    "WRITES": 'type "VAR" 2\nkey Enter 2\ntype "REM" 5\nkey Enter 5\nend\n',
    # F5 makes TARGET show LATE nine ticks after it read the key; the screen
    # record falls due two ticks after it: passes only with --settle.
    "LATE": 'type "TARGET B" 2\nkey Enter 2\nkey F5 9\n' +
            target_screen(last_key="3F00", echo=".", delay=2, extra="  text 8 |LATE\n") + "key Esc 5\nend\n",
    # Nothing but its end: a run of it is DOSBox's and VELLIMAR's own time.
    "EMPTY": "end\n",
    "PALETTE": _TYPED + "palette 5 00 01 02 03 04 05 14 07 38 39 3A 3B 3C 3D 3E 3F 00\nkey Esc 5\nend\n",
}


def program_folder(*names, revision_2=()):
    """A new folder with TARGET.EXE, LOOP.BAT and the scripts `names` (keys of
    SOURCES); those in `revision_2` get revision 2 in their header."""
    folder = pathlib.Path(tempfile.mkdtemp(prefix="qxdtool-run-test-"))
    dosbox._scratch_roots.append(folder)
    shutil.copy2(dosbox.dos_program("TARGET.EXE"), folder / "TARGET.EXE")
    (folder / "LOOP.BAT").write_bytes(b":A\r\nGOTO A\r\n")
    (folder / "VAR.BAT").write_bytes(b"@SET >WRITES.ACT\r\n")
    for name in names:
        build(folder, name, SOURCES[name])
    for name in revision_2:
        script = folder / f"{name}.QXD"
        data = bytearray(script.read_bytes())
        data[254:256] = b"\x02\x00"
        script.write_bytes(bytes(data))
    return folder


def write_list(folder, name, *scripts):
    (pathlib.Path(folder) / name).write_bytes(b"".join(s.encode() + b"\r\n" for s in scripts))
    return pathlib.Path(folder) / name


def run_tool(*args, timeout=280, cwd=None):
    """qxdtool run with `args` in `cwd` (by default a folder of its own, which
    gets the runner's last results): (exit status, standard output, standard error)."""
    if cwd is None:
        cwd = tempfile.mkdtemp(prefix="qxdtool-run-cwd-")
        dosbox._scratch_roots.append(pathlib.Path(cwd))
    done = subprocess.run([str(QXDTOOL), "run", *map(str, args)], capture_output=True, text=True, errors="surrogateescape",
                          timeout=timeout, cwd=cwd, env=dict(dosbox.os.environ, VELLIMAR_DOS_DIR=str(dosbox.DOS_PROGRAMS)))
    return done.returncode, done.stdout, done.stderr
