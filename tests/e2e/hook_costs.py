"""The cost of the resident copy's hooks to a program under test, measured
side by side in one DOSBox run at its fixed cycles: INTBENCH's loops with
no copy resident, while VELLIMAR plays a script and while RECTEST records.

DOSBox's normal core counts about one cycle an instruction, and its timer
runs on emulated time, so a loop's iterations in a number of ticks give its
cycles an iteration exactly; what a copy adds to a call is the difference
from the same loop without it. The timer interrupt arrives during every
loop: what it adds per tick shows in the loop without a call."""

import pathlib
from dataclasses import dataclass

import dosbox
from dos_output import wait_for_unload
from playback_scripts import build

TICKS_PER_SECOND = 1193182 / 65536
# The harness runs DOSBox at a fixed 20000 cycles an emulated millisecond.
TICK_CYCLES = 20000 * 1000 / TICKS_PER_SECOND

MODES = ("none", "playback", "recording")
LOG_OF_MODE = {"none": "NONE.LOG", "playback": "PLAY.LOG", "recording": "REC.LOG"}

# What each loop calls, and whether the copy passes it on or acts on it, per mode.
CALLS = {
    "int21-19": "INT 21h AH=19h (get drive)",
    "int21-0b": "INT 21h AH=0Bh (input status)",
    "int16-02": "INT 16h AH=02h (shift flags)",
    "int16-01": "INT 16h AH=01h (key status)",
    "int28": "INT 28h (DOS idle)",
}


@dataclass
class Loop:
    count: int
    ticks: int

    @property
    def cycles(self):
        """Emulated cycles of one iteration."""
        return TICK_CYCLES * self.ticks / self.count


def measure(ticks=9, timeout=300):
    """{mode: {loop name: Loop}} from one DOSBox run."""
    drive = dosbox.scratch_drive(*[dosbox.dos_program(p) for p in
                                   ("INTBENCH.EXE", "VELLIMAR.EXE", "RECTEST.EXE", "TARGET.EXE", "KTEST.EXE")])
    # The key comes long after INTBENCH is done, for TARGET to end on; the
    # playback then ends with the script.
    build(drive, "BENCH", "key Esc 400\nend\n")
    commands = [f"INTBENCH {LOG_OF_MODE['none']} {ticks}",
                "VELLIMAR BENCH", f"INTBENCH {LOG_OF_MODE['playback']} {ticks}", "TARGET B", *wait_for_unload(),
                "RECTEST BENCHREC", f"INTBENCH {LOG_OF_MODE['recording']} {ticks}"]
    dosbox.run(commands, drive, timeout=timeout)
    results = {}
    for mode in MODES:
        path = drive / LOG_OF_MODE[mode]
        if not path.exists():
            raise AssertionError(f"INTBENCH wrote no {path.name} ({mode})")
        results[mode] = {name: Loop(int(count), int(t))
                         for name, count, t in (line.split() for line in path.read_text().splitlines())}
    return results


def added_cycles(results, mode, name):
    """Cycles the copy adds to one call of loop `name` in `mode`."""
    return results[mode][name].cycles - results["none"][name].cycles


def speed_ratio(results, mode, name):
    """The loop's speed in `mode` over its speed with no copy resident."""
    return results["none"][name].cycles / results[mode][name].cycles


def timer_cycles_per_tick(results, mode):
    """What the copy adds to each timer interrupt, from the loop without a call."""
    cpu_none, cpu_mode = results["none"]["cpu"], results[mode]["cpu"]
    lost_per_tick = cpu_none.count / cpu_none.ticks - cpu_mode.count / cpu_mode.ticks
    return lost_per_tick * cpu_none.cycles


def report(results):
    lines = [f"{'call':32} {'none':>9} " + " ".join(f"{m + ' (added)':>20}" for m in MODES[1:])]
    for name, title in CALLS.items():
        row = f"{title:32} {results['none'][name].cycles:9.1f} "
        row += " ".join(f"{results[m][name].cycles:8.1f} ({added_cycles(results, m, name):+7.1f})"
                        f" x{speed_ratio(results, m, name):4.2f}" for m in MODES[1:])
        lines.append(row)
    lines.append(f"{'INT 08h (timer), cycles a tick':32} {'':9} " +
                 " ".join(f"{timer_cycles_per_tick(results, m):+20.0f}" for m in MODES[1:]))
    return "\n".join(lines)


if __name__ == "__main__":
    print(report(measure()))
