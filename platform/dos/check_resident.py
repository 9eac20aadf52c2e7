#!/usr/bin/env python3
"""Fails the build when what going resident keeps refers to what it drops;
prints the size that stays resident in each of its layouts.

Going resident keeps the code segment up to the layout's end and the data
from resident_data_start to the end of the layout's data
(platform/dos/program.ld); the null guard, the transient code and data
and the start-up stack are always dropped. The code behind the core is in parts: the player and the recorder, linked at
one place, then the optional part: first its shared code (what the
options use of it), last what only recording and the menus use, over which
the debug windows' code is linked; the options' code is linked over all of
it but the shared code. The core's data ends with the player's, over which
the recorder's is linked, as their code is. The data behind the core's is the options', then
the optional part's and its tables, over which the debug windows' data is
linked. The layouts:

    plain playback         core, player; core and player data
    debug playback         core, player, optional part but recording's,
                           debug windows; all data but the recorder's
    playback with options  core, player, shared code, options; core,
                           player and options data
    recording              core, recorder, optional part; all data but the
                           player's and the debug windows' (which the debug
                           modes keep in place of the optional part's tables)

Every relocation that the link kept (ld --emit-relocs) whose place lies in
what a layout keeps must reach what that layout keeps, so calls, jumps and
branches, addresses stored in tables, and reads and writes are all
covered. Where code lies (the player and the recorder share addresses) is
told by its section. The recorder's code and data are where the player's lie
until a recording copies them in: transient code may refer to it only from what
starts a recording (between recording_startup_start and
recording_startup_end); likewise the options' and the debug windows' code,
from what chooses them (between options_startup_start and
options_startup_end, debug_startup_start and debug_startup_end). The start-up
entry is exempt: it runs once, before going resident.

The resident tail, from resident_tail_start to the end of the BSS, stays in
every layout, moved behind the data the layout keeps, and only as much of
it as the operation asks for: the sizes are printed without it, and its
room on a line of its own. Since it moves, what stays reaches it only
through the pointer that going resident sets: a kept reference to the
tail's linked place is a fault too.

The code segment is what the link placed before .data, the data segment
.data and what follows it. An object in the code segment, where C++ reads
it through DS, and a function in the data segment are faults as well: they
are what a placement mark on the wrong kind of thing, or a section named by
hand, would leave.

The symbols that the linker script defines (the layout's marks, which code
may take as numbers: they refer to nothing behind them) are read from the
link map, which also names the input section of the task stack pool.

usage: check_resident.py program.elf [program.map]
(the map defaults to the one beside the ELF)"""
import pathlib
import re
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

# In the map's account of the script, after its start: an assignment
# "0x0018  startup_code_start = .", and the task stack pool's own input
# section, its address and size on the name's line or the next one.
MAP_START = "Linker script and memory map"
ASSIGNMENT = re.compile(r"^\s+0x[0-9a-f]+\s+([A-Za-z_$][\w$]*) = ", re.MULTILINE)
POOL = re.compile(r"^ \.bss\.task_stack_pool\s+0x[0-9a-f]+\s+0x([0-9a-f]+) ", re.MULTILINE)

# What each part is called in a fault.
CORE, PLAYER, RECORDER, SHARED, OPTIONAL, RECORDING, OPTIONS, DEBUG, DROPPED, TAIL = \
    "core", "player", "recorder", "shared optional", "optional", "recording's optional", "options", "debug windows", \
    "dropped", "resident tail"
# (name, code parts kept, data parts kept, where its code ends, where its data ends).
LAYOUTS = (("plain playback", {CORE, PLAYER}, {CORE, PLAYER}, "player_code_end", "core_data_end"),
           ("debug playback", {CORE, PLAYER, SHARED, OPTIONAL, DEBUG}, {CORE, PLAYER, OPTIONS, OPTIONAL, DEBUG},
            "debug_code_end", "debug_data_end"),
           ("playback with options", {CORE, PLAYER, SHARED, OPTIONS}, {CORE, PLAYER, OPTIONS}, "options_code_end",
            "options_data_end"),
           ("recording", {CORE, RECORDER, SHARED, OPTIONAL, RECORDING},
            {CORE, RECORDER, OPTIONS, OPTIONAL, RECORDING},
            "recording_code_end",
            "recording_data_end"))
CODE_SECTIONS = {".text": CORE, ".player_code": PLAYER, ".recorder_code": RECORDER, ".options_code": OPTIONS,
                 ".debug_windows_code": DEBUG}
# What lies elsewhere in the file until the start-up copies it in, by
# section, and the marks of the only transient code that may refer to it.
COPIED_IN = {".recorder_code": ("recording_startup_start", "recording_startup_end"),
             ".options_code": ("options_startup_start", "options_startup_end"),
             ".debug_windows_code": ("debug_startup_start", "debug_startup_end"),
             ".debug_windows_data": ("debug_startup_start", "debug_startup_end"),
             ".recorder_data": ("recording_startup_start", "recording_startup_end")}


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True).stdout
    return dict(zip(names, out.splitlines()))


