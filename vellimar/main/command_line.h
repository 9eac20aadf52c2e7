// The command line: its words, and the one word that plays a script or a batch list without the menus.
#pragma once

#include <stdint.h>

namespace startup {

constexpr uint16_t command_words_max = 20;
// DOS's own limit for a program's path, with its NUL.
constexpr uint16_t program_path_capacity = 66;

struct command_args {
    // Entry 0 is the program's path, or null when DOS is older than 3 or
    // the path is missing or too long; then one entry per word.
    const char* entries[1 + command_words_max];
    uint16_t count;  // entries used, the path's included
};

// Splits `tail` (changed in place: blanks become NULs) into words and
// reads the program's path for entry 0. Words beyond command_words_max are
// not listed; so many words open the menus as any several words do.
void build_command_args(command_args& parsed, char* tail);

// How far into the environment block its strings are looked for.
constexpr uint16_t environment_scan_limit = 32768;

// Reads the program's path from the end of the environment block into
// `path`; false (path empty) when there is none that DOS 3 or later wrote
// within the block's first 32 KiB, or it does not fit.
bool read_program_path(char (&path)[program_path_capacity]);

enum class command_file : uint8_t { script, batch_list, unusable };

// The one word as a file to play: upper-cased, ".QXD" appended when it has
// no dot; a name with a dot but without ".QXD" is a batch list. Unusable
// when the name does not fit `capacity` bytes.
command_file name_command_file(const char* word, char* name, uint16_t capacity);

// The one word of the start-up's command tail, or null when there are none
// or several (the menus' case).
const char* single_command_word();

// The main routine's road for one word: the file is prepared for playback,
// the timer and hot-key tasks installed, and the first activation armed.
// The result is the main routine's.
uint8_t play_from_command_line(const char* word);

// Its two halves. The first leaves the settings of a plain playback of the
// named file (false, with a message, when the name is unusable); the
// second starts whatever the settings then say and installs the tasks.
bool prepare_command_line_playback(const char* word);
uint8_t install_command_line_playback();

// A recording into the one word's script, started as Record BEGIN starts
// one: the script created with `header` (header_size bytes), its screen
// file and log deleted, and the recording installed with `hot_key`. The
// result is the main routine's: 1, with a message, when the name is
// unusable or the script cannot be created.
uint8_t record_named_script(const char* word, const uint8_t* header, uint16_t hot_key);

// The header Record BEGIN writes when no description is entered.
const uint8_t* header_without_description();

// The playback or debug run the menus chose, through the same start: the
// chosen name is checked as a command word is, the directory noted.
uint8_t play_from_menus();

}  // namespace startup
