// The VELLIMAR variable: finding it in the environment, its words, and the line naming a bad one.
#include "vellimar/main/options_variable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/pc.h"
#include "platform/sim/machine.h"

namespace {

using platform::sim::pc;

// Checks how the VELLIMAR environment variable becomes playback options. The value is copied from
// the environment into a buffer, parsed into options and a verdict, and a faulty verdict is turned
// into the line that names the bad word. The first two tests hand their text straight to the
// parser; the last one writes an environment into the simulated memory and checks only the lookup.
// The value buffer stays in place until the fault has been described.
void write_environment(const std::string& strings) {
    // The length is given because the literal contains zeros, at which std::string would otherwise
    // stop: 3 bytes before the path, 15 for the path and 1 closing zero make 19.
    const std::string block = strings + std::string("\0\1\0C:\\VELLIMAR.EXE\0", 19);
    for (size_t i = 0; i < block.size(); ++i)
        platform::poke8({uint16_t(i), platform::environment_segment()}, uint8_t(block[i]));
}

TEST(options_variable, words_set_the_options_and_the_first_bad_one_is_named_as_written) {
    using engine::speed;
    using startup::options_fault;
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
        {"ACTUAL foo SETTLE=3", options_fault::unknown_word, "VELLIMAR: unknown word in the VELLIMAR variable: foo\r\n",
         false, speed::same, 0, false},
        {"ACTUALLY", options_fault::unknown_word, "VELLIMAR: unknown word in the VELLIMAR variable: ACTUALLY\r\n",
         false, speed::same, 0, false},
        {"SPEED", options_fault::unknown_word, "VELLIMAR: unknown word in the VELLIMAR variable: SPEED\r\n", false,
         speed::same, 0, false},
        {"SPEED=FAST", options_fault::bad_value, "VELLIMAR: bad value in the VELLIMAR variable: SPEED=FAST\r\n", false,
         speed::same, 0, false},
        {"SPEED=", options_fault::bad_value, "VELLIMAR: bad value in the VELLIMAR variable: SPEED=\r\n", false,
         speed::same, 0, false},
        {"SETTLE=0", options_fault::bad_value, "VELLIMAR: bad value in the VELLIMAR variable: SETTLE=0\r\n", false,
         speed::same, 0, false},
        {"SETTLE=100000", options_fault::bad_value, "VELLIMAR: bad value in the VELLIMAR variable: SETTLE=100000\r\n",
         false, speed::same, 0, false},
        {"settle=65536", options_fault::bad_value, "VELLIMAR: bad value in the VELLIMAR variable: settle=65536\r\n",
         false, speed::same, 0, false},
        {"SETTLE=5x", options_fault::bad_value, "VELLIMAR: bad value in the VELLIMAR variable: SETTLE=5x\r\n", false,
         speed::same, 0, false},
        {"SETTLE=", options_fault::bad_value, "VELLIMAR: bad value in the VELLIMAR variable: SETTLE=\r\n", false,
         speed::same, 0, false},
        {"SETTLE=-1", options_fault::bad_value, "VELLIMAR: bad value in the VELLIMAR variable: SETTLE=-1\r\n", false,
         speed::same, 0, false},
    };
    for (const options_case& c : options_case_table) {
        SCOPED_TRACE(c.value);
        char value[startup::options_value_capacity];
        std::strcpy(value, c.value);
        startup::playback_options options{false, speed::same, 0, false, false, false, false, false};
        const startup::options_verdict verdict = startup::parse_playback_options(value, options);
        EXPECT_EQ(verdict.fault, c.fault);
        if (c.fault != options_fault::none) {
            char line[startup::options_value_capacity + 56];
            startup::describe_options_fault(verdict, line, sizeof line);
            EXPECT_STREQ(line, c.line);
            continue;
        }
        EXPECT_EQ(options.speed_given, c.speed_given);
        EXPECT_EQ(options.speed, c.chosen);
        EXPECT_EQ(options.settle_ticks, c.settle);
        EXPECT_EQ(options.keep_actual_screens, c.actual);
    }
}

TEST(options_variable, record_low_ownsize_and_serial_are_flags_beside_the_other_words) {
    const struct {
        const char* value;
        bool record, keep_low, own_size, serial, actual;
    } flag_case_table[] = {
        {"RECORD", true, false, false, false, false},
        {"  record ACTUAL", true, false, false, false, true},
        {"ACTUAL", false, false, false, false, true},
        {"", false, false, false, false, false},
        {"low", false, true, false, false, false},
        {"OWNSIZE SPEED=TWO", false, false, true, false, false},
        {"RECORD LOW OwnSize", true, true, true, false, false},
        {"ACTUAL serial", false, false, false, true, true},
        {"SERIAL RECORD", true, false, false, true, false},
    };
    for (const auto& c : flag_case_table) {
        SCOPED_TRACE(c.value);
        char value[startup::options_value_capacity];
        std::strcpy(value, c.value);
        startup::playback_options options{};
        EXPECT_EQ(startup::parse_playback_options(value, options).fault, startup::options_fault::none);
        EXPECT_EQ(options.record, c.record);
        EXPECT_EQ(options.keep_low, c.keep_low);
        EXPECT_EQ(options.own_size, c.own_size);
        EXPECT_EQ(options.serial_log, c.serial);
        EXPECT_EQ(options.keep_actual_screens, c.actual);
    }
    for (const char* near_miss : {"LOWER", "OWN", "OWNSIZE=1", "SERIALS"}) {
        char value[startup::options_value_capacity];
        std::strcpy(value, near_miss);
        startup::playback_options options{};
        EXPECT_NE(startup::parse_playback_options(value, options).fault, startup::options_fault::none) << near_miss;
    }
}