class Image:
    def __init__(self, elf, link_map):
        self.elf = elf
        self.symtab = elf.get_section_by_name(".symtab")
        script = link_map[link_map.find(MAP_START):]
        self.numbers = set(ASSIGNMENT.findall(script))
        pool = POOL.search(script)
        self.pool = int(pool[1], 16) if pool else None
        self.marks = {s.name: s["st_value"] for s in self.symtab.iter_symbols() if s.name in self.numbers}
        self.data_index = next((i for i, section in enumerate(elf.iter_sections()) if section.name == ".data"), None)
        if self.data_index is None:
            sys.exit("check_resident: the program has no .data, where its data segment begins")
        self.startup = (self.mark("startup_code_start"), self.mark("startup_code_end"))
        self.tail = (self.mark("resident_tail_start"), self.mark("__bss_end"))
        # Named things per segment, for messages: (value, size, name, section).
        self.named = {True: [], False: []}
        # Objects in the code segment and functions in the data segment.
        self.misplaced = []
        for s in self.symtab.iter_symbols():
            kind = s["st_info"]["type"]
            if kind in ("STT_FUNC", "STT_OBJECT", "STT_NOTYPE") and s.name \
                    and s.name not in self.numbers and isinstance(s["st_shndx"], int):
                code = self.is_code(s["st_shndx"])
                section = elf.get_section(s["st_shndx"])
                self.named[code].append((s["st_value"], s["st_size"], s.name, section.name))
                if kind == ("STT_OBJECT" if code else "STT_FUNC"):
                    self.misplaced.append((s.name, section.name, s["st_value"] - section["sh_addr"], code))

    def mark(self, name):
        if name not in self.marks:
            sys.exit(f"check_resident: the link defines no {name}, which the layout needs")
        return self.marks[name]

    def is_code(self, index):
        """Whether the output section of that index lies in the code segment."""
        return index < self.data_index

    def part(self, code, address, section):
        """The part an address lies in; code by the section that holds it."""
        if code:
            if section in CODE_SECTIONS:
                return CODE_SECTIONS[section]
            if section == ".optional_code":
                if address < self.mark("optional_shared_end"):
                    return SHARED
                return OPTIONAL if address < self.mark("recording_optional_start") else RECORDING
            return DROPPED
        if section == ".debug_windows_data":
            return DEBUG
        if section == ".recorder_data":
            return RECORDER
        if self.mark("player_data_start") <= address < self.mark("player_data_end"):
            return PLAYER
        if self.tail[0] <= address < self.tail[1]:
            return TAIL
        if self.mark("resident_data_start") <= address < self.mark("core_data_end"):
            return CORE
        if self.mark("core_data_end") <= address < self.mark("options_data_end"):
            return OPTIONS
        if self.mark("options_data_end") <= address < self.mark("optional_bss_end"):
            return OPTIONAL
        if self.mark("__optional_data_start") <= address < self.mark("recording_data_end"):
            return RECORDING
        return DROPPED

    def reaches_kept(self, code, address, section, by_section, kept):
        """The address is kept, or, reached by section and offset, is the end
        of a kept data object: a loop's end pointer, which the compiler may
        form but never reads. A named target must itself be kept."""
        if self.part(code, address, section) in kept:
            return True
        return by_section and not code and any(size and value + size == address and self.part(code, value, held) in kept
                                               for value, size, _, held in self.named[code])

    def copies_in(self, section, address):
        """The transient code at `address` may refer to what `section` holds."""
        start, end = COPIED_IN[section]
        return self.mark(start) <= address < self.mark(end)

    def is_startup(self, code, address, section):
        return code and section == ".text" and self.startup[0] <= address < self.startup[1]

    def sizes(self, code_end, data_end):
        """kept code and moved data in bytes, as going resident rounds them."""
        data_end = self.mark(data_end)
        return (self.mark(code_end) + 15) & ~15, ((data_end + 15) & ~15) - (self.mark("resident_data_start") & ~15)

    def unused_code_room(self, name, code_end, data_end):
        """Bytes of the player's and the recorder's place that a layout keeping
        code behind it leaves unused, where going resident may put the
        resident tail's lead (vellimar/kernel/residency.cpp)."""
        if name == "plain playback":
            return 0
        used = self.mark("recorder_code_end" if name == "recording" else "player_code_end")
        slot_end = max(self.mark("player_code_end"), self.mark("recorder_code_end")) & ~15
        kept_code, _ = self.sizes(code_end, data_end)
        start = (used + 15) & ~15
        # Reached as data offsets, which start behind the null guard.
        if start + (self.mark("resident_data_start") & ~15) - kept_code < 16:
            return 0
        return max(0, slot_end - start)

    def section_at(self, name, address):
        section = self.elf.get_section_by_name(name)
        if section is not None and section["sh_addr"] <= address < section["sh_addr"] + section["sh_size"]:
            return f"{name}+0x{address - section['sh_addr']:x}"
        return f"0x{address:04x}"

    def locate(self, code, address, section, name=None):
        """(symbol, offset from it, section+offset) of an address; without a
        name, the symbol is the one around the address, if any."""
        offset = 0
        if name is None:
            around = [(value, size > 0, symbol) for value, size, symbol, held in self.named[code]
                      if held == section and value <= address and (size == 0 or address < value + size)]
            if around:
                value, _, name = max(around)
                offset = address - value
        return name, offset, self.section_at(section, address)


