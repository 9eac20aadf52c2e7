"""What the DOS test programs write, read back for the tests: TARGET's key
and line logs, INSPECT's dumps, KTEST's resident split, DOSSHIM's report,
and the DOS lines that wait until the resident copy has gone."""

import itertools
import re

_labels = itertools.count()


def wait_for_unload():
    """DOS lines that loop until no copy is resident (KTEST PROBE answers 2),
    so that what follows sees the machine after the unload. Each call gets
    labels of its own: GOTO finds the first label of a name."""
    n = next(_labels)
    return [f":wait{n}", "KTEST PROBE", f"IF ERRORLEVEL 2 GOTO done{n}", f"GOTO wait{n}", f":done{n}"]


def key_log(path):
    """[(key word, tick)] from TARGET's "K kkkk T tttttttt" lines."""
    return [(int(k, 16), int(t, 16)) for k, t in re.findall(r"^K ([0-9A-F]{4}) T ([0-9A-F]{8})", path.read_text(), re.M)]


def line_log(path):
    """The texts of TARGET's "L text T tttttttt" lines."""
    return re.findall(r"^L (.*) T [0-9A-F]{8}\r?$", path.read_text(), re.M)


def vectors(path):
    """INSPECT's vector table dump as {number: "SSSS:OOOO"}."""
    return dict(line.split() for line in path.read_text().splitlines())


def free_memory(path):
    """INSPECT's FREE line of a memory chain dump."""
    [line] = [line for line in path.read_text().splitlines() if line.startswith("FREE")]
    return line


def screen_text(path):
    """The characters of each row of INSPECT's screen dump."""
    return screen_rows(path.read_text())


def screen_rows(dump):
    """The characters of each row of a screen dump in INSPECT SCREEN's format."""
    return ["".join(chr(int(cell, 16) & 0xFF) for cell in row.split()) for row in dump.splitlines()[1:]]


def resident_split(path):
    """KTEST.LAY's last line: kept code, moved data and stack pool in bytes,
    and the paragraphs the copy asked DOS to keep."""
    return [int(field, 16) for field in path.read_text().splitlines()[-1].split()]


def resident_block(path, program="KTEST"):
    """The segment of the memory control block of `program`'s own block
    (the one its PSP heads) in a memory dump, and its size in paragraphs."""
    for line in path.read_text().splitlines():
        fields = line.split()
        if fields[0] == "MCB" and fields[-1] == program and int(fields[3], 16) == int(fields[1], 16) + 1:
            return int(fields[1], 16), int(fields[5], 16)
    raise AssertionError(f"no block of {program} in {path.name}")


def resident_block_paragraphs(path, program="KTEST"):
    """The size of `program`'s own block in a memory dump."""
    return resident_block(path, program)[1]


def free_paragraphs(path):
    """INSPECT's free memory of a chain dump as {"FREE": (total, largest),
    "UPPER": (total, largest)} in paragraphs: conventional and upper memory."""
    figures = {}
    for line in path.read_text().splitlines():
        fields = line.split()
        if fields[:1] in (["FREE"], ["UPPER"]):
            figures[fields[0]] = (int(fields[1], 16), int(fields[3], 16))
    return figures


def memory_figures(path):
    """TARGET M's "M pppp llll" lines of a log, one a start: its PSP segment
    and the largest free block in paragraphs."""
    return [(int(p, 16), int(f, 16)) for p, f in re.findall(r"^M ([0-9A-F]{4}) ([0-9A-F]{4})", path.read_text(), re.M)]


def shim_report(path):
    """DOSSHIM REPORT's counts as {"SWITCHED": n, "TICKS": n, ...}."""
    fields = path.read_text().split()
    if fields[:1] != ["SHIM"]:
        raise AssertionError(f"{path.name} is no shim report: {fields}")
    return {name: int(value) for name, value in zip(fields[1::2], fields[2::2])}
