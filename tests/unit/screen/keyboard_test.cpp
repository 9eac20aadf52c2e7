// Keys, shift state and ticks through the simulated BIOS; tones on the
// simulated speaker; the key table and string searches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/ports.h"
#include "platform/sim/machine.h"
#include "tests/unit/screen/screen_support.h"
#include "vellimar/screen/keyboard.h"
#include "vellimar/screen/lookup.h"
#include "vellimar/screen/sound.h"

namespace {

using namespace screen;
using platform::sim::pc;

class keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        screen_test::reset_screen();
        // The flag is a global that the keyboard code reads, so it is put back before each test
        // and again in TearDown, where it would otherwise carry over into tests outside this
        // fixture.
        enhanced_keyboard = false;
    }
    void TearDown() override { enhanced_keyboard = false; }

    // Chains a hook onto INT 16h that notes each function asked for.
    std::vector<uint8_t>& watch_keyboard_functions() {
        // The list is emptied on each call, and the reference returned goes on filling as keys are
        // polled and read. The hook keeps a pointer to the fixture, so it must not run once the
        // fixture is gone.
        functions_.clear();
        // The old vector has to be fetched before the new one is set, or the hook would call
        // itself.
        const platform::far_ptr bios = platform::get_vector(0x16);
        platform::set_vector(0x16, pc().install_code([this, bios](platform::biosregs& r) {
            // AH is noted before the call goes on, because the BIOS hands back the key in AX and
            // overwrites the function number.
            functions_.push_back(r.ah);
            pc().call_far(bios, r);
        }));
        return functions_;
    }

    // Puts a word straight into the keyboard buffer, including words such as 0 that the tests do
    // not get by typing. CX carries the scan code in CH and the character in CL.
    static void store_key(uint16_t key_word) {
        platform::biosregs r;
        platform::initregs(r);
        r.ah = 0x05;  // INT 16h AH=05h: store a key
        r.cx = key_word;
        platform::intcall(0x16, r, r);
    }

    std::vector<uint8_t> functions_;
};

TEST_F(keyboard, key_waiting_shows_the_key_and_get_key_takes_it) {
    EXPECT_EQ(key_waiting(), no_key);
    pc().type_char('a');
    EXPECT_EQ(key_waiting(), 0x1E61);
    EXPECT_EQ(key_waiting(), 0x1E61) << "looking does not take the key";
    EXPECT_EQ(get_key(), 0x1E61);
    EXPECT_EQ(key_waiting(), no_key);
}

// A caller that looks first and reads afterwards sees two different words for this key:
// key_waiting gives the substitute, get_key the 0 that was stored.
TEST_F(keyboard, a_key_word_of_0_is_reported_as_ffff_while_waiting) {
    store_key(0x0000);
    EXPECT_EQ(key_waiting(), zero_key);
    EXPECT_EQ(get_key(), 0x0000);
}

TEST_F(keyboard, shift_state_is_copied_at_each_poll) {
    platform::poke8(platform::bios_data::shift_flags, 0x05);    // Right Shift and Ctrl
    platform::poke8(platform::bios_data::shift_flags_2, 0x01);  // left Ctrl held
    // Called only for its side effect: the poll refreshes shift_state even when no key is waiting.
    key_waiting();
    // The low byte comes from shift_flags and the high byte from shift_flags_2, so 05 and 01 give
    // 0105.
    EXPECT_EQ(shift_state, 0x0105);
    platform::poke8(platform::bios_data::shift_flags, 0x08);
    platform::poke8(platform::bios_data::shift_flags_2, 0x02);
    // A key has to be waiting, as get_key takes one from the buffer before it returns.
    pc().type_char('x');
    get_key();
    // The mask leaves out bits 4 to 7 of the low byte, the lock and insert states, which this test
    // does not set.
    EXPECT_EQ(shift_state & 0xFF0F, 0x0208) << "get_key polls before it reads";
}

TEST_F(keyboard, the_enhanced_services_are_used_once_found) {
    struct service_case {
        bool enhanced;
        std::vector<uint8_t> functions;
        uint16_t f11_waiting;
    };
    // Each get_key asks for two functions, first the status and then the read: 01h and 00h on the
    // ordinary services, 11h and 10h on the enhanced ones.
    const service_case service_case_table[] = {
        {false, {0x01, 0x00}, no_key},
        {true, {0x11, 0x10}, 0x8500},
    };
    for (const service_case& c : service_case_table) {
        // SetUp runs by hand for each row, and before the flag is set, because it clears the flag.
        SetUp();
        enhanced_keyboard = c.enhanced;
        std::vector<uint8_t>& functions = watch_keyboard_functions();
        pc().type_char('q');
        EXPECT_EQ(get_key(), 0x1071);
        // Compared before F11 is tapped, since the key_waiting call below adds another function to
        // the list.
        EXPECT_EQ(functions, c.functions);
        pc().tap_key(0x57);  // F11, which only the enhanced services report
        EXPECT_EQ(key_waiting(), c.f11_waiting) << "enhanced: " << c.enhanced;
    }
}

