// platform/interrupts.h in real mode: the handler table the entry stubs
// call through, and the stubs' and chain slots' addresses.
#include "platform/interrupts.h"

#include "platform/bios_data_area.h"
#include "platform/dos/hook_stubs_inc.h"
#include "platform/dos/interrupt_frame_inc.h"

extern "C" {
platform::interrupt_handler platform_interrupt_handlers[platform::hook_count] = {};
extern uint16_t platform_live_entries;
void platform_call_far_as_int(uint32_t target, const platform::biosregs& in, platform::biosregs& out);
void platform_call_far_as_int_interruptible(uint32_t target, const platform::biosregs& in, platform::biosregs& out);
}

namespace platform {

static_assert(interrupt_frame_bytes == interrupt_frame_inc::FRAME_BYTES);
static_assert(offsetof(interrupt_frame, ip) == interrupt_frame_inc::FRAME_IP);
static_assert(offsetof(interrupt_frame, flags) == interrupt_frame_inc::FRAME_FLAGS);
static_assert(hook_count == interrupt_frame_inc::HOOK_COUNT);
static_assert(data_segment_word == interrupt_frame_inc::HEADER_DATA_SEGMENT);
static_assert(code_header_bytes == interrupt_frame_inc::CODE_HEADER_BYTES);
static_assert(vector_stub_count == interrupt_frame_inc::TRAP_FIRST);
static_assert(bios_data::segment == interrupt_frame_inc::BDA_SEGMENT);
static_assert(bios_data::keyboard_head.off == interrupt_frame_inc::BDA_KEYBOARD_HEAD);
static_assert(bios_data::keyboard_tail.off == interrupt_frame_inc::BDA_KEYBOARD_TAIL);

namespace {

using hook_stubs_inc::code_label;
static_assert(sizeof(hook_stubs_inc::entries) == hook_count * sizeof(code_label));
static_assert(sizeof(hook_stubs_inc::chain_slots) == hook_count * sizeof(code_label));

far_ptr in_code(code_label label) { return {uint16_t(reinterpret_cast<uintptr_t>(label)), code_segment()}; }

}  // namespace

void set_interrupt_handler(hook_id hook, interrupt_handler handler) {
    // The number indexes the table unchecked, so it must be below hook_count.
    platform_interrupt_handlers[uint8_t(hook)] = handler;
}

void set_call_filter(hook_id hook, call_filter filter) {
    // A trap's entry code lies where a vector stub's filter does.
    if (uint8_t(hook) >= vector_stub_count) return;
    const far_ptr at = chain_slot(hook).advanced(interrupt_frame_inc::SLOT_CALL_FILTER);
    // Mask and value in one word, so that no call meets half of each
    // filter; between the word and the flag a handler at most sees a call
    // it need not act on, which it passes on itself.
    poke16(at, uint16_t(filter.function_value << 8 | filter.function_mask));
    poke8(at.advanced(2), filter.idle_status_passes ? interrupt_frame_inc::FILTER_IDLE_STATUS_PASSES : 0);
}

far_ptr hook_entry(hook_id hook) { return in_code(hook_stubs_inc::entries[uint8_t(hook)]); }
far_ptr chain_slot(hook_id hook) { return in_code(hook_stubs_inc::chain_slots[uint8_t(hook)]); }

// The slot is read anew on each call, low word offset and high word segment. It must hold a real
// handler by then, not the FFFF:FFFF of an unhooked vector.
void call_previous(hook_id hook, biosregs& r) { platform_call_far_as_int(peek32(chain_slot(hook)), r, r); }
void call_previous_interruptible(hook_id hook, biosregs& r) {
    platform_call_far_as_int_interruptible(peek32(chain_slot(hook)), r, r);
}

uint16_t live_entries() { return platform_live_entries; }

far_ptr interrupted_stack(const interrupt_frame& frame) {
    // The link words below the frame: the old ESP and SS of a foreign entry,
    // SS 0 for an entry that stayed on our stack, where the frame lies.
    const auto* link = reinterpret_cast<const uint8_t*>(&frame) - interrupt_frame_inc::LINK_BYTES;
    const uint16_t old_ss = *reinterpret_cast<const uint16_t*>(link + interrupt_frame_inc::LINK_OLD_SS);
    if (old_ss == 0) return {uint16_t(reinterpret_cast<uintptr_t>(&frame) + interrupt_frame_bytes), data_segment()};
    return {uint16_t(*reinterpret_cast<const uint32_t*>(link) + interrupt_frame_bytes), old_ss};
}

}  // namespace platform
