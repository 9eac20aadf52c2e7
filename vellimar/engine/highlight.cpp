// Choosing the highlight, swapping cells with the highlight copy, flashing.
#include "vellimar/engine/highlight.h"

#include "platform/image.h"
#include "vellimar/engine/comparison.h"
#include "vellimar/engine/live_screen.h"
#include "vellimar/screen/keyboard.h"

namespace engine {

uint8_t highlight_attribute = 0x70;
uint8_t highlight_shadow_attribute = 0x00;

namespace {

// The copy's first rows borrow the snapshot pool, which the debug modes do
// not use; the recorder keeps no snapshot either.
constexpr uint16_t rows_in_pool = snapshot_pool_bytes / (compared_columns_max * 2);
OPTIONAL_RESIDENT_DATA uint16_t rows_beyond_pool[live_rows - rows_in_pool][compared_columns_max];

OPTIONAL_RESIDENT uint16_t* copy_row(uint16_t row) {
    if (row < rows_in_pool) return reinterpret_cast<uint16_t*>(snapshot_pool) + row * compared_columns_max;
    return rows_beyond_pool[row - rows_in_pool];
}

struct highlight_choice {
    uint8_t attribute;
    uint8_t shadow;
};
// By background colour 7 down to 0: the first one absent from the screen.
constexpr highlight_choice highlight_table[8] = {
    {0x70, 0x00}, {0x61, 0x01}, {0x52, 0x02}, {0x43, 0x03}, {0x34, 0x04}, {0x25, 0x05}, {0x16, 0x06}, {0x07, 0x07},
};
constexpr highlight_choice every_background_used = {0x8F, 0xF0};

constexpr uint8_t space_character = 0x20;

}  // namespace

OPTIONAL_RESIDENT void read_highlight_copy(uint16_t columns) {
    if (columns > compared_columns_max) columns = compared_columns_max;
    uint8_t backgrounds = 0;
    for (uint16_t row = 0; row < live_rows; ++row) {
        uint16_t* const cells = copy_row(row);
        read_live_row(row, columns, cells);
        for (uint16_t column = 0; column < columns; ++column)
            backgrounds = uint8_t(backgrounds | 1 << ((cells[column] >> 12) & 7));
    }
    highlight_choice choice = every_background_used;
    for (uint8_t background = 8; background-- > 0;)
        if ((backgrounds & (1 << background)) == 0) {
            choice = highlight_table[7 - background];
            break;
        }
    highlight_attribute = choice.attribute;
    highlight_shadow_attribute = choice.shadow;
    for (uint16_t row = 0; row < live_rows; ++row) {
        uint16_t* const cells = copy_row(row);
        for (uint16_t column = 0; column < columns; ++column)
            cells[column] = uint16_t(highlight_attribute << 8 | uint8_t(cells[column]));
    }
}

OPTIONAL_RESIDENT void swap_with_copy(uint16_t column, uint16_t row, uint16_t live) {
    uint16_t* const cells = copy_row(row);
    write_live_cell(column, row, cells[column]);
    cells[column] = live;
}

OPTIONAL_RESIDENT void swap_marked_cells(const script::blockout_mask& mask, uint16_t columns) {
    for (uint16_t row = 0; row < live_rows; ++row)
        for (uint16_t column = 0; column < columns; ++column)
            if (is_cell_compared(mask, columns, column, row))
                swap_with_copy(column, row, read_live_cell(column, row));
}

// One flash period is two swaps; the keyboard is looked at only when the
// cells show what the program wrote, so leaving never strands a highlight.
OPTIONAL_RESIDENT void flash_until_space(const script::blockout_mask& mask, uint16_t columns) {
    for (;;) {
        swap_marked_cells(mask, columns);
        if (frontend::key_waiting() != frontend::no_key && uint8_t(frontend::get_key()) == space_character) return;
        swap_marked_cells(mask, columns);
    }
}

}  // namespace engine
