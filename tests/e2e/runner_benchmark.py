"""Benchmark of qxdtool run (a documented command, not a test):

    VELLIMAR_DOS_DIR=build/dos VELLIMAR_QXDTOOL=build/tools/qxdtool/qxdtool \\
        python3 tests/e2e/runner_benchmark.py [--scripts 30]

Plays a list of short scripts (each types into TARGET and compares one
screen) at -j 1, 2, 4, 8 and one per core and prints the suite's wall time
and the parallel efficiency (time at -j 1 / (jobs x time at -j N)); the same
suite with --fast against real time at one per core and at -j 1; the cost
of a script of only its end record, in real time and with --fast, against a
bare DOSBox start and exit with the runner's own configuration, measured in
the same run; and 8 long scripts in real time and with --fast. Each ratio
is printed beside its goal."""

import argparse
import os
import re
import shutil
import subprocess
import time

from runner_scripts import program_folder, run_tool, write_list

GOALS = {"overhead": 1.3, "fast": 3, "long": 10}


def verdict(ratio, goal, at_most=False):
    met = ratio <= goal if at_most else ratio >= goal
    return f"goal {'at most' if at_most else 'at least'} {goal}: {'met' if met else 'NOT met'}"


def bare_dosbox_seconds(folder, runs=10):
    """A DOSBox start and exit with the configuration the runner writes, its
    start-up commands replaced by `exit`: (seconds a run)."""
    _, _, err = run_tool(folder / "EMPTY.QXD", "--keep-scratch")
    scratch = re.search(r"the scratch copies are in (\S+)", err).group(1)
    conf = open(os.path.join(scratch, "1", "dosbox.conf"), encoding="ascii").read()
    shutil.rmtree(scratch, ignore_errors=True)
    bare = folder / "bare.conf"
    bare.write_text(conf[:conf.index("[autoexec]")] + "[autoexec]\nexit\r\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    start = time.monotonic()
    for _ in range(runs):
        subprocess.run(["dosbox", "-conf", str(bare), "-noconsole"], cwd=folder, env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    return (time.monotonic() - start) / runs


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
            print(f"--fast at -j {jobs:2}: {fast:6.1f} s against {real:6.1f} s in real time: "
                  f"{real / fast:.1f} times faster, {verdict(real / fast, GOALS['fast'])}")

    if "overhead" in parts:
        folder, empty_list = suite(count, "EMPTY")
        bare = bare_dosbox_seconds(folder)
        print(f"bare DOSBox start and exit: {bare:.2f} s")
        for options in ((), ("--fast",)):
            seconds = timed(empty_list, "-j", 1, *options, passed=count) / count
            print(f"a script of only its end record{', --fast' if options else ''}: {seconds:.2f} s "
                  f"(-j 1), {seconds / bare:.2f} times a bare DOSBox, "
                  f"{verdict(seconds / bare, GOALS['overhead'], at_most=True)}")

    if "long" in parts:
        _, long_list = suite(8, "LONG")
        real = timed(long_list, "-j", 8, passed=8)
        fast = timed(long_list, "-j", 8, "--fast", passed=8)
        print(f"8 scripts of about 330 ticks, -j 8: --fast {fast:.1f} s against {real:.1f} s: "
              f"{real / fast:.1f} times faster, {verdict(real / fast, GOALS['long'])}")

if __name__ == "__main__":
    main()
