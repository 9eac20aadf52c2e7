// Reading keys through the BIOS with the shift state, and the tick count.
#pragma once

#include <stdint.h>

#include "platform/pc.h"

namespace screen {

// Key words as the BIOS gives them: scan code high, character low.
constexpr uint16_t no_key = 0;
// What key_waiting reports for a waiting key word of 0, so that it differs
// from no key at all.
constexpr uint16_t zero_key = 0xFFFF;

// The BIOS flag bytes 0040:0017 (low) and 0040:0018 (high), copied before
// every keyboard poll.
extern uint16_t shift_state;

// Set by the kernel once it has found the enhanced keyboard services
// (INT 16h 10h/11h), which also return F11, F12 and the separate cursor keys.
extern bool enhanced_keyboard;

// The waiting key word without taking it, or no_key.
uint16_t key_waiting();
// Waits for a key and takes it; the keypad's Enter comes back as Enter. The
// cursor index is ignored: it is there so that get_key can be the key
// source of an entry field.
uint16_t get_key(int16_t* cursor_index = nullptr);

// The keyboard service key_waiting and get_key call, INT 16h while null.
// The resident kernel points it past its own INT 16h hook, so that keys the
// engine's popups read are not taken for keys of the program under test.
using key_service = void (*)(platform::biosregs& r);
void route_key_service(key_service service);

// The BIOS tick count at 0040:006C.
uint32_t read_ticks();

}  // namespace screen
