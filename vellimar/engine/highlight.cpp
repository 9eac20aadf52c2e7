// Choosing the highlight, showing cells in it, flashing.
#include "vellimar/engine/highlight.h"

#include "platform/image.h"
#include "vellimar/engine/capture_room.h"
#include "vellimar/engine/comparison.h"
#include "vellimar/engine/live_screen.h"
#include "vellimar/screen/keyboard.h"

namespace engine {

// Picks an attribute whose background no cell on the live screen has, then redraws cells in it or
// as the capture's cell buffer holds them. That buffer is the source for both drawings and is
// never altered by them, so it must be filled before a cell is shown, and the highlight chosen
// before one is highlighted.
uint8_t highlight_attribute = 0x70;
uint8_t highlight_shadow_attribute = 0x00;

namespace {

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

// The live screen's rows, read to choose the highlight while the buffer
// holds a capture.
DEBUG_WINDOWS_DATA uint16_t scanned_row[compared_columns_max];

// Gathers a bit set with bit n standing for background n. The mask of 7 drops the cell's top bit,
// so 0x1741 and 0x9741 both set bit 1.
OPTIONAL_RESIDENT uint8_t backgrounds_of(const uint16_t* cells, uint16_t columns) {
    uint8_t backgrounds = 0;
    for (uint16_t column = 0; column < columns; ++column)
        backgrounds = uint8_t(backgrounds | 1 << ((cells[column] >> 12) & 7));
    return backgrounds;
}

// Searches from 7 down, so backgrounds 0x81 (7 and 0 in use) give entry 1, attribute 0x61. With
// 0xFF nothing is absent and the initial choice stays.
OPTIONAL_RESIDENT void choose_highlight(uint8_t backgrounds) {
    highlight_choice choice = every_background_used;
    for (uint8_t background = 8; background-- > 0;)
        if ((backgrounds & (1 << background)) == 0) {
            choice = highlight_table[7 - background];
            break;
        }
    highlight_attribute = choice.attribute;
    highlight_shadow_attribute = choice.shadow;
}

// Needs columns no greater than compared_columns_max, the size of scanned_row, as nothing here
// caps it.
OPTIONAL_RESIDENT void choose_highlight_for_live_screen(uint16_t columns) {
    uint8_t backgrounds = 0;
    for (uint16_t row = 0; row < live_rows; ++row) {
        read_live_row(row, columns, scanned_row);
        backgrounds = uint8_t(backgrounds | backgrounds_of(scanned_row, columns));
    }
    choose_highlight(backgrounds);
}

}  // namespace

OPTIONAL_RESIDENT void read_highlight_copy(uint16_t columns) {
    if (columns > capture_room_columns()) columns = capture_room_columns();
    uint8_t backgrounds = 0;
    for (uint16_t row = 0; row < live_rows; ++row) {
        uint16_t* const cells = capture_cell_row(row);
        read_live_row(row, columns, cells);
        backgrounds = uint8_t(backgrounds | backgrounds_of(cells, columns));
    }
    choose_highlight(backgrounds);
}

OPTIONAL_RESIDENT void show_cell(uint16_t column, uint16_t row, bool highlighted) {
    // The low byte is the character and is kept: 0x1741 under highlight 0x61 is shown as 0x6141.
    const uint16_t written = capture_cell_row(row)[column];
    write_live_cell(column, row, highlighted ? uint16_t(highlight_attribute << 8 | uint8_t(written)) : written);
}

OPTIONAL_RESIDENT void show_marked_cells(const script::blockout_mask& mask, uint16_t columns, bool highlighted) {
    for (uint16_t row = 0; row < live_rows; ++row)
        for (uint16_t column = 0; column < columns; ++column)
            if (is_cell_compared(mask, columns, column, row)) show_cell(column, row, highlighted);
}

// The keyboard is looked at only when the cells show what the program wrote,
// so leaving never strands a highlight.
DEBUG_WINDOWS_CODE void flash_until_space(const script::blockout_mask& mask, uint16_t columns) {
    choose_highlight_for_live_screen(columns);
    for (;;) {
        show_marked_cells(mask, columns, true);
        show_marked_cells(mask, columns, false);
        if (screen::key_waiting() != screen::no_key && uint8_t(screen::get_key()) == space_character) return;
    }
}

}  // namespace engine
