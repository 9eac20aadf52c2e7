// The timed event on the simulated PC, driven through the hooked timer.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/machine.h"
#include "vellimar/kernel/hooks.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/kernel/tasks.h"
#include "vellimar/kernel/timed_event.h"

namespace {

// A run of the timer task adds one entry here, so the tests can read both when the event fired and
// how often. Ticks count from start_tick, which SetUp takes last.
std::vector<std::pair<uint32_t, uint16_t>> firings;  // (tick, lateness)
uint32_t start_tick = 0;

// Body of the timer task; its argument is the number of ticks the event is overdue.
uint16_t note_firing(uint16_t lateness) {
    firings.push_back({platform::sim::pc().tick_count() - start_tick, lateness});
    return 0;
}

class TimedEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::sim::pc().reset();
        kernel::reset_hooks();
        kernel::reset_tasks();
        kernel::reset_timed_event();
        kernel::write_resident_header();
        kernel::keep_resident(kernel::task_stack_pool(), kernel::task_pool_bytes, kernel::resident_part::player);
        kernel::install_timer_task(note_firing, kernel::task_pool_bytes, 0x01);
        firings.clear();
        start_tick = platform::sim::pc().tick_count();
    }
};

TEST_F(TimedEventTest, FiresAfterItsDelay) {
    struct row {
        uint32_t delay;
        uint32_t tick;
        uint16_t lateness;
    };
    for (row r : {row{0, 1, 1}, row{1, 1, 0}, row{5, 5, 0}, row{70000, 70000, 0}}) {
        SetUp();
        kernel::write_active_mask(0);
        kernel::schedule_event(r.delay);
        platform::sim::pc().advance_ticks(r.tick + 10);
        ASSERT_EQ(firings.size(), 1u) << "delay " << r.delay;
        EXPECT_EQ(firings[0].first, r.tick) << "delay " << r.delay;
        EXPECT_EQ(firings[0].second, r.lateness) << "delay " << r.delay;
    }
}

TEST_F(TimedEventTest, ReschedulingDiscardsThePendingEvent) {
    kernel::write_active_mask(0);
    kernel::schedule_event(10);
    platform::sim::pc().advance_ticks(6);
    // Six ticks have gone by, so the new due tick is 6 + 10 = 16; the old one at 10 must pass in
    // silence.
    kernel::schedule_event(10);
    platform::sim::pc().advance_ticks(30);
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_EQ(firings[0].first, 16u);
}

TEST_F(TimedEventTest, RefusedWhileTransientThenFiresLateOnTheFirstFreeTick) {
    kernel::schedule_event(8);
    platform::sim::pc().advance_ticks(20);
    EXPECT_TRUE(firings.empty()) << "active_mask 7Fh refuses the timer task";
    kernel::write_active_mask(0);
    platform::sim::pc().advance_ticks(1);
    ASSERT_EQ(firings.size(), 1u);
    EXPECT_EQ(firings[0].first, 21u);
    // Lateness counts from the due tick, not from the moment the mask was cleared: 13 ticks.
    EXPECT_EQ(firings[0].second, 21 - 8);
}

}  // namespace
