#!/usr/bin/env python3
"""Fails the build when what going resident keeps refers to what it drops;
prints the size that stays resident.

Going resident keeps the code segment up to resident_code_end and the data
from resident_data_start to the end of the BSS (platform/dos/program.ld);
the null guard, the start-up tables, the transient code and data and the
start-up stack are dropped. Every relocation that the link kept
(ld --emit-relocs) whose place lies in a kept range must reach a kept
address, so calls, jumps and branches, addresses stored in tables, and
reads and writes are all covered. The start-up entry is exempt: it runs
once, before going resident.

The resident tail, from resident_tail_start to the end of the BSS, stays in
every layout, moved behind the data the layout keeps, and only as much of
it as the operation asks for: the sizes are printed without it, and its
room on a line of its own. Since it moves, what stays reaches it only
through the pointer that going resident sets: a kept reference to the
tail's linked place is a fault too.

A program may also stay resident without the optional part's last code,
the code up to optional_code_end, or with its core only, the code up to
core_code_end and the data up to core_data_end: what those layouts keep
must not refer to what they drop either, and their sizes are printed on
lines of their own.

usage: check_resident.py program.elf"""
import subprocess
import sys

from elftools.elf.constants import SH_FLAGS
from elftools.elf.elffile import ELFFile
from elftools.elf.enums import ENUM_RELOC_TYPE_i386 as RELOC
from elftools.elf.relocation import RelocationSection

# Relocation type: width of the place in bytes, PC-relative.
KINDS = {
    RELOC["R_386_16"]: (2, False),
    RELOC["R_386_32"]: (4, False),
    RELOC["R_386_PC16"]: (2, True),
    RELOC["R_386_PC32"]: (4, True),
}
TYPE_NAMES = {value: name for name, value in RELOC.items() if value in KINDS}

# The linker script's marks: code may take them as numbers (the layout's
# bounds), which refers to nothing behind them.
MARKS = {"startup_code_start", "startup_code_end", "startup_tables_end", "core_code_end", "optional_code_end",
         "resident_code_end", "resident_data_start", "core_data_end", "resident_tail_start", "__init_array_start",
         "__init_array_end", "__bss_start", "__bss_end", "__stack_bottom", "__stack_top"}

POOL = "_ZN6kernel12_GLOBAL__N_14poolE"

ALL, NO_LAST, CORE = "all", "without the last part", "core"
# A place kept by the layout referring to what it drops is named by the
# part its target lies in.
LAYOUT_FAULTS = ((ALL, "dropped"), (NO_LAST, "last optional"), (CORE, "optional"))  # kernel::(anonymous namespace)::pool


def is_code(section):
    return bool(section["sh_flags"] & SH_FLAGS.SHF_EXECINSTR)


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True).stdout
    return dict(zip(names, out.splitlines()))


class Image:
    def __init__(self, elf):
        self.elf = elf
        self.symtab = elf.get_section_by_name(".symtab")
        values = {s.name: s["st_value"] for s in self.symtab.iter_symbols() if s.name in MARKS}
        # The marks exactly: going resident rounds both ranges out to
        # paragraphs, which adds padding or the first bytes of what is dropped.
        # By layout: everything, the optional part without its last code,
        # the core alone.
        self.code_end = {ALL: values["resident_code_end"], NO_LAST: values["optional_code_end"],
                         CORE: values["core_code_end"]}
        self.startup = (values["startup_code_start"], values["startup_code_end"])
        self.data = {ALL: (values["resident_data_start"], values["resident_tail_start"]),
                     NO_LAST: (values["resident_data_start"], values["resident_tail_start"]),
                     CORE: (values["resident_data_start"], values["core_data_end"])}
        self.tail = (values["resident_tail_start"], values["__bss_end"])
        # Named things per segment, for messages.
        self.named = {True: [], False: []}
        for s in self.symtab.iter_symbols():
            if s["st_info"]["type"] in ("STT_FUNC", "STT_OBJECT", "STT_NOTYPE") and s.name \
                    and s.name not in MARKS and isinstance(s["st_shndx"], int):
                section = elf.get_section(s["st_shndx"])
                self.named[is_code(section)].append((s["st_value"], s["st_size"], s.name))

    def kept(self, code, address, layout=ALL):
        if code:
            return address < self.code_end[layout]
        return self.data[layout][0] <= address < self.data[layout][1]

    def reaches_kept(self, code, address, by_section, layout=ALL):
        """The address is kept, or, reached by section and offset, is the end
        of a kept data object: a loop's end pointer, which the compiler may
        form but never reads. A named target must itself be kept."""
        if self.kept(code, address, layout):
            return True
        return by_section and not code and any(size and value + size == address and self.kept(code, value, layout)
                                for value, size, _ in self.named[code])

    def checked_place(self, code, address, layout=ALL):
        if code and self.startup[0] <= address < self.startup[1]:
            return False
        return self.kept(code, address, layout)

    def differs(self, layout, wider):
        return self.code_end[layout] != self.code_end[wider] or self.data[layout] != self.data[wider]

    def sizes(self, layout=ALL):
        """kept code and moved data in bytes, as going resident rounds them."""
        data = self.data[layout]
        return (self.code_end[layout] + 15) & ~15, ((data[1] + 15) & ~15) - (data[0] & ~15)

    def section_at(self, code, address):
        for section in self.elf.iter_sections():
            if section["sh_flags"] & SH_FLAGS.SHF_ALLOC and is_code(section) == code \
                    and section["sh_addr"] <= address < section["sh_addr"] + section["sh_size"]:
                return f"{section.name}+0x{address - section['sh_addr']:x}"
        return f"0x{address:04x}"

    def locate(self, code, address, name=None):
        """(symbol, offset from it, section+offset) of an address; without a
        name, the symbol is the one around the address, if any."""
        offset = 0
        if name is None:
            around = [(value, size > 0, symbol) for value, size, symbol in self.named[code]
                      if value <= address and (size == 0 or address < value + size)]
            if around:
                value, _, name = max(around)
                offset = address - value
        return name, offset, self.section_at(code, address)


