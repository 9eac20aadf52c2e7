"""The main job on the sample suite, headless: plays samples/SUITE.QXB with
VELLIMAR.EXE in DOSBox against DOSBox's own shell and TARGET.EXE, then
prints the playback log. Builds nothing: the DOS programs come from
$VELLIMAR_DOS_DIR (default build/dos)."""

import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import dosbox  # noqa: E402

SAMPLES = pathlib.Path(__file__).resolve().parents[2] / "samples"


def main():
    programs = [dosbox.dos_program(name) for name in ("VELLIMAR.EXE", "TARGET.EXE", "KTEST.EXE")]
    suite = [path for path in SAMPLES.iterdir() if path.suffix.upper() in (".QXD", ".SCN", ".QXB")]
    drive = dosbox.scratch_drive(*programs, *suite)
    # The scripts type into a second shell; KTEST PROBE answers 2 once the
    # resident copy has removed itself, after the log's last line.
    dosbox.run(["VELLIMAR SUITE.QXB", "COMMAND", ":wait", "KTEST PROBE", "IF ERRORLEVEL 2 GOTO done", "GOTO wait",
                ":done"], drive, timeout=120)
    print("SUITE.LOG")
    print((drive / "SUITE.LOG").read_bytes().decode("ascii").rstrip().replace("\t", "    "))


if __name__ == "__main__":
    main()
