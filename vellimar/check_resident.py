#!/usr/bin/env python3
"""Fails the build when a symbol of a transient (front-end) library lies in
the ranges that stay resident, or when kept code calls or jumps into the
dropped code; prints the size that stays resident.

usage: check_resident.py program.elf [transient-library.a ...]"""
import re
import subprocess
import sys


def symbols(elf):
    out = subprocess.run(["nm", "-n", "-C", elf], capture_output=True, text=True, check=True).stdout
    table = []
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3:
            table.append((int(parts[0], 16), parts[1], parts[2]))
    return table


def archive_symbols(archive):
    out = subprocess.run(["nm", "--defined-only", "-C", archive], capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split(None, 2)
        if len(parts) == 3:
            names.add(parts[2])
    return names


def section_ranges(elf):
    out = subprocess.run(["objdump", "-h", elf], capture_output=True, text=True, check=True).stdout
    ranges = {}
    for m in re.finditer(r"^\s*\d+\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)", out, re.M):
        ranges[m.group(1)] = (int(m.group(3), 16), int(m.group(2), 16))
    return ranges


def task_pool_size(elf):
    """Size of the kernel's task stack pool, as the link placed it."""
    listing = subprocess.run(["nm", "-S", "-C", elf], capture_output=True, text=True, check=True).stdout
    for line in listing.splitlines():
        fields = line.split(maxsplit=3)
        if len(fields) == 4 and fields[3] == "kernel::(anonymous namespace)::pool":
            return int(fields[1], 16)
    sys.exit("check_resident: the task stack pool symbol is missing")


def main():
    elf = sys.argv[1]
    table = symbols(elf)
    marks = {name: value for value, _, name in table}
    code_end = marks["resident_code_end"]
    data_start = marks["resident_data_start"]
    data_end = marks["__bss_end"]
    transient = set()
    for archive in sys.argv[2:]:
        transient |= archive_symbols(archive)
    failures = []
    for value, kind, name in table:
        if name not in transient:
            continue
        in_code = kind in "tTwW" and value < code_end
        in_data = kind in "dDbBrR" and value >= data_start
        if in_code or in_data:
            failures.append(f"{name} at {value:04x} ({kind}) lies in a kept range")

    # Calls and jumps from kept code to an address at or above the code mark.
    text_start, text_size = section_ranges(elf)[".text"]
    dump = subprocess.run(["objdump", "-d", "-m", "i8086", "-j", ".text", elf],
                          capture_output=True, text=True, check=True).stdout
    for m in re.finditer(r"^\s*([0-9a-f]+):.*\b(call|jmp)[lw]?\s+(?:0x)?([0-9a-f]+)\b", dump, re.M):
        at, target = int(m.group(1), 16), int(m.group(3), 16)
        if at < code_end <= target < text_start + text_size:
            failures.append(f"kept code at {at:04x} calls dropped code at {target:04x}")

    for failure in failures:
        print("check_resident:", failure, file=sys.stderr)
    kept_code = (code_end + 15) & ~15
    moved_data = ((data_end + 15) & ~15) - (data_start & ~15)
    pool = task_pool_size(elf)
    print(f"resident: kept code {kept_code} bytes, moved data {moved_data} bytes "
          f"(task stack pool {pool} of them), PSP 256 bytes, total {256 + kept_code + moved_data} bytes")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