def references(image):
    """(place segment, place, target segment, target, target symbol, type) of
    every relocation in an allocated section."""
    elf = image.elf
    for rel_section in elf.iter_sections():
        if not isinstance(rel_section, RelocationSection):
            continue
        section = elf.get_section(rel_section["sh_info"])
        if not section["sh_flags"] & SH_FLAGS.SHF_ALLOC:
            continue
        contents = section.data()
        code = is_code(section)
        for rel in rel_section.iter_relocations():
            kind = rel["r_info_type"]
            if kind not in KINDS:
                sys.exit(f"check_resident: relocation type {kind} at {section.name}+0x"
                         f"{rel['r_offset'] - section['sh_addr']:x} is not understood")
            width, pc_relative = KINDS[kind]
            symbol = image.symtab.get_symbol(rel["r_info_sym"])
            shndx = symbol["st_shndx"]
            if not isinstance(shndx, int) or symbol.name in MARKS:
                continue  # a number, not a place in the image
            target_code = is_code(elf.get_section(shndx))
            place = rel["r_offset"]
            if symbol["st_info"]["type"] == "STT_SECTION":
                # Section-relative: the addend sits in the place, which the
                # link has resolved; a branch lands behind the place.
                at = place - section["sh_addr"]
                value = int.from_bytes(contents[at:at + width], "little", signed=pc_relative)
                target = (place + width + value if pc_relative else value) & 0xFFFF
                name = None
            else:
                # The symbol is what is meant, whatever the addend: an index
                # base such as table-2 still refers to the table.
                target, name = symbol["st_value"], symbol.name
            yield code, place, target_code, target, name, TYPE_NAMES[kind]


def main():
    with open(sys.argv[1], "rb") as stream:
        image = Image(ELFFile(stream))
        if image.elf.get_section_by_name(".rel.text") is None:
            sys.exit("check_resident: the program was linked without its relocations (ld --emit-relocs)")
        # Both ends of each fault as (symbol or None, offset from it,
        # section+offset), and what the target is.
        faults = []
        for code, place, target_code, target, name, kind in references(image):
            by_section = name is None
            if not target_code and image.tail[0] <= target < image.tail[1] and image.checked_place(code, place):
                faults.append((image.locate(code, place), image.locate(target_code, target, name), target_code, kind,
                               "resident tail"))
                continue
            for layout, part in LAYOUT_FAULTS:
                if image.checked_place(code, place, layout) and \
                        not image.reaches_kept(target_code, target, by_section, layout):
                    break
            else:
                continue
            faults.append((image.locate(code, place), image.locate(target_code, target, name), target_code, kind,
                           part))
        plain = demangle(sorted({end[0] for fault in faults for end in fault[:2] if end[0]}))

        def label(end):
            name, offset, where = end
            if name is None:
                return where
            return f"{plain[name]}{f'+0x{offset:x}' if offset else ''} ({where})"

        for place, target, target_code, kind, part in faults:
            segment = "code" if target_code else "data"
            print(f"check_resident: {label(place)} refers to {label(target)} in the {part} {segment} ({kind})",
                  file=sys.stderr)

        pool = [s["st_size"] for s in image.symtab.iter_symbols() if s.name == POOL]
        pool_note = f" (task stack pool {pool[0]} of them)" if pool else ""
        for layout, name, wider in ((ALL, "resident", None), (NO_LAST, "resident without the last part", ALL),
                                    (CORE, "resident core", NO_LAST)):
            if wider is not None and not image.differs(layout, wider):
                continue
            kept_code, moved_data = image.sizes(layout)
            print(f"{name}: kept code {kept_code} bytes, moved data {moved_data} bytes{pool_note}, "
                  f"PSP 256 bytes, total {256 + kept_code + moved_data} bytes")
        if image.tail[1] > image.tail[0]:
            print(f"resident tail: at most {image.tail[1] - image.tail[0]} bytes, behind the total")
        return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
