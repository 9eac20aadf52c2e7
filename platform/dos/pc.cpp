// platform/pc.h for real-mode DOS: far memory through FS, ports, the
// interrupt flag, the vector table and the program's segments.
#include "platform/pc.h"

#include <stddef.h>

#include "platform/dos/biosregs_inc.h"

extern "C" uint16_t __environment_segment;

namespace platform {

// intcall (intcall.asm) pushes and pops the block in biosregs.inc's layout.
static_assert(sizeof(biosregs) == biosregs_inc::BIOSREGS_BYTES);
static_assert(offsetof(biosregs, edi) == biosregs_inc::BIOSREGS_EDI);
static_assert(offsetof(biosregs, esi) == biosregs_inc::BIOSREGS_ESI);
static_assert(offsetof(biosregs, ebp) == biosregs_inc::BIOSREGS_EBP);
static_assert(offsetof(biosregs, _esp) == biosregs_inc::BIOSREGS_ESP);
static_assert(offsetof(biosregs, ebx) == biosregs_inc::BIOSREGS_EBX);
static_assert(offsetof(biosregs, edx) == biosregs_inc::BIOSREGS_EDX);
static_assert(offsetof(biosregs, ecx) == biosregs_inc::BIOSREGS_ECX);
static_assert(offsetof(biosregs, eax) == biosregs_inc::BIOSREGS_EAX);
static_assert(offsetof(biosregs, gs) == biosregs_inc::BIOSREGS_GS);
static_assert(offsetof(biosregs, fs) == biosregs_inc::BIOSREGS_FS);
static_assert(offsetof(biosregs, es) == biosregs_inc::BIOSREGS_ES);
static_assert(offsetof(biosregs, ds) == biosregs_inc::BIOSREGS_DS);
static_assert(offsetof(biosregs, eflags) == biosregs_inc::BIOSREGS_EFLAGS);

namespace {

// FS is free for far access: the small model keeps DS = ES = SS and the
// compiler never uses FS itself.
inline void load_fs(uint16_t seg) { asm volatile("movw %w0, %%fs" : : "r"(seg) : "memory"); }

}  // namespace

void initregs(biosregs& r) {
    for (auto& b : reinterpret_cast<uint8_t(&)[sizeof(biosregs)]>(r)) b = 0;
    r.ds = r.es = data_segment();
    r.eflags = flag_carry;
}

far_ptr to_far(const void* near_object) { return {uint16_t(reinterpret_cast<uintptr_t>(near_object)), data_segment()}; }

uint8_t peek8(far_ptr p) {
    uint8_t v;
    load_fs(p.seg);
    // The offset is widened to 32 bits because 16-bit addressing accepts only a few registers. Its
    // upper half must be zero, since an address above FFFFh breaks the real-mode segment limit.
    asm volatile("movb %%fs:(%k1), %0" : "=q"(v) : "r"(uint32_t(p.off)) : "memory");
    return v;
}

uint16_t peek16(far_ptr p) {
    uint16_t v;
    load_fs(p.seg);
    asm volatile("movw %%fs:(%k1), %0" : "=r"(v) : "r"(uint32_t(p.off)) : "memory");
    return v;
}

uint32_t peek32(far_ptr p) {
    uint32_t v;
    load_fs(p.seg);
    asm volatile("movl %%fs:(%k1), %0" : "=r"(v) : "r"(uint32_t(p.off)) : "memory");
    return v;
}

void poke8(far_ptr p, uint8_t v) {
    load_fs(p.seg);
    asm volatile("movb %0, %%fs:(%k1)" : : "q"(v), "r"(uint32_t(p.off)) : "memory");
}

void poke16(far_ptr p, uint16_t v) {
    load_fs(p.seg);
    asm volatile("movw %0, %%fs:(%k1)" : : "r"(v), "r"(uint32_t(p.off)) : "memory");
}

void poke32(far_ptr p, uint32_t v) {
    load_fs(p.seg);
    asm volatile("movl %0, %%fs:(%k1)" : : "r"(v), "r"(uint32_t(p.off)) : "memory");
}

uint8_t inb(uint16_t port) {
    uint8_t v;
    // The constraint lets a constant port below 256 go into the instruction; any other goes
    // through DX.
    asm volatile("inb %w1, %0" : "=a"(v) : "Nd"(port));
    return v;
}

void outb(uint16_t port, uint8_t v) { asm volatile("outb %0, %w1" : : "a"(v), "Nd"(port)); }

uint16_t inw(uint16_t port) {
    uint16_t v;
    asm volatile("inw %w1, %0" : "=a"(v) : "Nd"(port));
    return v;
}

void outw(uint16_t port, uint16_t v) { asm volatile("outw %0, %w1" : : "a"(v), "Nd"(port)); }

bool interrupts_enabled() {
    uint32_t flags;
    asm volatile("pushfl\n\tpopl %0" : "=r"(flags));
    return (flags & flag_interrupt) != 0;
}

// The memory clobber keeps the compiler from moving memory accesses across the flag change and so
// out of the protected stretch.
void disable_interrupts() { asm volatile("cli" : : : "memory"); }
void enable_interrupts() { asm volatile("sti" : : : "memory"); }

far_ptr get_vector(uint8_t number) {
    // A vector takes 4 bytes, offset first: number 21h lies at 0000:0084. One 32-bit load keeps an
    // interrupt from changing it between the halves.
    uint32_t v = peek32({uint16_t(number * 4), 0});
    return {uint16_t(v), uint16_t(v >> 16)};
}

void set_vector(uint8_t number, far_ptr handler) {
    // One 32-bit store: an interrupt can never see half a vector.
    poke32({uint16_t(number * 4), 0}, (uint32_t(handler.seg) << 16) | handler.off);
}

uint16_t code_segment() {
    uint16_t s;
    asm volatile("movw %%cs, %0" : "=r"(s));
    return s;
}

uint16_t data_segment() {
    uint16_t s;
    asm volatile("movw %%ds, %0" : "=r"(s));
    return s;
}

// The image is loaded at PSP:0100h, and a copy loaded high keeps that
// layout in its block.
uint16_t psp_segment() { return uint16_t(code_segment() - 0x10); }
uint16_t environment_segment() { return __environment_segment; }

}  // namespace platform
