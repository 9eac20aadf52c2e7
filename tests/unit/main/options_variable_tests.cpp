// The VELLIMAR variable: finding it in the environment, its words, and the line naming a bad one.
#include "vellimar/main/options_variable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/pc.h"
#include "platform/sim/machine.h"

namespace {

using platform::sim::pc;

void write_environment(const std::string& strings) {
    const std::string block = strings + std::string("\0\1\0C:\\VELLIMAR.EXE\0", 19);
    for (size_t i = 0; i < block.size(); ++i)
        platform::poke8({uint16_t(i), platform::environment_segment()}, uint8_t(block[i]));
}

TEST(options_variable, words_set_the_options_and_the_first_bad_one_is_named_as_written) {
    using engine::speed;
    using kernel::options_fault;
    struct options_case {
        const char* value;
        options_fault fault;
        const char* line;  // the line printed for a fault
        bool speed_given;
        speed chosen;
        uint16_t settle;
        bool actual;
    };
    const options_case options_case_table[] = {
        {"", options_fault::none, nullptr, false, speed::same, 0, false},
        {"   ", options_fault::none, nullptr, false, speed::same, 0, false},
        {"ACTUAL", options_fault::none, nullptr, false, speed::same, 0, true},
        {"speed=maximum settle=12 actual", options_fault::none, nullptr, true, speed::maximum, 12, true},
        {" Speed=Four\tSETTLE=65535 ", options_fault::none, nullptr, true, speed::four_times, 65535, false},
        {"SPEED=TWO", options_fault::none, nullptr, true, speed::two_times, 0, false},
        {"SPEED=HALF", options_fault::none, nullptr, true, speed::half, 0, false},
        {"SPEED=SLOW SPEED=SAME", options_fault::none, nullptr, true, speed::same, 0, false},
        {"ACTUAL foo SETTLE=3", options_fault::unknown_word, "VELLIMAR: unknown word in the VELLIMAR variable: foo\r\n", false, speed::same, 0, false},
        {"ACTUALLY", options_fault::unknown_word, "VELLIMAR: unknown word in the VELLIMAR variable: ACTUALLY\r\n", false, speed::same, 0, false},
        {"SPEED", options_fault::unknown_word, "VELLIMAR: unknown word in the VELLIMAR variable: SPEED\r\n", false, speed::same, 0, false},
        {"SPEED=FAST", options_fault::bad_value, "VELLIMAR: bad value in the VELLIMAR variable: SPEED=FAST\r\n", false, speed::same, 0, false},
        {"SPEED=", options_fault::bad_value, "VELLIMAR: bad value in the VELLIMAR variable: SPEED=\r\n", false, speed::same, 0, false},
        {"SETTLE=0", options_fault::bad_value, "VELLIMAR: bad value in the VELLIMAR variable: SETTLE=0\r\n", false, speed::same, 0, false},
        {"settle=65536", options_fault::bad_value, "VELLIMAR: bad value in the VELLIMAR variable: settle=65536\r\n", false, speed::same, 0, false},
        {"SETTLE=5x", options_fault::bad_value, "VELLIMAR: bad value in the VELLIMAR variable: SETTLE=5x\r\n", false, speed::same, 0, false},
        {"SETTLE=", options_fault::bad_value, "VELLIMAR: bad value in the VELLIMAR variable: SETTLE=\r\n", false, speed::same, 0, false},
        {"SETTLE=-1", options_fault::bad_value, "VELLIMAR: bad value in the VELLIMAR variable: SETTLE=-1\r\n", false, speed::same, 0, false},
    };
    for (const options_case& c : options_case_table) {
        SCOPED_TRACE(c.value);
        char value[kernel::options_value_capacity];
        std::strcpy(value, c.value);
        kernel::playback_options options{false, speed::same, 0, false, false};
        const kernel::options_verdict verdict = kernel::parse_playback_options(value, options);
        EXPECT_EQ(verdict.fault, c.fault);
        if (c.fault != options_fault::none) {
            char line[kernel::options_value_capacity + 56];
            kernel::describe_options_fault(verdict, line, sizeof line);
            EXPECT_STREQ(line, c.line);
            continue;
        }
        EXPECT_EQ(options.speed_given, c.speed_given);
        EXPECT_EQ(options.speed, c.chosen);
        EXPECT_EQ(options.settle_ticks, c.settle);
        EXPECT_EQ(options.keep_actual_screens, c.actual);
    }
}

TEST(options_variable, record_asks_for_a_recording_beside_the_other_words) {
    const struct {
        const char* value;
        bool record;
    } record_case_table[] = {{"RECORD", true}, {"  record ACTUAL", true}, {"ACTUAL", false}, {"", false}};
    for (const auto& c : record_case_table) {
        SCOPED_TRACE(c.value);
        char value[kernel::options_value_capacity];
        std::strcpy(value, c.value);
        kernel::playback_options options{};
        EXPECT_EQ(kernel::parse_playback_options(value, options).fault, kernel::options_fault::none);
        EXPECT_EQ(options.record, c.record);
    }
}

TEST(options_variable, the_longest_word_is_named_whole) {
    std::string word(kernel::options_value_capacity - 1, 'X');
    char value[kernel::options_value_capacity];
    std::strcpy(value, word.c_str());
    kernel::playback_options options{};
    const kernel::options_verdict verdict = kernel::parse_playback_options(value, options);
    char line[kernel::options_value_capacity + 56];
    kernel::describe_options_fault(verdict, line, sizeof line);
    EXPECT_EQ(std::string(line), "VELLIMAR: unknown word in the VELLIMAR variable: " + word + "\r\n");
}

TEST(options_variable, only_the_variable_of_that_exact_name_is_read) {
    struct environment_case {
        std::string strings;
        bool found;
        const char* value;
    };
    const environment_case environment_case_table[] = {
        {std::string("COMSPEC=C:\\COMMAND.COM\0VELLIMAR=ACTUAL SETTLE=4\0PATH=C:\\", 56), true, "ACTUAL SETTLE=4"},
        {std::string("VELLIMAR=\0", 10), true, ""},
        {std::string("VELLIMARX=ACTUAL\0XVELLIMAR=ACTUAL\0VELLIMA=ACTUAL", 48), false, ""},
        {std::string("PATH=VELLIMAR=ACTUAL", 20), false, ""},
        {std::string("VELLIMAR=", 9) + std::string(200, 'A'), true, nullptr},
    };
    for (const environment_case& c : environment_case_table) {
        SCOPED_TRACE(c.strings.substr(0, 40));
        pc().reset();
        write_environment(c.strings);
        char value[kernel::options_value_capacity];
        EXPECT_EQ(kernel::read_environment_variable(kernel::options_variable_name, value), c.found);
        if (c.value)
            EXPECT_STREQ(value, c.value);
        else
            EXPECT_EQ(std::string(value), std::string(kernel::options_value_capacity - 1, 'A')) << "cut at the capacity";
    }
}

}  // namespace