TEST_F(keyboard, read_ticks_reads_the_whole_count_across_a_carry) {
    // The low word is about to overflow: one tick takes 0012FFFF to 00130000 and changes both
    // halves, so a mix of old and new halves would show up as a wrong count.
    platform::poke32(platform::bios_data::tick_count, 0x0012FFFF);
    EXPECT_EQ(read_ticks(), 0x0012FFFFu);
    pc().advance_ticks(1);
    EXPECT_EQ(read_ticks(), 0x00130000u);
    EXPECT_TRUE(platform::interrupts_enabled());
}

std::vector<uint16_t> delays_asked;
bool speaker_on_while_waiting = true;

// Stands in for the real wait: it returns at once, so the tests take no time, and notes how long
// the tone was to last.
uint16_t record_delay(uint16_t milliseconds) {
    delays_asked.push_back(milliseconds);
    // Bits 0 and 1 of port 61h, the timer gate and the speaker data, must both be set during the
    // wait. Once false the flag stays false, so one silent tone among several is enough to fail.
    speaker_on_while_waiting =
        speaker_on_while_waiting && (pc().port_value(platform::ports::system_control) & 0x03) == 0x03;
    return 0;
}

class sound : public ::testing::Test {
protected:
    void SetUp() override {
        screen_test::reset_screen();
        delays_asked.clear();
        speaker_on_while_waiting = true;
        set_tone_delay(record_delay);
        pc().set_port(platform::ports::system_control, 0x30);  // bits that are none of the speaker's
    }
    // Takes record_delay out again so that later tests do not add to the list.
    void TearDown() override { set_tone_delay(nullptr); }
};

TEST_F(sound, error_beep_plays_five_20_ms_tones_up_and_down) {
    error_beep();
    const uint32_t expected_hz[] = {1000, 1500, 2000, 1500, 1000};
    const auto& tones = pc().tones();
    ASSERT_EQ(tones.size(), 10u);
    // Each tone leaves two records, one for switching on and one for switching off, so tone i is
    // at 2 * i and its end at 2 * i + 1.
    for (int i = 0; i < 5; ++i) {
        // The divisor is whole, so the frequency is within a hertz or two.
        EXPECT_LE(std::abs(int(tones[2 * i].frequency_hz) - int(expected_hz[i])), 2) << "tone " << i;
        EXPECT_TRUE(tones[2 * i].on);
        EXPECT_FALSE(tones[2 * i + 1].on);
    }
    EXPECT_EQ(delays_asked, std::vector<uint16_t>(5, 20));
    EXPECT_TRUE(speaker_on_while_waiting);
    EXPECT_EQ(pc().port_value(platform::ports::system_control), 0x30) << "the other bits of port 61h stay";
    EXPECT_TRUE(platform::interrupts_enabled());
}

TEST_F(sound, frequencies_below_19_hz_use_the_lowest_the_timer_has) {
    struct low_case {
        uint16_t hz;
        uint32_t sounded_hz;
    };
    // The timer counts at 1193182 Hz with a 16-bit divisor of at most 65535, which gives 18.2 Hz
    // as the lowest tone. For 18 Hz the divisor would be 66287 and not fit; for 19 Hz it is about
    // 62799 and does.
    const low_case low_case_table[] = {{0, 18}, {10, 18}, {18, 18}, {19, 19}};
    for (const low_case& c : low_case_table) {
        // Each row starts afresh because the checks below count the records of one tone only.
        SetUp();
        tone(c.hz, 7);
        ASSERT_EQ(pc().tones().size(), 2u);
        EXPECT_EQ(pc().tones()[0].frequency_hz, c.sounded_hz) << c.hz << " Hz";
        EXPECT_EQ(delays_asked, std::vector<uint16_t>{7});
    }
}

TEST(find_key, gives_the_1_based_position_of_the_first_match) {
    const uint16_t keys[] = {0x1C0D, 0x4800, 0x48E0, 0x4800};
    struct find_case {
        uint16_t word;
        uint16_t count;
        uint16_t position;
    };
    // 0 means not found. 4800 stands at positions 2 and 4 and gives 2, and 48E0 at position 3 is
    // out of reach when the count is 2. With a count of 0 nothing matches.
    const find_case find_case_table[] = {
        {0x1C0D, 4, 1}, {0x4800, 4, 2}, {0x48E0, 4, 3}, {0x011B, 4, 0}, {0x48E0, 2, 0}, {0x1C0D, 0, 0},
    };
    for (const find_case& c : find_case_table)
        EXPECT_EQ(find_key(c.word, keys, c.count), c.position) << std::hex << c.word << " in " << c.count;
}

TEST(char_position, gives_the_1_based_position_before_the_terminator) {
    struct position_case {
        char character;
        const char* text;
        uint16_t position;
    };
    // A character that occurs twice gives its first place: 'D' in "DEMO.QXD" is 1 and 'o' in "foo"
    // is 2. An absent character and an empty text both give 0.
    const position_case position_case_table[] = {
        {'.', "DEMO.QXD", 5}, {'D', "DEMO.QXD", 1}, {'\\', "DEMO.QXD", 0}, {'a', "", 0}, {'o', "foo", 2},
    };
    for (const position_case& c : position_case_table)
        EXPECT_EQ(char_position(c.character, c.text), c.position) << c.character << " in " << c.text;
}

}  // namespace
