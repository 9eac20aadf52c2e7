// The calibrated delay on the simulated PC, whose timer moves only when a
// test advances it.
#include "vellimar/kernel/time_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "vellimar/kernel/keyboard_services.h"
#include "vellimar/screen/sound.h"

using namespace kernel;
using platform::sim::pc;

namespace {

TEST(time_services, loops_per_ms_from_the_passes_of_one_tick) {
    struct passes_case {
        uint32_t passes;
        uint16_t loops;
    };
    const passes_case passes_table[] = {
        {0, 1},                 // at least one
        {54, 1},                // 54 * 67 / 3680 rounds down to 0
        {3680, 67},
        {8800, 160},            // about the uncalibrated 161
        {49000, 892},
        {0x0E5FFFFF / 67, 65535},
        {0x0E5FFFFF / 67 + 1, 65535},  // the product's high word is held at 0E5Fh
        {0xFFFFFFFF, 65535},
    };
    for (const auto& c : passes_table) EXPECT_EQ(loops_per_ms_for(c.passes), c.loops) << c.passes;
}

// One test, because only the first calibration of a process measures.
TEST(time_services, calibration_without_a_moving_timer_runs_once_and_hands_over_the_delay) {
    pc().reset();
    EXPECT_EQ(loops_per_ms, 161);
    calibrate_delay();
    EXPECT_EQ(loops_per_ms, 896);

    loops_per_ms = 3;
    pc().advance_ticks(1);
    calibrate_delay();
    EXPECT_EQ(loops_per_ms, 3) << "a second call measures nothing";

    // The tones now wait through delay_ms, so their length follows
    // loops_per_ms; host time is the only witness of a busy wait here.
    auto time_tone = [] {
        auto start = std::chrono::steady_clock::now();
        frontend::tone(1000, 20);
        return std::chrono::steady_clock::now() - start;
    };
    // The shortest of several runs, so that a preemption of the test process
    // cannot make the short tone look long.
    loops_per_ms = 1;
    auto short_tone = time_tone();
    for (int run = 0; run < 4; ++run) short_tone = std::min(short_tone, time_tone());
    loops_per_ms = 20000;
    auto long_tone = time_tone();
    EXPECT_GT(long_tone, 10 * short_tone);
    EXPECT_GT(long_tone, std::chrono::milliseconds(1));
}

TEST(time_services, delay_leaves_typed_keys_in_the_buffer) {
    pc().reset();
    ASSERT_NE(stuff_key(0x1E61), 0);
    uint32_t ticks = pc().tick_count();
    EXPECT_EQ(delay_ms(20), 0);
    EXPECT_EQ(delay_ms(0), 0);
    EXPECT_EQ(pc().tick_count(), ticks);
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x01;
    platform::intcall(0x16, r, r);
    EXPECT_FALSE(r.zero());
    EXPECT_EQ(r.ax, 0x1E61);
}

}  // namespace
