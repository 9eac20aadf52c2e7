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

// The vectors that have an entry stub.
enum class hook_id : uint8_t { timer, hot_key, key_service, dos_service, dos_idle };
constexpr uint8_t hook_count = 5;

enum class hook_action : uint8_t { return_from_interrupt, chain };
using interrupt_handler = hook_action (*)(interrupt_frame& frame);

// The handler a stub runs; null makes the stub chain straight through.
void set_interrupt_handler(hook_id hook, interrupt_handler handler);

// The stub's address in the code segment, for the vector table.
far_ptr hook_entry(hook_id hook);
// The 4-byte slot in the code segment that holds the previous handler; it
// reads FFFF:FFFF while the vector is not hooked.
far_ptr chain_slot(hook_id hook);
// Calls the previous handler as INT would (flags pushed, IF cleared for it)
// with `r`, which receives its results.
void call_previous(hook_id hook, biosregs& r);

}  // namespace platform
