// The block every window over the program under test stands in: the debug
// modes' step window and message boxes, and the recording popup.
#pragma once

#include <stdint.h>

namespace engine {

// The block's place and size, and the corner its boxes are drawn from, on a
// screen wide enough for them. On a narrower one (40 columns) the block is
// centred, and every column of a window moves with it.
constexpr int16_t popup_block_column = 20;
constexpr int16_t popup_block_row = 7;
constexpr int16_t popup_block_width = 36;
constexpr int16_t popup_block_height = 15;
constexpr int16_t popup_box_column = 25;
constexpr int16_t popup_box_row = 9;
constexpr uint8_t popup_block_attribute = 0x70;

// These stay resident only with the optional part (platform/image.h).

// Keeps the cells of the block, to be put back by restore_popup_block, and
// places the block for the screen's width until the next save.
void save_popup_block();
// The pen to (column, row) of the layout above, as the block is placed.
void move_in_popup(int16_t column, int16_t row);
// Blanks the block in attribute 70h and draws `box` (markup with the
// attribute table) from (column, row) of the layout above.
void show_in_popup_block(const char* box, int16_t column = popup_box_column, int16_t row = popup_box_row);
void restore_popup_block();

}  // namespace engine
