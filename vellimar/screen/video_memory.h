// Moving cells to and from the active page, with or without waiting for
// horizontal retrace (display_state.retrace_sync chooses).
#pragma once

#include <stdint.h>

namespace screen {

// Offsets are byte offsets in display_state.page_segment; a cell word holds
// the character in its low byte and the attribute in its high byte.
void fill_cells(uint16_t offset, uint16_t count, uint16_t cell);
void read_cells(uint16_t offset, uint16_t count, uint16_t* cells);
void write_cells(uint16_t offset, uint16_t count, const uint16_t* cells);
void write_chars(uint16_t offset, uint16_t count, const char* text, uint8_t attribute);
void xor_attributes(uint16_t offset, uint16_t count, uint8_t mask);

}  // namespace screen
