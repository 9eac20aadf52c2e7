// The one interface between portable code and the machine: interrupt calls,
// far memory, ports, the interrupt flag and the vector table.
//
// Two implementations are chosen at link time: platform/dos (real mode) and
// platform/sim (a simulated PC for host tests). Portable code never touches
// segments, ports or vectors except through these functions.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace platform {

// A real-mode address. Segment and offset are kept apart by name so that a
// segment can never be passed where an offset is meant.
struct far_ptr {
    uint16_t off;
    uint16_t seg;

    constexpr uint32_t linear() const { return (uint32_t(seg) << 4) + off; }
    constexpr far_ptr advanced(uint16_t bytes) const { return {uint16_t(off + bytes), seg}; }
    friend constexpr bool operator==(far_ptr a, far_ptr b) { return a.off == b.off && a.seg == b.seg; }
    friend constexpr bool operator!=(far_ptr a, far_ptr b) { return !(a == b); }
};
static_assert(sizeof(far_ptr) == 4, "far_ptr is the layout of an interrupt vector");

constexpr uint32_t flag_carry = 0x0001;
constexpr uint32_t flag_zero = 0x0040;
constexpr uint32_t flag_interrupt = 0x0200;

// Registers in and out of an interrupt call, with 32-, 16- and 8-bit views.
// The memory layout is what the DOS backend's call stub pushes and pops:
// the eight general registers in PUSHAD order, then GS, FS, ES, DS, EFLAGS
// (platform/dos/biosregs.inc, checked by the DOS build).
struct biosregs {
    union {
        struct {
            uint32_t edi, esi, ebp, _esp, ebx, edx, ecx, eax;
            uint32_t _fsgs, _dses;
            uint32_t eflags;
        };
        struct {
            uint16_t di, hdi, si, hsi, bp, hbp, _sp, _hsp;
            uint16_t bx, hbx, dx, hdx, cx, hcx, ax, hax;
            uint16_t gs, fs, es, ds;
            uint16_t flags, hflags;
        };
        struct {
            uint8_t dil, dih, edi2, edi3, sil, sih, esi2, esi3;
            uint8_t bpl, bph, ebp2, ebp3, _spl, _sph, _esp2, _esp3;
            uint8_t bl, bh, ebx2, ebx3, dl, dh, edx2, edx3;
            uint8_t cl, ch, ecx2, ecx3, al, ah, eax2, eax3;
        };
    };

    bool carry() const { return (eflags & flag_carry) != 0; }
    bool zero() const { return (eflags & flag_zero) != 0; }
};

// Clears every register, points DS and ES at the program's data and presets
// the carry flag, so that a service that does nothing reads as a failure.
void initregs(biosregs& r);

// initregs with AX set: the registers of most BIOS and DOS calls.
inline biosregs service_registers(uint16_t ax) {
    biosregs r;
    initregs(r);
    r.ax = ax;
    return r;
}

// Calls interrupt `number` through its current vector, as INT would.
void intcall(uint8_t number, const biosregs& in, biosregs& out);

// Reads `count` cells of display page 0 along one row, from `column`
// onwards, into `cells` (character low, attribute high): for each cell
// INT 10h AH=02h places the cursor and AH=08h reads it, the calls an
// intcall loop would make, without two register blocks per cell. The
// cursor is left on the last cell read.
void read_video_cells(uint8_t column, uint8_t row, uint16_t count, uint16_t* cells);

// The far address of an object of the program's own (data segment or stack).
far_ptr to_far(const void* near_object);

// Far memory.
uint8_t peek8(far_ptr p);
uint16_t peek16(far_ptr p);
uint32_t peek32(far_ptr p);
void poke8(far_ptr p, uint8_t v);
void poke16(far_ptr p, uint16_t v);
void poke32(far_ptr p, uint32_t v);
// Copies `bytes` bytes, lowest address first (a forward copy).
void far_copy(far_ptr dst, far_ptr src, uint16_t bytes);

// I/O ports.
uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t v);
uint16_t inw(uint16_t port);
void outw(uint16_t port, uint16_t v);

// The interrupt flag. An interrupt_guard disables interrupts for its scope
// and restores the flag as it was (not simply re-enabling it).
bool interrupts_enabled();
void disable_interrupts();
void enable_interrupts();

class interrupt_guard {
public:
    interrupt_guard() : was_enabled_(interrupts_enabled()) { disable_interrupts(); }
    ~interrupt_guard() {
        if (was_enabled_) enable_interrupts();
    }
    interrupt_guard(const interrupt_guard&) = delete;
    interrupt_guard& operator=(const interrupt_guard&) = delete;

private:
    bool was_enabled_;
};

// The interrupt vector table at 0000:0000, read and written directly (not
// through INT 21h 25h/35h) so that hooks can be exchanged atomically.
far_ptr get_vector(uint8_t number);
void set_vector(uint8_t number, far_ptr handler);

// The program's own segments and start-up facts.
uint16_t code_segment();
uint16_t data_segment();
uint16_t psp_segment();
uint16_t environment_segment();

}  // namespace platform
