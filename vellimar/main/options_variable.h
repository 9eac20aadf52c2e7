// The VELLIMAR environment variable: options for a headless run that leave the one-word command line as it is.
#pragma once

#include <stdint.h>

#include "vellimar/engine/settings.h"

namespace kernel {

constexpr char options_variable_name[] = "VELLIMAR";
// The longest value kept; a longer one is cut there, as a command tail is.
constexpr uint16_t options_value_capacity = 128;

struct playback_options {
    bool speed_given;
    engine::speed speed;
    uint16_t settle_ticks;  // 0: comparisons are not retried
    bool keep_actual_screens;
    bool record;  // RECORD: the one word names a script to record into
};

enum class options_fault : uint8_t { none, unknown_word, bad_value };

struct options_verdict {
    options_fault fault;
    const char* word;  // the offending word, NUL-terminated in the value
};

// Copies the value of `name` from the program's environment block into
// `value`; false (value empty) when the variable is not there.
bool read_environment_variable(const char* name, char (&value)[options_value_capacity]);

// Reads blank-separated words in any letter case into `options`, which
// keeps what it held for a word not given. Stops at the first bad word,
// whose end becomes a NUL.
options_verdict parse_playback_options(char* value, playback_options& options);

// The one line naming a bad word, as printed; `line` holds at least
// options_value_capacity + 56 bytes.
void describe_options_fault(const options_verdict& verdict, char* line, uint16_t capacity);

// Reads the variable and applies it to the engine's settings before the
// environment is freed; the speed only for a playback of the command
// line's word. False when it holds a bad word: the line naming it
// has been written to standard output. `record` tells whether it asks for
// a recording into the command line's word.
bool apply_options_variable(bool from_command_line, bool& record);

}  // namespace kernel
