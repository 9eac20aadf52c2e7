// Interrupt entry: one stub per hooked vector that saves the interrupted
// registers into an interrupt_frame, runs a C++ handler on the program's own
// segments and then returns with IRET or chains to the previous handler.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/pc.h"

namespace platform {

// What a stub pushes: the biosregs block (PUSHAD, GS, FS, ES, DS, EFLAGS at
// entry) and above it the IRET frame of the interrupted code. A handler may
// change both: registers and flags go back to the interrupted code.
struct interrupt_frame {
    biosregs regs;
    uint16_t ip;
    uint16_t cs;
    uint16_t flags;
};
// The bytes a stub copies; sizeof may add padding behind them.
constexpr uint16_t interrupt_frame_bytes = offsetof(interrupt_frame, flags) + 2;

// The program's header at CS:0000, this many bytes, which the program lays
// out. Every stub loads DS and ES from its word at data_segment_word,
// written by the program before its first hook and again when its data
// moves.
constexpr uint16_t code_header_bytes = 24;
constexpr uint16_t data_segment_word = 10;

// The entry stubs: first those a vector points at (entered by INT or a
// hardware interrupt), then the return traps, entries that no vector points
// at, reached when foreign code returns (IRET or far jump) to the address a
// handler put in its way. A trap's handler runs with the IRET frame of the
// place in its chain slot and the flags it was entered with; it should
// answer return_from_interrupt. Which stub serves what is the program's.
enum class hook_id : uint8_t {};
constexpr uint8_t vector_stub_count = 5;
constexpr uint8_t trap_stub_count = 2;
constexpr uint8_t hook_count = vector_stub_count + trap_stub_count;
constexpr hook_id vector_stub(uint8_t n) { return hook_id(n); }
constexpr hook_id trap_stub(uint8_t n) { return hook_id(vector_stub_count + n); }

enum class hook_action : uint8_t { return_from_interrupt, chain };
using interrupt_handler = hook_action (*)(interrupt_frame& frame);

// The handler a stub runs; null makes the stub chain straight through.
void set_interrupt_handler(hook_id hook, interrupt_handler handler);

// Which calls of a vector stub reach its handler: those whose AH, masked
// with function_mask, equals function_value. The stub passes every other
// call on to the previous handler itself, at the cost of a few
// instructions, without a frame or a count in live_entries. A stub lets
// every call in until its filter is set; traps have none.
struct call_filter {
    uint8_t function_mask;
    uint8_t function_value;
    // Of the calls let in, those with AH bit 0 set pass on as well while
    // the BIOS keyboard buffer is empty: INT 16h's status calls, for a
    // handler that acts only on a key that waits.
    bool idle_status_passes = false;
};
constexpr call_filter every_call{0, 0};
constexpr call_filter no_call{0, 1};
constexpr call_filter function_call(uint8_t ah) { return {0xFF, ah}; }
void set_call_filter(hook_id hook, call_filter filter);

// The stub's address in the code segment, for the vector table.
far_ptr hook_entry(hook_id hook);
// The 4-byte slot in the code segment that holds the previous handler (for
// a trap: where it returns to); it reads FFFF:FFFF while the vector is not
// hooked.
far_ptr chain_slot(hook_id hook);
// Calls the previous handler as INT would (flags pushed, IF cleared for it)
// with `r`, which receives its results.
void call_previous(hook_id hook, biosregs& r);
// The same for a caller that keeps interrupts off for itself: the handler's
// IRET sets IF, and nothing nested can meet this program's frames before
// the call is safely under way.
void call_previous_interruptible(hook_id hook, biosregs& r);

// How many entry stubs are running now, the caller's included: code of this
// program that an unload must not free.
uint16_t live_entries();
// The interrupted code's stack pointer as it was before the interrupt.
far_ptr interrupted_stack(const interrupt_frame& frame);

}  // namespace platform
