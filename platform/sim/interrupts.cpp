// platform/interrupts.h on the simulated PC: the entry stubs are C++ code
// placed in the program's code segment, so that vectors pointing at them
// carry the program's segment as on a real PC.
#include "platform/interrupts.h"

#include <array>

#include "platform/sim/machine.h"

namespace platform {

namespace {

// Where the stubs and their chain slots lie in the code segment, clear of
// the resident header at offset 0.
constexpr uint16_t first_entry_offset = 0x0100;
constexpr uint16_t first_slot_offset = 0x0180;

std::array<interrupt_handler, hook_count> handler_table{};

far_ptr read_slot(hook_id hook) {
    uint32_t v = peek32(chain_slot(hook));
    return {uint16_t(v), uint16_t(v >> 16)};
}

void run_stub(hook_id hook, biosregs& r) {
    interrupt_frame frame{};
    frame.regs = r;
    frame.flags = uint16_t(r.eflags);
    interrupt_handler handler = handler_table[uint8_t(hook)];
    hook_action action = handler ? handler(frame) : hook_action::chain;
    r = frame.regs;
    r.eflags = (r.eflags & 0xFFFF0000u) | frame.flags;
    if (action == hook_action::chain) sim::pc().call_far(read_slot(hook), r);
}

// A fresh machine has neither stubs nor slots; both appear on first use.
void ensure_stub(hook_id hook) {
    far_ptr at{uint16_t(first_entry_offset + uint8_t(hook) * 0x10), code_segment()};
    if (sim::pc().has_code_at(at)) return;
    sim::pc().install_code_at(at, [hook](biosregs& r) { run_stub(hook, r); });
    poke32(chain_slot(hook), 0xFFFFFFFFu);
}

}  // namespace

void set_interrupt_handler(hook_id hook, interrupt_handler handler) { handler_table[uint8_t(hook)] = handler; }

far_ptr hook_entry(hook_id hook) {
    ensure_stub(hook);
    return {uint16_t(first_entry_offset + uint8_t(hook) * 0x10), code_segment()};
}

far_ptr chain_slot(hook_id hook) { return {uint16_t(first_slot_offset + uint8_t(hook) * 4), code_segment()}; }

void call_previous(hook_id hook, biosregs& r) {
    bool was_enabled = interrupts_enabled();
    disable_interrupts();
    sim::pc().call_far(read_slot(hook), r);
    if (was_enabled) enable_interrupts();
}

}  // namespace platform
