"""Benchmark of qxdtool run (a documented command, not a test):

    VELLIMAR_DOS_DIR=build/dos VELLIMAR_QXDTOOL=build/tools/qxdtool/qxdtool \\
        python3 tests/e2e/runner_benchmark.py [--scripts 30]

Plays a list of short scripts (each types into TARGET and compares one
screen) at -j 1, 2, 4, 8 and one per core and prints the suite's wall time
and the parallel efficiency (time at -j 1 / (jobs x time at -j N)); the same
suite with --fast against real time at one per core and at -j 1; and DOSBox's
overhead per script, from a list of scripts that hold only their end record."""

import argparse
import os
import shutil
import time

from runner_scripts import program_folder, run_tool, write_list


def suite(count, source_name):
    folder = program_folder(source_name)
    names = []
    for n in range(count):
        name = f"S{n:02d}.QXD"
        for extension in ("QXD", "scn"):
            source = folder / f"{source_name}.{extension}"
            if source.exists():
                shutil.copy2(source, folder / f"S{n:02d}.{extension}")
        names.append(name)
    return folder, write_list(folder, "BENCH.QXB", *names)


def timed(list_path, *options, passed):
    start = time.monotonic()
    status, out, err = run_tool(list_path, *options, timeout=1800)
    seconds = time.monotonic() - start
    closing = out.splitlines()[-1] if out else err
    if status != 0 or closing != f"{passed} passed, 0 failed":
        raise SystemExit(f"qxdtool run {' '.join(map(str, options))} gave {status}: {closing}\n{err}")
    return seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--scripts", type=int, default=30)
    parser.add_argument("--parts", default="jobs,fast,overhead,long")
    arguments = parser.parse_args()
    count, parts = arguments.scripts, arguments.parts.split(",")
    cores = os.cpu_count()
    _, list_path = suite(count, "PASS")

    print(f"{count} scripts, {cores} cores")
    if "jobs" in parts:
        base = None
        for jobs in sorted({1, 2, 4, 8, cores}):
            seconds = timed(list_path, "-j", jobs, passed=count)
            base = base or seconds
            print(f"-j {jobs:2}: {seconds:6.1f} s, parallel efficiency {base / (jobs * seconds):.2f}")

    if "fast" in parts:
        for jobs in (cores, 1):
            real = timed(list_path, "-j", jobs, passed=count)
            fast = timed(list_path, "-j", jobs, "--fast", passed=count)
            print(f"--fast at -j {jobs:2}: {fast:6.1f} s against {real:6.1f} s in real time: {real / fast:.1f} times faster")

    if "overhead" in parts:
        _, empty_list = suite(count, "EMPTY")
        seconds = timed(empty_list, "-j", 1, passed=count)
        print(f"DOSBox overhead: {seconds / count:.2f} s per script (scripts of one end record, -j 1)")

    if "long" in parts:
        _, long_list = suite(8, "LONG")
        real = timed(long_list, "-j", 8, passed=8)
        fast = timed(long_list, "-j", 8, "--fast", passed=8)
        print(f"8 scripts of about 330 ticks, -j 8: --fast {fast:.1f} s against {real:.1f} s: {real / fast:.1f} times faster")


if __name__ == "__main__":
    main()
