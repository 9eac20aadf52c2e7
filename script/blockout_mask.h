// The blockout mask of a screen capture: one bit per cell, each row starting on a fresh byte.
#pragma once

#include <stdint.h>

namespace script {

constexpr uint16_t mask_size = 1024;
constexpr uint16_t screen_rows = 25;
// The record keeps the low byte of the column count, and 25 rows of
// ceil(255 / 8) bytes still fit the mask.
constexpr uint16_t max_columns = 255;

struct blockout_mask {
    uint8_t bytes[mask_size];
};

inline bool is_valid_column_count(uint16_t columns) { return columns >= 1 && columns <= max_columns; }
constexpr uint16_t mask_row_bytes(uint16_t columns) { return uint16_t((columns + 7) / 8); }

// Every byte set (all compared) or clear (all blocked out), the two states
// the recorder starts a mask from.
void fill_mask(blockout_mask& mask, bool compared);
// Cells outside the screen are never compared.
bool is_cell_compared(const blockout_mask& mask, uint16_t columns, uint16_t column, uint16_t row);
void set_cell_compared(blockout_mask& mask, uint16_t columns, uint16_t column, uint16_t row, bool compared);

}  // namespace script
