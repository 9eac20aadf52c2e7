// The lines of the batch list being edited: each kept whole, their texts
// packed together, so that a line longer than the editor shows is written
// back as it was read.
#pragma once

#include <stdint.h>

namespace frontend {

constexpr uint16_t batch_line_capacity = 200;
// All lines' text together: 200 lines of 40 characters, or fewer longer ones.
constexpr uint16_t batch_text_capacity = 8000;

// The lines the cursor may reach: those loaded and one empty line after them.
extern uint16_t batch_line_count;

enum class batch_load : uint8_t {
    loaded,
    too_long,  // more lines or text than the editor holds: nothing kept
};

// Fills the lines from the file named by file_name (one empty line when
// there is none). A line is read as the batch player reads a name: carriage
// returns dropped, a line feed or a zero byte ending it, a Ctrl-Z ending the
// list; it is kept without its leading and trailing blanks. An unended last
// line is kept too.
batch_load load_batch_list();
// Writes the non-empty lines, each whole and ended by CR LF, to the file
// named by file_name; false when it cannot be created.
bool save_batch_list();

// A line's text, which is not NUL-terminated, and its length.
const char* batch_line_text(uint16_t line);
uint16_t batch_line_length(uint16_t line);
// Replaces a line's text; false, the line unchanged, when there is no room.
bool set_batch_line(uint16_t line, const char* text, uint16_t length);
// An empty line at `at`; the lines from it move down. False when the last
// line holds text, which would be lost.
bool insert_batch_line(uint16_t at);
// The lines below `at` move up; the last becomes empty.
void delete_batch_line(uint16_t at);

}  // namespace frontend
