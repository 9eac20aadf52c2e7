// Saving, blanking, drawing in and restoring the windows' block.
#include "vellimar/engine/popup_window.h"

#include "platform/image.h"
#include "vellimar/screen/blocks.h"
#include "vellimar/screen/markup.h"
#include "vellimar/screen/screen.h"

namespace engine {

namespace {

// One cell per position, 36 by 15, so 540 words. There is a single copy: a second save before the
// restore overwrites the cells kept by the first.
OPTIONAL_RESIDENT_DATA uint16_t saved_block[popup_block_width * popup_block_height];
// Columns from the layout's place to the block's on this screen.
OPTIONAL_RESIDENT_DATA int16_t block_shift;

}  // namespace

OPTIONAL_RESIDENT void move_in_popup(int16_t column, int16_t row) {
    screen::move_pen(int16_t(column + block_shift), row);
}

OPTIONAL_RESIDENT void save_popup_block() {
    const int16_t columns = int16_t(screen::display_state.columns);
    const int16_t centred = columns > popup_block_width ? int16_t((columns - popup_block_width) / 2) : 0;
    // At 80 columns the shift is 0. At 40, centred is (40 - 36) / 2 = 2 and the shift 2 - 20 =
    // -18, so the block starts in column 2 and a box at column 25 in column 7.
    block_shift = columns < popup_block_column + popup_block_width ? int16_t(centred - popup_block_column) : 0;
    move_in_popup(popup_block_column, popup_block_row);
    screen::save_block(popup_block_width, popup_block_height, saved_block);
}

OPTIONAL_RESIDENT void show_in_popup_block(const char* box, int16_t column, int16_t row) {
    move_in_popup(popup_block_column, popup_block_row);
    // The caller's attribute is put back at the end, since the blanking needs its own.
    const uint8_t attribute = screen::display_state.attribute;
    screen::display_state.attribute = popup_block_attribute;
    screen::fill_block(popup_block_width, popup_block_height, ' ');
    move_in_popup(column, row);
    screen::draw_markup(box, screen::attr_table);
    screen::display_state.attribute = attribute;
}

OPTIONAL_RESIDENT void restore_popup_block() {
    // Uses the shift set by the last save, so the cells return to the columns they were taken
    // from.
    move_in_popup(popup_block_column, popup_block_row);
    screen::restore_block(popup_block_width, popup_block_height, saved_block);
}

}  // namespace engine
