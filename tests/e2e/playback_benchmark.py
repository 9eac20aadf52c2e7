"""Playback benchmark in DOSBox (a documented command, not a test):

    VELLIMAR_DOS_DIR=build/dos python3 tests/e2e/playback_benchmark.py

Prints the records played per second at Maximum Speed (500 key records),
the lateness of keys at Same Speed (200 keys; median and maximum, in ticks),
the time of one full 80 x 25 screen comparison (40 comparisons in a row,
from TARGET's tick log), and CMPBENCH's side-by-side figures: one bare BIOS
read of an 80 x 25 screen (INT 10h 02h and 08h per cell), the engine's
comparison of a loaded capture with it, and their ratio. Times are BIOS
ticks of 1/18.2 s, which DOSBox paces by host time; at its fixed 20000
cycles a millisecond (the harness's configuration) a tick is about 1.1
million emulated cycles.

`hooks` prints what the resident copy adds to a program's interrupt calls
in playback and recording, side by side with no copy (hook_costs.py).

A part's name as argument (records, keys, screens, cycles, hooks) runs only
that part."""

import argparse
import statistics
import sys
import pathlib

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import dosbox  # noqa: E402
import hook_costs  # noqa: E402
from dos_output import key_log, wait_for_unload  # noqa: E402
from playback_scripts import build, target_screen  # noqa: E402

TICKS_PER_SECOND = 1193182 / 65536
# DOSBox runs a fixed 20000 cycles in each emulated millisecond.
TICK_CYCLES = 20000 * 1000 / TICKS_PER_SECOND


def play(mode, script_text, timeout):
    drive = dosbox.scratch_drive(*[dosbox.dos_program(p) for p in ("PLAYTEST.EXE", "TARGET.EXE", "KTEST.EXE")])
    build(drive, "BENCH", script_text)
    dosbox.run([f"PLAYTEST {mode} BENCH", "TARGET B KEYS.LOG", *wait_for_unload()], drive, timeout=timeout)
    return [tick for _, tick in key_log(drive / "KEYS.LOG")]


def records():
    ticks = play("P0", "key a 5\n" + "key b 5\n" * 498 + "key Esc 5\nend\n", timeout=300)
    seconds = (ticks[-1] - ticks[0]) / TICKS_PER_SECOND
    print(f"Maximum Speed: {len(ticks) - 1} records in {seconds:.1f} s, {(len(ticks) - 1) / seconds:.1f} records/s")


def keys():
    delay = 5
    ticks = play("P3", "key a 5\n" + f"key b {delay}\n" * 198 + f"key Esc {delay}\nend\n", timeout=300)
    late = [b - a - delay for a, b in zip(ticks, ticks[1:])]
    print(f"Same Speed: lateness per key over {len(late)} keys: median {statistics.median(late)} ticks, "
          f"maximum {max(late)} ticks")


def screens():
    count = 40
    script_text = ("key a 5\n" + target_screen(last_key="1E61", echo="a", delay=0) * count + "key Esc 0\nend\n")
    ticks = play("P3", script_text, timeout=300)
    # Each record waits one tick after the activation before; whatever more
    # the 40 activations took is the comparisons' own time.
    extra = (ticks[1] - ticks[0]) - (count + 1)
    per_comparison_ms = max(extra, 0) / count / TICKS_PER_SECOND * 1000
    print(f"Screen comparison (80 x 25, full mask): {count} in {ticks[1] - ticks[0]} ticks, "
          f"about {per_comparison_ms:.0f} ms each beyond the tick each record waits")


def cycles(n=1000):
    drive = dosbox.scratch_drive(dosbox.dos_program("CMPBENCH.EXE"))
    dosbox.run([f"CMPBENCH {n}"], drive, timeout=600)
    lines = (drive / "CMPBENCH.LOG").read_text().splitlines()
    if "check ok" not in lines:
        raise SystemExit(f"CMPBENCH's comparisons did not compare: {lines}")
    ticks = {name: int(t) for name, _, t in (line.split() for line in lines if line.count(" ") == 2)}
    bare = ticks["bare"]
    # A comparison needs its capture in memory; the load is timed on its own
    # and taken off.
    comparison = ticks["compare"] - ticks["load"]

    def each(t):
        return f"{t} ticks, about {t * TICK_CYCLES / n:,.0f} cycles each"

    print(f"Bare BIOS read (80 x 25, INT 10h 02h + 08h per cell): {n} in {each(bare)}")
    print(f"Engine comparison of a loaded capture (80 x 25, full mask): {n} in {each(comparison)}, "
          f"{comparison / bare:.2f} times the bare read")
    print(f"Loading the capture from the screen file: {n} in {each(ticks['load'])}")


def hooks():
    print("Emulated cycles an iteration of each loop, what the copy adds and the speed against no copy:")
    print(hook_costs.report(hook_costs.measure()))


PARTS = {"records": records, "keys": keys, "screens": screens, "cycles": cycles, "hooks": hooks}


def main():
    parser = argparse.ArgumentParser(description="Playback benchmark in DOSBox")
    parser.add_argument("parts", nargs="*", metavar="PART", help=f"one of {', '.join(PARTS)} (default: all)")
    parts = parser.parse_args().parts or list(PARTS)
    for part in parts:
        if part not in PARTS:
            parser.error(f"no part {part}")
    for part in parts:
        PARTS[part]()


if __name__ == "__main__":
    main()
