// Tones on the PC speaker and the error beep.
#pragma once

#include <stdint.h>

namespace screen {

// The kernel's calibrated busy wait (delay_ms). The kernel hands it over at
// start-up rather than being linked from here, because the kernel itself is
// built on this layer.
using delay_routine = uint16_t (*)(uint16_t milliseconds);
void set_tone_delay(delay_routine wait);

// Sounds `frequency_hz` for `duration_ms`; below 19 Hz the timer's lowest
// frequency (divisor 65536) is used.
void tone(uint16_t frequency_hz, uint16_t duration_ms);
// Five 20 ms tones rising and falling: the answer to any key not handled.
void error_beep();

}  // namespace screen
