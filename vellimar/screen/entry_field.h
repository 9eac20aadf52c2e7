// The one-line text entry field of every dialog and popup.
#pragma once

#include <stdint.h>

namespace screen {

// 0 overtype, all ones insert; one mode for every field, kept between them.
extern uint16_t insert_mode;

// Where a field's keys come from (get_key everywhere in the program). It is
// given the field's cursor index, which holds the current position.
using key_source = uint16_t (*)(int16_t* cursor_index);

// Edits `buffer` (width + 1 bytes) in a field drawn at the logical cursor,
// which stays where it is. On entry *cursor_index is the start position
// (above the last position: the end of the text; negative: its first
// non-blank); on return it is where editing stopped, at most the end of the
// text. The text comes back without trailing blanks. Returns the key that
// ended the entry, or 0 at once when the width is below 1.
uint16_t edit_field(char* buffer, int16_t width, int16_t* cursor_index, key_source next_key);

}  // namespace screen
