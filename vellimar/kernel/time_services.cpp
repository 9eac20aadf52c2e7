// The calibrated busy wait used for tones.
#include "vellimar/kernel/time_services.h"

#include "platform/bios_data_area.h"
#include "platform/image.h"
#include "platform/pc.h"
#include "vellimar/screen/sound.h"

namespace kernel {

uint16_t loops_per_ms = 161;

namespace {

// A tick is 3680/67 ms (65536 / 1193180 s).
constexpr uint32_t tick_ms_numerator = 3680;
constexpr uint32_t tick_ms_denominator = 67;
// Keeps the quotient within 16 bits.
constexpr uint32_t product_limit = 0x0E5FFFFF;
// A timer that does not tick within this many passes is given up on.
constexpr uint32_t tick_wait_limit = 20ul * 65536;
constexpr uint32_t no_tick = 0xFFFFFFFF;
constexpr uint16_t untimed_loops_per_ms = 896;

bool calibrated = false;

// One loop pass. Calibration and delay both run exactly this, so that the
// passes counted over a tick are the passes spent per millisecond. The low
// word of the tick count is one read, which the timer interrupt cannot split.
[[gnu::noinline]] bool tick_moved(uint16_t since) { return platform::peek16(platform::bios_data::tick_count) != since; }

// Passes until the tick word leaves `since`, or no_tick.
STARTUP_ONLY uint32_t count_passes(uint16_t since) {
    uint32_t passes = 0;
    while (!tick_moved(since))
        if (++passes == tick_wait_limit) return no_tick;
    return passes;
}

}  // namespace

STARTUP_ONLY uint16_t loops_per_ms_for(uint32_t passes) {
    uint32_t product = passes > product_limit / tick_ms_denominator ? product_limit : passes * tick_ms_denominator;
    uint32_t loops = product / tick_ms_numerator;
    return loops == 0 ? 1 : uint16_t(loops);
}

STARTUP_ONLY void calibrate_delay() {
    if (calibrated) return;
    calibrated = true;
    screen::set_tone_delay(delay_ms);
    // Start on a tick edge, then count one whole tick.
    if (count_passes(platform::peek16(platform::bios_data::tick_count)) == no_tick) {
        loops_per_ms = untimed_loops_per_ms;
        return;
    }
    uint32_t passes = count_passes(platform::peek16(platform::bios_data::tick_count));
    loops_per_ms = passes == no_tick ? untimed_loops_per_ms : loops_per_ms_for(passes);
}

uint16_t delay_ms(uint16_t milliseconds) {
    uint16_t since = platform::peek16(platform::bios_data::tick_count);
    for (; milliseconds != 0; --milliseconds)
        for (uint16_t pass = loops_per_ms; pass != 0; --pass) tick_moved(since);
    return milliseconds;
}

}  // namespace kernel
