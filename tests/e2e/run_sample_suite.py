"""The sample suite played by the test harness itself: writes the scripts of
samples/ from their text with qxdtool, plays samples/SUITE.QXB with
VELLIMAR.EXE in DOSBox against DOSBox's own shell and TARGET.EXE (under the
DOS-behaviour shim if asked), and gives the log back. It is the reference
`qxdtool run` on the same suite is held to (scripts/demo runs that). Builds
nothing: the programs come from $VELLIMAR_DOS_DIR (default build/dos) and
$VELLIMAR_QXDTOOL."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import dosbox  # noqa: E402
from playback_scripts import build  # noqa: E402

SAMPLES = pathlib.Path(__file__).resolve().parents[2] / "samples"


def sample_folder():
    """A scratch folder with the suite's list, its scripts and the programs they start."""
    programs = [dosbox.dos_program(name) for name in ("VELLIMAR.EXE", "TARGET.EXE", "KTEST.EXE")]
    drive = dosbox.scratch_drive(*programs, SAMPLES / "SUITE.QXB")
    for source in SAMPLES.glob("*.txt"):
        build(drive, source.stem.upper(), source.read_text())
    return drive


def play_sample_suite(shim=None):
    """Plays the suite (with DOSSHIM `shim` loaded first, if given) and returns the log's text."""
    drive = sample_folder()
    log = drive / "SUITE.LOG"
    # The scripts type into DOSBox's own shell, as under qxdtool run; the log
    # reaches the host line by line, so its closing line ends the run.
    dosbox.run_at_prompt(["VELLIMAR SUITE.QXB"], drive, lambda: log.exists() and
                         log.read_bytes().endswith(b"Testing completed: SUITE.QXB.\r\n"), timeout=120, shim=shim)
    return log.read_bytes().decode("ascii")


def main():
    print("SUITE.LOG")
    print(play_sample_suite().rstrip().replace("\t", "    "))


if __name__ == "__main__":
    main()
