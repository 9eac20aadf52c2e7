// platform/interrupts.h on the simulated PC: the entry stubs are C++ code
// placed in the program's code segment, so that vectors pointing at them
// carry the program's segment as on a real PC.
#include "platform/interrupts.h"

#include <array>

#include "platform/bios_data_area.h"
#include "platform/sim/machine.h"

namespace platform {

namespace {

// Where the stubs and their chain slots lie in the code segment, clear of
// the resident header at offset 0.
constexpr uint16_t first_entry_offset = 0x0100;
constexpr uint16_t first_slot_offset = 0x0180;
constexpr uint16_t first_filter_offset = 0x01C0;

std::array<interrupt_handler, hook_count> handler_table{};
uint16_t live_entry_count = 0;

far_ptr read_slot(hook_id hook) {
    uint32_t v = peek32(chain_slot(hook));
    return {uint16_t(v), uint16_t(v >> 16)};
}

bool is_trap(hook_id hook) { return uint8_t(hook) >= vector_stub_count; }

far_ptr filter_at(hook_id hook) { return {uint16_t(first_filter_offset + uint8_t(hook) * 4), code_segment()}; }

// As the real stub's first instructions: the call goes on unseen.
bool filtered_out(hook_id hook, const biosregs& r) {
    if (is_trap(hook)) return false;
    const far_ptr at = filter_at(hook);
    if ((r.ah & peek8(at)) != peek8(at.advanced(1))) return true;
    const bool no_key_waits = peek16(bios_data::keyboard_head) == peek16(bios_data::keyboard_tail);
    return peek8(at.advanced(2)) != 0 && (r.ah & 1) != 0 && no_key_waits;
}

// The interrupted code's stack pointer is the ESP a test passes in; the
// simulated program's IRET frame is where the stub was called from, an
// address that holds no code, so a return to it ends the call.
void run_stub(hook_id hook, biosregs& r) {
    if (filtered_out(hook, r)) {
        sim::pc().call_far(read_slot(hook), r);
        return;
    }
    interrupt_frame frame{};
    frame.regs = r;
    frame.flags = uint16_t(r.eflags);
    if (is_trap(hook)) {
        far_ptr to = read_slot(hook);
        frame.ip = to.off;
        frame.cs = to.seg;
    }
    interrupt_handler handler = handler_table[uint8_t(hook)];
    hook_action action;
    {
        // A handler left by an exception (a restart, a program's end) is no
        // longer running either.
        struct live_entry {
            live_entry() { ++live_entry_count; }
            ~live_entry() { --live_entry_count; }
        } entered;
        action = handler ? handler(frame) : hook_action::chain;
    }
    r = frame.regs;
    r.eflags = (r.eflags & 0xFFFF0000u) | frame.flags;
    // A program that DOS ends inside the chained call never sees the IRET:
    // program_ended unwinds past it.
    if (action == hook_action::chain && !is_trap(hook)) sim::pc().call_far(read_slot(hook), r);
    // The IRET: a handler may have pointed the frame at a trap.
    far_ptr back{frame.ip, frame.cs};
    if (sim::pc().has_code_at(back)) sim::pc().call_far(back, r);
}

// A fresh machine has neither stubs nor slots; both appear on first use.
void ensure_stub(hook_id hook) {
    far_ptr at{uint16_t(first_entry_offset + uint8_t(hook) * 0x10), code_segment()};
    if (sim::pc().has_code_at(at)) return;
    sim::pc().install_code_at(at, [hook](biosregs& r) { run_stub(hook, r); });
    poke32(chain_slot(hook), 0xFFFFFFFFu);
    set_call_filter(hook, every_call);
}

}  // namespace

void set_interrupt_handler(hook_id hook, interrupt_handler handler) { handler_table[uint8_t(hook)] = handler; }

void set_call_filter(hook_id hook, call_filter filter) {
    if (is_trap(hook)) return;
    const far_ptr at = filter_at(hook);
    poke8(at, filter.function_mask);
    poke8(at.advanced(1), filter.function_value);
    poke8(at.advanced(2), filter.idle_status_passes ? 1 : 0);
}

far_ptr hook_entry(hook_id hook) {
    ensure_stub(hook);
    return {uint16_t(first_entry_offset + uint8_t(hook) * 0x10), code_segment()};
}

far_ptr chain_slot(hook_id hook) { return {uint16_t(first_slot_offset + uint8_t(hook) * 4), code_segment()}; }

uint16_t live_entries() { return live_entry_count; }

far_ptr interrupted_stack(const interrupt_frame& frame) { return {frame.regs._sp, sim::program_stack_segment}; }

void call_previous(hook_id hook, biosregs& r) {
    bool was_enabled = interrupts_enabled();
    disable_interrupts();
    sim::pc().call_far(read_slot(hook), r);
    if (was_enabled) enable_interrupts();
}

// Interrupts pending on the simulated PC are taken as the handler would
// take them; the window the real entry closes does not exist here.
void call_previous_interruptible(hook_id hook, biosregs& r) {
    bool was_enabled = interrupts_enabled();
    enable_interrupts();
    call_previous(hook, r);
    if (!was_enabled) disable_interrupts();
}

}  // namespace platform