def references(image):
    """(place segment, place, its section, target segment, target, its
    section, target symbol, type) of every relocation in an allocated
    section."""
    elf = image.elf
    for rel_section in elf.iter_sections():
        if not isinstance(rel_section, RelocationSection):
            continue
        section = elf.get_section(rel_section["sh_info"])
        if not section["sh_flags"] & SH_FLAGS.SHF_ALLOC:
            continue
        contents = section.data()
        code = image.is_code(rel_section["sh_info"])
        for rel in rel_section.iter_relocations():
            kind = rel["r_info_type"]
            if kind not in KINDS:
                sys.exit(f"check_resident: relocation type {kind} at {section.name}+0x"
                         f"{rel['r_offset'] - section['sh_addr']:x} is not understood")
            width, pc_relative = KINDS[kind]
            symbol = image.symtab.get_symbol(rel["r_info_sym"])
            shndx = symbol["st_shndx"]
            if not isinstance(shndx, int) or symbol.name in image.numbers:
                continue  # a number, not a place in the image
            target_section = elf.get_section(shndx)
            target_code = image.is_code(shndx)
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
            yield code, place, section.name, target_code, target, target_section.name, name, TYPE_NAMES[kind]


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.rsplit("\n\n", 1)[1])
    elf_path = pathlib.Path(sys.argv[1])
    map_path = pathlib.Path(sys.argv[2]) if len(sys.argv) == 3 else elf_path.with_suffix(".map")
    try:
        link_map = map_path.read_text()
    except OSError as error:
        sys.exit(f"check_resident: no link map ({error}): link with -Wl,-Map and name the map")
    with open(elf_path, "rb") as stream:
        image = Image(ELFFile(stream), link_map)
        if image.elf.get_section_by_name(".rel.text") is None:
            sys.exit("check_resident: the program was linked without its relocations (ld --emit-relocs)")
        # Both ends of each fault as (symbol or None, offset from it,
        # section+offset), and what the target is.
        faults = []
        for code, place, place_section, target_code, target, target_section, name, kind in references(image):
            if image.is_startup(code, place, place_section):
                continue
            place_part = image.part(code, place, place_section)
            target_part = image.part(target_code, target, target_section)
            before_the_copy = place_part == DROPPED and target_section in COPIED_IN \
                and not image.copies_in(target_section, place)
            kept_place = place_part not in (DROPPED, TAIL)
            if before_the_copy or kept_place and (target_part == TAIL or any(
                    place_part in (codes if code else data) and
                    not image.reaches_kept(target_code, target, target_section, name is None,
                                           codes if target_code else data)
                    for _, codes, data, _, _ in LAYOUTS)):
                faults.append((image.locate(code, place, place_section),
                               image.locate(target_code, target, target_section, name), target_code, kind,
                               target_part))
        plain = demangle(sorted({end[0] for fault in faults for end in fault[:2] if end[0]} |
                                {name for name, *_ in image.misplaced}))

        def label(end):
            name, offset, where = end
            if name is None:
                return where
            return f"{plain[name]}{f'+0x{offset:x}' if offset else ''} ({where})"

        for place, target, target_code, kind, part in faults:
            segment = "code" if target_code else "data"
            print(f"check_resident: {label(place)} refers to {label(target)} in the {part} {segment} ({kind})",
                  file=sys.stderr)
        for name, section, offset, code in image.misplaced:
            what = "an object in the code segment, where C++ would read it through DS" if code else \
                "a function in the data segment, which runs only from the code segment"
            print(f"check_resident: {plain[name]} ({section}+0x{offset:x}) is {what}", file=sys.stderr)

        pool_note = f" (task stack pool {image.pool} of them)" if image.pool is not None else ""
        for name, _, _, code_end, data_end in LAYOUTS:
            kept_code, moved_data = image.sizes(code_end, data_end)
            print(f"resident, {name}: kept code {kept_code} bytes, moved data {moved_data} bytes{pool_note}, "
                  f"PSP 256 bytes, total {256 + kept_code + moved_data} bytes")
        for name, _, _, code_end, data_end in LAYOUTS:
            room = image.unused_code_room(name, code_end, data_end)
            if room:
                print(f"unused code room, {name}: {room} bytes, where the resident tail's lead goes if it fits")
        if image.tail[1] > image.tail[0]:
            print(f"resident tail: at most {image.tail[1] - image.tail[0]} bytes, behind the total")
        return 1 if faults or image.misplaced else 0


if __name__ == "__main__":
    sys.exit(main())
