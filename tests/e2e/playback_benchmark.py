"""Playback benchmark in DOSBox (a documented command, not a test):

    VELLIMAR_DOS_DIR=build/dos python3 tests/e2e/playback_benchmark.py

Prints the records played per second at Maximum Speed (500 key records),
the lateness of keys at Same Speed (200 keys; median and maximum, in ticks),
and the time of one full 80 x 25 screen comparison (40 comparisons in a row,
from TARGET's tick log). Times are BIOS ticks of 1/18.2 s, which DOSBox
paces by host time."""

import statistics
import sys
import pathlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import dosbox  # noqa: E402
from dos_output import key_log, wait_for_unload  # noqa: E402
from playback_scripts import build, target_screen  # noqa: E402

TICKS_PER_SECOND = 1193182 / 65536


def play(mode, spec, timeout):
    drive = dosbox.scratch_drive(*[dosbox.dos_program(p) for p in ("PLAYTEST.EXE", "TARGET.EXE", "KTEST.EXE")])
    build(drive, "BENCH", spec)
    dosbox.run([f"PLAYTEST {mode} BENCH", "TARGET B KEYS.LOG", *wait_for_unload()], drive, timeout=timeout)
    return [tick for _, tick in key_log(drive / "KEYS.LOG")]


def main():
    ticks = play("P0", "key a 5\n" + "key b 5\n" * 498 + "key Esc 5\nend\n", timeout=300)
    seconds = (ticks[-1] - ticks[0]) / TICKS_PER_SECOND
    print(f"Maximum Speed: {len(ticks) - 1} records in {seconds:.1f} s, {(len(ticks) - 1) / seconds:.1f} records/s")

    delay = 5
    ticks = play("P3", "key a 5\n" + f"key b {delay}\n" * 198 + f"key Esc {delay}\nend\n", timeout=300)
    late = [b - a - delay for a, b in zip(ticks, ticks[1:])]
    print(f"Same Speed: lateness per key over {len(late)} keys: median {statistics.median(late)} ticks, "
          f"maximum {max(late)} ticks")

    screens = 40
    spec = ("key a 5\n" + target_screen(last_key="1E61", echo="a", delay=0) * screens + "key Esc 0\nend\n")
    ticks = play("P3", spec, timeout=300)
    # Each record waits one tick after the activation before; whatever more
    # the 40 activations took is the comparisons' own time.
    extra = (ticks[1] - ticks[0]) - (screens + 1)
    per_comparison_ms = max(extra, 0) / screens / TICKS_PER_SECOND * 1000
    print(f"Screen comparison (80 x 25, full mask): {screens} in {ticks[1] - ticks[0]} ticks, "
          f"about {per_comparison_ms:.0f} ms each beyond the tick each record waits")


if __name__ == "__main__":
    main()
