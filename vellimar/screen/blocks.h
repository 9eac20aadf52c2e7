// Rectangles and plain text at the logical cursor, which they leave where
// it is (write_text excepted).
#pragma once

#include <stdint.h>

namespace screen {

// Buffers hold width x height cell words, row by row.
void save_block(int16_t width, int16_t height, uint16_t* cells);
void restore_block(int16_t width, int16_t height, const uint16_t* cells);
// Writes `character` in the current attribute.
void fill_block(int16_t width, int16_t height, uint8_t character);
// Applying the same mask twice restores the rectangle: this is how every
// highlight bar is drawn and taken away.
void xor_block_attr(int16_t width, int16_t height, uint8_t mask);
// Spaces in the current attribute over the whole page.
void clear_screen();

// Writes the string in the current attribute, no markup, and advances the
// logical column by its length.
void write_text(const char* text);

}  // namespace screen
