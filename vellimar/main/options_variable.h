// The VELLIMAR environment variable: options for a headless run that leave the one-word command line as it is.
#pragma once

#include <stdint.h>

#include "vellimar/engine/settings.h"

namespace startup {

constexpr char options_variable_name[] = "VELLIMAR";
// The longest value read, with its NUL. DOS allows environment strings far
// longer than a command tail; a longer value is refused whole, never cut.
constexpr uint16_t options_value_capacity = 1024;

struct playback_options {
    bool speed_given;
    engine::speed speed;
    uint16_t settle_ticks;  // 0: comparisons are not retried
    bool keep_actual_screens;
    bool record;      // RECORD: the one word names a script to record into
    bool keep_low;    // LOW: never in an upper memory block
    bool own_size;    // OWNSIZE: only the layout's own size in conventional memory
    bool serial_log;  // SERIAL: the log also goes to COM1
};

enum class options_fault : uint8_t { none, unknown_word, bad_value, too_long };

struct options_verdict {
    options_fault fault;
    const char* word;  // the offending word, NUL-terminated in the value (none when too long)
};

enum class variable_read : uint8_t { absent, found, too_long };

// Copies the value of `name` from the program's environment block into
// `value`; empty when the variable is not there or too long to hold.
variable_read read_environment_variable(const char* name, char (&value)[options_value_capacity]);

// Reads blank-separated words in any letter case into `options`, which
// keeps what it held for a word not given. Stops at the first bad word,
// whose end becomes a NUL.
options_verdict parse_playback_options(char* value, playback_options& options);

// The one line naming a bad word, as printed; `line` holds at least
// options_value_capacity + 56 bytes.
void describe_options_fault(const options_verdict& verdict, char* line, uint16_t capacity);

// Reads the variable and applies it to the engine's settings before the
// environment is freed; the speed only for a playback of the command
// line's word. A bad word, or a value too long, is named in one line on
// standard output; for the command line's word the result is then false
// (the start ends), the menus start anyway with the variable ignored.
// `record` tells whether it asks for a recording into the command line's
// word.
bool apply_options_variable(bool from_command_line, bool& record);

}  // namespace startup
