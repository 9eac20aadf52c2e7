// Bit addressing in the blockout mask: column 8j is bit 7 of row byte j.
#include "script/blockout_mask.h"

namespace script {

namespace {

// With 80 columns, column 10 of row 2 gives index 2 * 10 + 1 = 21 and bit 80h >> 2 = 20h. On
// false, index and bit stay unset, so callers test the result before using them.
bool locate(uint16_t columns, uint16_t column, uint16_t row, uint16_t& index, uint8_t& bit) {
    // These limits keep the index at 24 * 32 + 31 = 799 or below, inside the mask.
    if (!is_valid_column_count(columns) || column >= columns || row >= screen_rows) return false;
    index = uint16_t(row * mask_row_bytes(columns) + column / 8);
    bit = uint8_t(0x80 >> (column % 8));
    return true;
}

}  // namespace

void fill_mask(blockout_mask& mask, bool compared) {
    for (uint16_t i = 0; i < mask_size; ++i) mask.bytes[i] = compared ? 0xFF : 0x00;
}

bool is_cell_compared(const blockout_mask& mask, uint16_t columns, uint16_t column, uint16_t row) {
    uint16_t index;
    uint8_t bit;
    return locate(columns, column, row, index, bit) && (mask.bytes[index] & bit) != 0;
}

void set_cell_compared(blockout_mask& mask, uint16_t columns, uint16_t column, uint16_t row, bool compared) {
    uint16_t index;
    uint8_t bit;
    // A cell outside the screen is ignored and the caller is not told.
    if (!locate(columns, column, row, index, bit)) return;
    if (compared)
        mask.bytes[index] = uint8_t(mask.bytes[index] | bit);
    else
        mask.bytes[index] = uint8_t(mask.bytes[index] & ~bit);
}

}  // namespace script
