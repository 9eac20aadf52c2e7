// The calibrated delay on the simulated PC, whose timer moves only when a
// test advances it.
#include "vellimar/kernel/time_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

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
        {0, 1},   // at least one
        {54, 1},  // 54 * 67 / 3680 rounds down to 0
        {3680, 67},
        {8800, 160},  // about the uncalibrated 161
        {49000, 892},
        {0x0E5FFFFF / 67, 65535},
        {0x0E5FFFFF / 67 + 1, 65535},  // the product's high word is held at 0E5Fh
        {0xFFFFFFFF, 65535},
    };
    for (const auto& c : passes_table) EXPECT_EQ(loops_per_ms_for(c.passes), c.loops) << c.passes;
}

// Only a process's first calibration measures, so this one runs in a
// process of its own: the "threadsafe" style starts the test binary afresh.
TEST(time_services, the_first_calibration_without_a_moving_timer_takes_the_untimed_loops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            pc().reset();
            const uint16_t before = loops_per_ms;
            calibrate_delay();
            std::fprintf(stderr, "loops %u then %u\n", unsigned(before), unsigned(loops_per_ms));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "loops 161 then 896\n");
}

TEST(time_services, a_later_calibration_measures_nothing_and_the_tones_wait_through_the_delay) {
    pc().reset();
    calibrate_delay();  // the first of this process, or a later one
    loops_per_ms = 3;
    pc().advance_ticks(1);
    calibrate_delay();
    EXPECT_EQ(loops_per_ms, 3);

    // The tones now wait through delay_ms, so their length follows
    // loops_per_ms; host time is the only witness of a busy wait here.
    auto time_tone = [] {
        auto start = std::chrono::steady_clock::now();
        screen::tone(1000, 20);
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
    delay_ms(20);
    delay_ms(0);
    EXPECT_EQ(pc().tick_count(), ticks);
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x01;
    platform::intcall(0x16, r, r);
    EXPECT_FALSE(r.zero());
    EXPECT_EQ(r.ax, 0x1E61);
}

}  // namespace
