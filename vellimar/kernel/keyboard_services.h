// The BIOS keyboard buffer: enhanced keyboard check, repair and typing keys.
#pragma once

#include <stdint.h>

namespace kernel {

// Non-zero when INT 16h stores and gives back a test key, that is when the
// enhanced services (05h, 10h, 11h) are there; then frontend's key routines
// use them. Keys typed before the check are consumed.
uint16_t detect_enhanced_keyboard();

// Puts the buffer back at its standard place in the BIOS data area when its
// pointers are out of range (start-up).
void repair_keyboard_buffer();

// Puts `key_word` at the buffer's tail as if typed. 0 when the buffer is
// full and the key was dropped, else non-zero (new tail minus head).
uint16_t stuff_key(uint16_t key_word);

}  // namespace kernel
