// INSPECT.EXE: writes what tests of residency and screens need to see.
//   INSPECT IVT file      the 256 interrupt vectors, "NN SSSS:OOOO"
//   INSPECT MCB file      the memory control block chain, upper blocks included, and free memory
//   INSPECT SCREEN file   the text screen: geometry, cursor and every cell
//   INSPECT FLUSH         DOS's buffers written to the disks, for a host that reads a disk image
// Several may follow each other on one command line.
#include "platform/bios_data_area.h"
#include "platform/dos/entry.h"
#include "platform/pc.h"
#include "tests/target/dos_io.h"

namespace {

using platform::far_ptr;
using target::line_buffer;

// A dump leaves in pieces of 1 KiB: under DOSSHIM every write waits a tick,
// and a dump of single lines or cells would take minutes.
char pending[1024];
uint16_t pending_length = 0;

void flush(int handle) {
    if (pending_length != 0) target::write_file(handle, pending, pending_length);
    pending_length = 0;
}

void put(int handle, const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (pending_length == sizeof pending) flush(handle);
        pending[pending_length++] = text[i];
    }
}

void write_line(int handle, const line_buffer& line) {
    put(handle, line.c_str(), line.length());
    put(handle, "\r\n", 2);
}

void dump_vectors(int handle) {
    for (unsigned n = 0; n < 256; ++n) {
        far_ptr v = platform::get_vector(uint8_t(n));
        line_buffer line;
        line.hex(n, 2).ch(' ').hex(v.seg, 4).ch(':').hex(v.off, 4);
        write_line(handle, line);
    }
}

// Free paragraphs and the largest free block of one region, counting
// adjacent free blocks as the one DOS makes of them at its next allocation:
// a block freed beside another is free memory whole, not one header less.
struct free_figures {
    uint32_t total = 0, largest = 0, run = 0;

    void add(bool free, uint16_t size) {
        if (!free) {
            run = 0;
            return;
        }
        const uint32_t grown = run == 0 ? size : size + 1u;
        run += grown;
        total += grown;
        if (run > largest) largest = run;
    }
    void write(int handle, const char* name) const {
        line_buffer line;
        line.text(name).hex(total, 5).text(" LARGEST ").hex(largest, 5);
        write_line(handle, line);
    }
};

// INT 21h AX=5802h/5803h: whether the upper blocks are linked into the
// chain (DOSBox leaves the carry flag as it found it), and linking them,
// which fails where DOS has none.
uint8_t upper_memory_link() {
    platform::biosregs r = platform::service_registers(0x5802);
    platform::intcall(0x21, r, r);
    return r.al & 1;
}

bool link_upper_memory(uint8_t linked) {
    platform::biosregs r = platform::service_registers(0x5803);
    r.bx = linked;
    platform::intcall(0x21, r, r);
    return !r.carry();
}

// The whole chain, upper blocks included where DOS has them (linked for
// the walk, as they were afterwards): FREE sums conventional memory,
// UPPER the upper blocks.
void dump_memory_chain(int handle) {
    const uint8_t was_linked = upper_memory_link();
    const bool upper = link_upper_memory(1);
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x52;  // INT 21h AH=52h: list of lists; the first MCB segment is at ES:[BX-2]
    platform::intcall(0x21, r, r);
    uint16_t mcb = platform::peek16({uint16_t(r.bx - 2), r.es});
    free_figures conventional, upper_blocks;
    for (unsigned guard = 0; guard < 1000; ++guard) {
        uint8_t kind = platform::peek8({0, mcb});
        uint16_t owner = platform::peek16({1, mcb});
        uint16_t size = platform::peek16({3, mcb});
        line_buffer line;
        if (kind != 'M' && kind != 'Z') {
            line.text("BROKEN ").hex(mcb, 4);
            write_line(handle, line);
            break;
        }
        line.text("MCB ").hex(mcb, 4).text(" OWNER ").hex(owner, 4).text(" SIZE ").hex(size, 4).text(" NAME ");
        for (uint16_t i = 0; i < 8; ++i) {
            char c = char(platform::peek8({uint16_t(8 + i), mcb}));
            if (c == 0) break;
            line.ch(c >= ' ' && c < 127 ? c : '.');
        }
        write_line(handle, line);
        (mcb >= 0x9FFF ? upper_blocks : conventional).add(owner == 0, size);
        if (kind == 'Z') break;
        mcb = uint16_t(mcb + size + 1);
    }
    if (upper) link_upper_memory(was_linked);
    conventional.write(handle, "FREE ");
    upper_blocks.write(handle, "UPPER ");
}

void dump_screen(int handle) {
    uint8_t mode = platform::peek8(platform::bios_data::video_mode);
    uint16_t columns = platform::peek16(platform::bios_data::columns);
    uint8_t last_row = platform::peek8(platform::bios_data::last_row);
    uint16_t rows = last_row ? uint16_t(last_row + 1) : 25;
    uint16_t start = platform::peek16(platform::bios_data::page_start);
    uint16_t cursor = platform::peek16(platform::bios_data::cursor_position(0));  // page 0: column low, row high
    uint16_t video = mode == 7 ? 0xB000 : 0xB800;
    line_buffer head;
    head.text("SCREEN ").dec(columns).ch(' ').dec(rows).ch(' ').dec(cursor & 0xFF).ch(' ').dec(cursor >> 8);
    write_line(handle, head);
    for (uint16_t row = 0; row < rows; ++row) {
        for (uint16_t col = 0; col < columns; ++col) {
            line_buffer cell;
            uint16_t offset = uint16_t(start + (row * columns + col) * 2);
            cell.hex(platform::peek16({offset, video}), 4);
            if (col + 1 < columns) cell.ch(' ');
            put(handle, cell.c_str(), cell.length());
        }
        put(handle, "\r\n", 2);
    }
}

}  // namespace

extern "C" int program_main() {
    char tail[128];
    target::read_command_tail(tail, sizeof tail);
    const char* cursor = tail;
    char what[16], file[80];
    int result = 0;
    while (target::next_word(&cursor, what, sizeof what)) {
        if (target::equal_ignoring_case(what, "FLUSH")) {
            target::flush_dos_buffers();
            continue;
        }
        if (!target::next_word(&cursor, file, sizeof file)) {
            target::print("INSPECT: missing file name\r\n");
            return 2;
        }
        int handle = target::create_file(file);
        if (handle < 0) {
            line_buffer message;
            message.text("INSPECT: cannot create ")
                .text(file)
                .text(" (DOS error ")
                .dec(target::last_dos_error())
                .text(")\r\n");
            target::print(message.c_str());
            return 2;
        }
        if (target::equal_ignoring_case(what, "IVT"))
            dump_vectors(handle);
        else if (target::equal_ignoring_case(what, "MCB"))
            dump_memory_chain(handle);
        else if (target::equal_ignoring_case(what, "SCREEN"))
            dump_screen(handle);
        else {
            target::print("INSPECT: unknown dump (IVT, MCB, SCREEN or FLUSH)\r\n");
            result = 2;
        }
        flush(handle);
        target::close_file(handle);
    }
    return result;
}
