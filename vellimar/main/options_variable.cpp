// Reading the VELLIMAR variable from the environment and turning its words into playback settings.
#include "vellimar/main/options_variable.h"

#include "files/dos_files.h"
#include "platform/pc.h"
#include "text/format.h"
#include "text/strings.h"
#include "vellimar/engine/serial_log.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/main/command_line.h"

namespace startup {

namespace {

constexpr uint16_t standard_output = 1;

struct speed_word {
    const char* word;
    engine::speed speed;
};
// The words are in capitals because parse_playback_options upper-cases its copy of each word
// before the comparison, which itself is exact.
constexpr speed_word speed_word_table[] = {
    {"MAXIMUM", engine::speed::maximum}, {"FOUR", engine::speed::four_times}, {"TWO", engine::speed::two_times},
    {"SAME", engine::speed::same},       {"HALF", engine::speed::half},       {"SLOW", engine::speed::slow},
};

// The words that are no more than a switch.
struct flag_word {
    const char* word;
    bool playback_options::*flag;
};
constexpr flag_word flag_word_table[] = {
    {"ACTUAL", &playback_options::keep_actual_screens},
    {"RECORD", &playback_options::record},
    {"LOW", &playback_options::keep_low},
    {"OWNSIZE", &playback_options::own_size},
    {"SERIAL", &playback_options::serial_log},
};

char option_value[options_value_capacity];
char fault_line[options_value_capacity + 56];

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c; }

// `word`, in any letter case, is `key` (upper case) followed by "=": the
// value after it, or null.
const char* value_after(const char* word, const char* key) {
    while (*key)
        if (upper(*word++) != *key++) return nullptr;
    return *word == '=' ? word + 1 : nullptr;
}

// `a` in any letter case is `b`, which is upper case.
bool same_text(const char* a, const char* b) {
    while (*a && upper(*a) == *b) ++a, ++b;
    return *a == *b;
}

bool parse_speed(const char* value, engine::speed& speed) {
    for (const speed_word& entry : speed_word_table)
        if (same_text(value, entry.word)) {
            speed = entry.speed;
            return true;
        }
    return false;
}

bool parse_ticks(const char* value, uint16_t& ticks) {
    const char* end;
    // The whole value must be a number: "18X" leaves `end` at the X and is refused. Zero is
    // refused as well, because 0 in settle_ticks already stands for no retries.
    return *value && text::parse_unsigned(value, ticks, end) && *end == 0 && ticks > 0;
}

// One word, NUL-terminated, in any letter case.
options_fault parse_word(const char* word, playback_options& options) {
    for (const flag_word& entry : flag_word_table)
        if (same_text(word, entry.word)) {
            options.*entry.flag = true;
            return options_fault::none;
        }
    if (const char* value = value_after(word, "SPEED")) {
        options.speed_given = true;
        return parse_speed(value, options.speed) ? options_fault::none : options_fault::bad_value;
    }
    if (const char* value = value_after(word, "SETTLE"))
        return parse_ticks(value, options.settle_ticks) ? options_fault::none : options_fault::bad_value;
    return options_fault::unknown_word;
}

}  // namespace

variable_read read_environment_variable(const char* name, char (&value)[options_value_capacity]) {
    value[0] = 0;
    const platform::far_ptr environment{0, platform::environment_segment()};
    auto at = [&](uint16_t offset) { return char(platform::peek8(environment.advanced(offset))); };
    // NAME=value strings, the last followed by an empty one.
    for (uint16_t start = 0; start < environment_scan_limit && at(start) != 0;) {
        uint16_t offset = start;
        const char* wanted = name;
        while (*wanted && at(offset) == *wanted) ++offset, ++wanted;
        const bool found = *wanted == 0 && at(offset) == '=';
        if (found) {
            ++offset;
            uint16_t length = 0;
            while (offset < environment_scan_limit && at(offset) != 0) {
                if (length + 1 == options_value_capacity) {
                    value[0] = 0;
                    return variable_read::too_long;
                }
                value[length++] = at(offset++);
            }
            value[length] = 0;
            return variable_read::found;
        }
        while (offset < environment_scan_limit && at(offset) != 0) ++offset;
        start = uint16_t(offset + 1);
    }
    return variable_read::absent;
}

options_verdict parse_playback_options(char* value, playback_options& options) {
    for (char* at = value; *at;) {
        if (*at == ' ' || *at == '\t') {
            ++at;
            continue;
        }
        char* const word = at;
        while (*at && *at != ' ' && *at != '\t') ++at;
        const bool last = *at == 0;
        *at = 0;
        const options_fault fault = parse_word(word, options);
        if (fault != options_fault::none) return {fault, word};
        if (!last) ++at;
    }
    return {options_fault::none, nullptr};
}

void describe_options_fault(const options_verdict& verdict, char* line, uint16_t capacity) {
    if (verdict.fault == options_fault::too_long) {
        text::format_text(line, capacity, "VELLIMAR: the VELLIMAR variable is longer than %d characters\r\n",
                          int16_t(options_value_capacity - 1));
        return;
    }
    text::format_text(line, capacity,
                      verdict.fault == options_fault::bad_value
                          ? "VELLIMAR: bad value in the VELLIMAR variable: %s\r\n"
                          : "VELLIMAR: unknown word in the VELLIMAR variable: %s\r\n",
                      verdict.word);
}

bool apply_options_variable(bool from_command_line, bool& record) {
    playback_options options{false, engine::playback_speed, 0, false, false, false, false, false};
    record = false;
    const variable_read read = read_environment_variable(options_variable_name, option_value);
    if (read == variable_read::absent) return true;
    const options_verdict verdict = read == variable_read::too_long ? options_verdict{options_fault::too_long, nullptr}
                                                                    : parse_playback_options(option_value, options);
    if (verdict.fault != options_fault::none) {
        describe_options_fault(verdict, fault_line, sizeof fault_line);
        // Standard output, so that a run can redirect it into a file. The
        // words concern a run without the menus: only such a run ends for
        // one that means nothing, so that a typo never passes for a plain
        // run.
        files::write_file(standard_output, fault_line, text::string_length(fault_line));
        return !from_command_line;
    }
    // The menus choose their own speed.
    if (from_command_line && options.speed_given) engine::playback_speed = options.speed;
    engine::settle_ticks = options.settle_ticks;
    engine::keep_actual_screens = options.keep_actual_screens;
    engine::serial_log = options.serial_log;
    record = options.record;
    kernel::choose_residency(options.keep_low, options.own_size);
    return true;
}

}  // namespace startup
