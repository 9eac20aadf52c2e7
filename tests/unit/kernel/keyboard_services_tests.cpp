// The keyboard buffer services on the simulated PC's BIOS.
#include "vellimar/kernel/keyboard_services.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "vellimar/screen/keyboard.h"

using namespace kernel;
using platform::biosregs;
using platform::far_ptr;
using platform::sim::pc;

namespace {

constexpr far_ptr bda_head = platform::bios_data::keyboard_head;
constexpr far_ptr bda_tail = platform::bios_data::keyboard_tail;
constexpr far_ptr bda_start = platform::bios_data::keyboard_buffer_start;
constexpr far_ptr bda_end = platform::bios_data::keyboard_buffer_limit;

class keyboard_services : public ::testing::Test {
protected:
    void SetUp() override {
        pc().reset();
        screen::enhanced_keyboard = false;
    }

    // Every key word the BIOS hands out, through INT 16h 00h.
    std::vector<uint16_t> read_all_keys() {
        std::vector<uint16_t> keys;
        for (;;) {
            biosregs r;
            platform::initregs(r);
            // AH=01h looks without removing and sets ZF when nothing waits. AH=00h would wait on
            // an empty buffer, so it is called after a successful look.
            r.ah = 0x01;
            platform::intcall(0x16, r, r);
            if (r.zero()) return keys;
            platform::initregs(r);
            r.ah = 0x00;
            platform::intcall(0x16, r, r);
            keys.push_back(r.ax);
        }
    }
};

TEST_F(keyboard_services, stuffed_keys_are_read_in_order_across_the_buffer_end) {
    // Start near the end so the tail wraps.
    platform::poke16(bda_head, 0x3A);
    platform::poke16(bda_tail, 0x3A);
    const std::vector<uint16_t> keys = {0x1E61, 0x3062, 0x2E63, 0x1C0D, 0x4800};
    for (uint16_t key : keys) EXPECT_NE(stuff_key(key), 0);
    // The keys go to 3Ah and 3Ch, then to 1Eh, 20h and 22h, which leaves the tail at 24h.
    EXPECT_EQ(platform::peek16(bda_tail), 0x24);
    EXPECT_EQ(read_all_keys(), keys);
    EXPECT_TRUE(platform::interrupts_enabled());
}

TEST_F(keyboard_services, a_buffer_holding_fifteen_keys_drops_the_next) {
    for (uint16_t i = 0; i < 15; ++i) ASSERT_NE(stuff_key(uint16_t(0x1E61 + i)), 0) << i;
    EXPECT_EQ(stuff_key(0x3062), 0);
    std::vector<uint16_t> keys = read_all_keys();
    ASSERT_EQ(keys.size(), 15u);
    EXPECT_EQ(keys.back(), 0x1E61 + 14);
}

// Zero is kept for a refused key, where the new tail would equal the head. After a wrap the
// difference is cut to 16 bits, here 1Eh - 3Ch = FFE2h, so the answer can be tested for zero but
// is no count of keys.
TEST_F(keyboard_services, stuff_key_answers_new_tail_minus_head) {
    EXPECT_EQ(stuff_key(0x1E61), 2);
    EXPECT_EQ(stuff_key(0x1E61), 4);
    platform::poke16(bda_head, 0x3C);
    platform::poke16(bda_tail, 0x3C);
    EXPECT_EQ(stuff_key(0x1E61), uint16_t(0x1E - 0x3C));
}

TEST_F(keyboard_services, repair_puts_a_stray_buffer_back_in_place) {
    struct repair_case {
        uint16_t start, end, head, tail;
        bool repaired;
    };
    const repair_case repair_table[] = {
        {0x1E, 0x3E, 0x20, 0x24, false}, {0x1E, 0x3E, 0x3C, 0x3C, false},
        {0x1E, 0x3E, 0x20, 0x3E, true},  // the tail at the end
        {0x1E, 0x3E, 0x20, 0x1C, true},  // below the start
        {0x00, 0x00, 0x1E, 0x1E, true},  // a BIOS that never set the pointers
    };
    for (const auto& c : repair_table) {
        platform::poke16(bda_start, c.start);
        platform::poke16(bda_end, c.end);
        platform::poke16(bda_head, c.head);
        platform::poke16(bda_tail, c.tail);
        repair_keyboard_buffer();
        uint16_t expected[4] = {0x1E, 0x3E, 0x1E, 0x1E};
        if (!c.repaired) expected[0] = c.start, expected[1] = c.end, expected[2] = c.head, expected[3] = c.tail;
        EXPECT_EQ(platform::peek16(bda_start), expected[0]) << c.tail;
        EXPECT_EQ(platform::peek16(bda_end), expected[1]) << c.tail;
        EXPECT_EQ(platform::peek16(bda_head), expected[2]) << c.tail;
        EXPECT_EQ(platform::peek16(bda_tail), expected[3]) << c.tail;
    }
    EXPECT_TRUE(platform::interrupts_enabled());
}

TEST_F(keyboard_services, enhanced_keyboard_found_behind_typed_keys) {
    stuff_key(0x1E61);
    stuff_key(0x3062);
    EXPECT_NE(detect_enhanced_keyboard(), 0);
    EXPECT_TRUE(screen::enhanced_keyboard);
    EXPECT_TRUE(read_all_keys().empty()) << "the keys typed before and the test key are consumed";
}

TEST_F(keyboard_services, no_enhanced_keyboard_without_function_05h) {
    far_ptr bios = pc().vector(0x16);
    pc().set_vector(0x16, pc().install_code([bios](biosregs& r) {
        if (r.ah != 0x05) pc().call_far(bios, r);
    }));
    stuff_key(0x1E61);
    screen::enhanced_keyboard = true;
    EXPECT_EQ(detect_enhanced_keyboard(), 0);
    EXPECT_FALSE(screen::enhanced_keyboard);
    EXPECT_TRUE(read_all_keys().empty());
}

TEST_F(keyboard_services, a_full_buffer_leaves_no_room_for_the_test_key) {
    for (uint16_t i = 0; i < 15; ++i) stuff_key(uint16_t(0x1E61 + i));
    EXPECT_EQ(detect_enhanced_keyboard(), 0);
    EXPECT_TRUE(read_all_keys().empty()) << "the waiting keys are read away";
}

}  // namespace
