// The one timed event that paces playback, counted down in timer ticks.
#pragma once

#include <stdint.h>

namespace kernel {

// Arms the event `delay` ticks from now; replaces a pending one.
void schedule_event(uint32_t delay);

// The timer hook's work after the BIOS handler, once per tick.
void run_tick_countdown();

// While a task waits for DOS the countdown is held at 1; these keep the
// elapsed count true across the wait.
uint16_t hold_countdown_for_wait();
void release_countdown_after_wait(uint16_t saved, uint16_t ticks_waited);

struct event_state {
    uint16_t countdown_reload;
    uint32_t elapsed_ticks;
    uint32_t event_target;
    uint8_t event_armed;
};
event_state read_event_state();
void reset_timed_event();

}  // namespace kernel
