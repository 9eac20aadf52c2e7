// platform/pc.h for host builds: every call goes to the simulated PC.
#include "platform/pc.h"

#include "platform/sim/machine.h"

namespace platform {

using sim::pc;

void initregs(biosregs& r) {
    r = biosregs{};
    r.ds = data_segment();
    r.es = data_segment();
    r.eflags = flag_carry;
}

void intcall(uint8_t number, const biosregs& in, biosregs& out) {
    // `in` and `out` may be the same object.
    biosregs r = in;
    pc().raise(number, r);
    out = r;
}

void read_video_cells(uint8_t column, uint8_t row, uint16_t count, uint16_t* cells) {
    // The registers the DOS loop holds at each INT: page 0 in BH, the
    // cursor in DX.
    biosregs r{};
    r.dh = row;
    for (uint16_t i = 0; i < count; ++i) {
        r.dl = uint8_t(column + i);
        r.ah = 0x02;  // INT 10h AH=02h: set cursor position
        pc().raise(0x10, r);
        r.ah = 0x08;  // INT 10h AH=08h: character and attribute at the cursor
        pc().raise(0x10, r);
        cells[i] = r.ax;
    }
}

far_ptr to_far(const void* near_object) { return pc().alias_of(near_object); }

uint8_t peek8(far_ptr p) { return pc().read8(p); }
uint16_t peek16(far_ptr p) { return uint16_t(peek8(p) | peek8(p.advanced(1)) << 8); }
uint32_t peek32(far_ptr p) { return peek16(p) | uint32_t(peek16(p.advanced(2))) << 16; }

void poke8(far_ptr p, uint8_t v) { pc().write8(p, v); }
void poke16(far_ptr p, uint16_t v) {
    poke8(p, uint8_t(v));
    poke8(p.advanced(1), uint8_t(v >> 8));
}
void poke32(far_ptr p, uint32_t v) {
    poke16(p, uint16_t(v));
    poke16(p.advanced(2), uint16_t(v >> 16));
}

void far_copy(far_ptr dst, far_ptr src, uint16_t bytes) {
    for (uint16_t i = 0; i < bytes; ++i) poke8(dst.advanced(i), peek8(src.advanced(i)));
}

uint8_t inb(uint16_t port) { return pc().in(port); }
void outb(uint16_t port, uint8_t v) { pc().out(port, v); }
uint16_t inw(uint16_t port) { return uint16_t(inb(port) | inb(uint16_t(port + 1)) << 8); }
void outw(uint16_t port, uint16_t v) {
    outb(port, uint8_t(v));
    outb(uint16_t(port + 1), uint8_t(v >> 8));
}

bool interrupts_enabled() { return pc().interrupt_flag(); }
void disable_interrupts() { pc().set_interrupt_flag(false); }
void enable_interrupts() { pc().set_interrupt_flag(true); }

far_ptr get_vector(uint8_t number) { return pc().vector(number); }
void set_vector(uint8_t number, far_ptr handler) { pc().set_vector(number, handler); }

uint16_t code_segment() { return sim::program_code_segment; }
uint16_t data_segment() { return sim::alias_segment_first; }
uint16_t psp_segment() { return sim::program_psp_segment; }
uint16_t environment_segment() { return sim::environment_block_segment; }

}  // namespace platform
