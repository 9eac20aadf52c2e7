// Data entry over the work area: starting, resuming and suspending it, and the keys that move through the lines.
#pragma once

#include <stdint.h>

namespace qxdedit {

extern uint16_t all_keys;       // All-Keys mode: the cursor keys are keys to record
extern uint16_t entry_started;  // data entry was started and suspended with Esc

// Data > Escape: starts or resumes data entry and returns on Esc.
void DATA();
// Reads and handles keys until Esc; returns 0.
uint16_t data_main();
// 0: asks for a line number first; otherwise that line goes to the top and is current.
void go_to(uint16_t line);

}  // namespace qxdedit
