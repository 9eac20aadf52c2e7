// The batch list editor: the scripts of the current directory on the
// left, the list being edited on the right; F10 saves it, Esc drops it.
#pragma once

#include <stdint.h>

namespace frontend {

constexpr uint16_t batch_line_capacity = 200;
// A blank, 39 bytes of blank-padded text, and two NULs when fresh.
constexpr uint16_t batch_line_size = 41;
// The longest text a line keeps, so that a blank or NUL always ends it.
constexpr uint16_t batch_text_limit = 38;

extern char batch_list[batch_line_capacity][batch_line_size];
// The lines the cursor may reach: those loaded and one empty line after them.
extern uint16_t batch_line_count;

// Fills batch_list from the file named by file_name (one empty line when
// there is none).
void load_batch_list();
// Writes the non-empty lines to the file named by file_name; false when it
// cannot be created.
bool save_batch_list();

// Edits the list named by file_name; the caller has built pick_list with the scripts.
void batch_list_editor();

}  // namespace frontend
