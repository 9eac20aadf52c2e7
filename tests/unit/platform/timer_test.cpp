// The timer: ticks through the 08h vector, the BIOS count with its midnight
// rollover, INT 1Ch and a hook that chains to the BIOS.
#include <gtest/gtest.h>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"

using namespace platform;
using platform::sim::pc;

namespace {

class timer : public ::testing::Test {
protected:
    // The reset sets the tick count to zero and puts the BIOS handler back on 08h, which the exact
    // counts below depend on.
    void SetUp() override { pc().reset(); }
};

TEST_F(timer, hooked_08h_runs_every_tick_and_chains_to_the_bios) {
    far_ptr bios = get_vector(0x08);
    int hook_calls = 0, user_calls = 0;
    set_vector(0x08, pc().install_code([&](biosregs& r) {
        ++hook_calls;
        EXPECT_FALSE(interrupts_enabled());
        pc().call_far(bios, r);
    }));
    set_vector(0x1C, pc().install_code([&](biosregs&) { ++user_calls; }));
    pc().advance_ticks(5);
    EXPECT_EQ(hook_calls, 5);
    EXPECT_EQ(user_calls, 5);
    EXPECT_EQ(pc().tick_count(), 5u);
    EXPECT_EQ(peek32(bios_data::at(0x6C)), 5u);
    EXPECT_EQ(pc().port_value(0x20), 0x20) << "the BIOS acknowledged the IRQ";
}

TEST_F(timer, a_hook_that_does_not_chain_stops_the_count) {
    int hook_calls = 0;
    set_vector(0x08, pc().install_code([&](biosregs&) { ++hook_calls; }));
    pc().advance_ticks(3);
    EXPECT_EQ(hook_calls, 3);
    // The count stays at zero although the hook ran three times, so it is the BIOS handler that
    // counts and not the machine.
    EXPECT_EQ(pc().tick_count(), 0u);
}

TEST_F(timer, count_rolls_over_at_midnight) {
    poke32(bios_data::at(0x6C), 0x1800AE);
    pc().advance_ticks(1);
    EXPECT_EQ(pc().tick_count(), 0x1800AFu);
    EXPECT_EQ(peek8(bios_data::at(0x70)), 0);
    pc().advance_ticks(2);
    EXPECT_EQ(pc().tick_count(), 1u);
    EXPECT_EQ(peek8(bios_data::at(0x70)), 1);
}

TEST_F(timer, one_tick_waits_while_interrupts_are_disabled) {
    {
        interrupt_guard guard;
        // The pending tick is delivered when the guard's scope ends, so the final count has to be
        // read outside it.
        pc().advance_ticks(3);
        EXPECT_EQ(pc().tick_count(), 0u);
    }
    // The controller latches one request; the others were lost.
    EXPECT_EQ(pc().tick_count(), 1u);
}

}  // namespace
