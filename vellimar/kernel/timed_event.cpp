// The timed event: one decrement per tick, 32-bit work only when the
// countdown runs out.
#include "vellimar/kernel/timed_event.h"

#include "platform/pc.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/kernel/tasks.h"

namespace kernel {

namespace {

uint16_t countdown_reload = 0;
// Lags behind real time: ticks are added only when a countdown runs out or a wait begins.
uint32_t elapsed_ticks = 0;
uint32_t event_target = 0;
uint8_t event_armed = 0;

// Both are set together because their difference is later booked as elapsed time.
void load_countdown(uint16_t ticks) {
    write_tick_countdown(ticks);
    countdown_reload = ticks;
}

}  // namespace

void schedule_event(uint32_t delay) {
    platform::interrupt_guard guard;
    elapsed_ticks = 0;
    event_target = delay;
    // Longer delays run in legs: 70000 ticks load 65535 first, then the remaining 4465.
    uint16_t c = (delay >> 16) != 0 ? 0xFFFF : uint16_t(delay);
    load_countdown(c == 0 ? 1 : c);
    event_armed = 1;
}

void run_tick_countdown() {
    uint16_t countdown = uint16_t(read_tick_countdown() - 1);
    write_tick_countdown(countdown);
    if (countdown != 0) return;

    elapsed_ticks += countdown_reload;
    countdown_reload = 0;
    uint8_t mask = read_active_mask();
    if ((mask & timer_refusal) != 0) {
        load_countdown(1);
        if ((mask & waiting_for_dos_bit) != 0) check_waiting_task_on_tick();
        return;
    }
    if (!event_armed) {
        load_countdown(0xFFFF);
        return;
    }
    if (!stack_available(task_kind::timer)) {
        load_countdown(1);
        return;
    }
    if (elapsed_ticks < event_target) {
        uint32_t difference = event_target - elapsed_ticks;
        load_countdown(difference >= 0xFFFF ? 0xFFFF : uint16_t(difference));
        return;
    }
    event_armed = 0;
    event_target = elapsed_ticks - event_target;
    // The lateness, short of the one value that means a DOS turn.
    activate_task(task_kind::timer,
                  event_target < dos_turn_argument ? uint16_t(event_target) : uint16_t(dos_turn_argument - 1));
}

uint16_t hold_countdown_for_wait() {
    uint16_t saved = read_tick_countdown();
    // Books the part of the leg already run: reload 100 with 40 left adds 60.
    elapsed_ticks += uint16_t(countdown_reload - saved);
    load_countdown(1);
    return saved;
}

void release_countdown_after_wait(uint16_t saved, uint16_t ticks_waited) {
    // Ticks of the wait were booked one by one, so only the rest is loaded: 40 saved, 5 waited,
    // leaves 35.
    load_countdown(saved > ticks_waited ? uint16_t(saved - ticks_waited) : 1);
}

event_state read_event_state() { return {countdown_reload, elapsed_ticks, event_target, event_armed}; }

void reset_timed_event() {
    countdown_reload = 0;
    elapsed_ticks = 0;
    event_target = 0;
    event_armed = 0;
}

}  // namespace kernel
