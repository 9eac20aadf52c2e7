// The calibrated busy wait used for tones.
#pragma once

#include <stdint.h>

namespace kernel {

// Loop passes per millisecond; 161 until calibrate_delay has run.
extern uint16_t loops_per_ms;

// Counts loop passes over one timer tick and sets loops_per_ms from them;
// only the first call measures. Hands delay_ms to the tone routine.
void calibrate_delay();

// loops_per_ms for `passes` passes in one tick (3680/67 ms), at least 1.
uint16_t loops_per_ms_for(uint32_t passes);

// Spins for `milliseconds`; keys typed meanwhile stay in the buffer.
// Returns the milliseconds left, always 0.
uint16_t delay_ms(uint16_t milliseconds);

}  // namespace kernel