TEST(options_variable, the_longest_word_is_named_whole) {
    std::string word(startup::options_value_capacity - 1, 'X');
    char value[startup::options_value_capacity];
    std::strcpy(value, word.c_str());
    startup::playback_options options{};
    const startup::options_verdict verdict = startup::parse_playback_options(value, options);
    char line[startup::options_value_capacity + 56];
    startup::describe_options_fault(verdict, line, sizeof line);
    EXPECT_EQ(std::string(line), "VELLIMAR: unknown word in the VELLIMAR variable: " + word + "\r\n");
}

TEST(options_variable, only_the_variable_of_that_exact_name_is_read_and_it_is_read_whole) {
    using startup::variable_read;
    // 140 words, the 19th beginning at character 127 (0-based 126).
    std::string many_words;
    for (int i = 0; i < 140; ++i) many_words += i == 18 ? "ACTUAL " : "SAME=X ";
    many_words.pop_back();
    const std::string longest(startup::options_value_capacity - 1, 'A');
    struct environment_case {
        std::string strings;
        variable_read read;
        std::string value;
    };
    const environment_case environment_case_table[] = {
        {std::string("COMSPEC=C:\\COMMAND.COM\0VELLIMAR=ACTUAL SETTLE=4\0PATH=C:\\", 56), variable_read::found,
         "ACTUAL SETTLE=4"},
        {std::string("VELLIMAR=\0", 10), variable_read::found, ""},
        {std::string("VELLIMARX=ACTUAL\0XVELLIMAR=ACTUAL\0VELLIMA=ACTUAL", 48), variable_read::absent, ""},
        {std::string("PATH=VELLIMAR=ACTUAL", 20), variable_read::absent, ""},
        {"VELLIMAR=" + many_words, variable_read::found, many_words},
        {"VELLIMAR=" + longest, variable_read::found, longest},
        {"VELLIMAR=" + longest + "A", variable_read::too_long, ""},
    };
    for (const environment_case& c : environment_case_table) {
        SCOPED_TRACE(c.strings.substr(0, 40));
        pc().reset();
        write_environment(c.strings);
        char value[startup::options_value_capacity];
        EXPECT_EQ(startup::read_environment_variable(startup::options_variable_name, value), c.read);
        EXPECT_EQ(std::string(value), c.value);
    }
}

TEST(options_variable, a_bad_variable_ends_a_command_line_playback_and_the_menus_start_anyway) {
    struct apply_case {
        std::string value;
        bool from_command_line;
        bool result;
        std::string line;  // on standard output
        uint16_t settle;
    };
    const std::string too_long(startup::options_value_capacity, 'A');
    const apply_case apply_case_table[] = {
        {"SETTLE=7 FOO", true, false, "VELLIMAR: unknown word in the VELLIMAR variable: FOO\r\n", 0},
        {"SETTLE=7 FOO", false, true, "VELLIMAR: unknown word in the VELLIMAR variable: FOO\r\n", 0},
        {"SETTLE=100000", false, true, "VELLIMAR: bad value in the VELLIMAR variable: SETTLE=100000\r\n", 0},
        {too_long, true, false, "VELLIMAR: the VELLIMAR variable is longer than 1023 characters\r\n", 0},
        {too_long, false, true, "VELLIMAR: the VELLIMAR variable is longer than 1023 characters\r\n", 0},
        {"SETTLE=7", false, true, "", 7},
        {"RECORD SETTLE=3", true, true, "", 3},
    };
    for (const apply_case& c : apply_case_table) {
        SCOPED_TRACE(c.value.substr(0, 20) + (c.from_command_line ? " (command line)" : " (menus)"));
        pc().reset();
        engine::settle_ticks = 0;
        write_environment("VELLIMAR=" + c.value + std::string(1, '\0'));
        bool record = false;
        EXPECT_EQ(startup::apply_options_variable(c.from_command_line, record), c.result);
        EXPECT_EQ(record, c.value.rfind("RECORD", 0) == 0);
        EXPECT_EQ(pc().console_output(), c.line);
        EXPECT_EQ(engine::settle_ticks, c.settle);
    }
    engine::settle_ticks = 0;
}

}  // namespace
