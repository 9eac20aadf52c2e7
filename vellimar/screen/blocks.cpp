// Rectangles and plain text at the logical cursor.
#include "vellimar/screen/blocks.h"

#include "platform/image.h"
#include "vellimar/screen/screen.h"
#include "vellimar/screen/video_memory.h"

namespace screen {

namespace {

// Calls `act(offset, width, row_index)` for each row of the rectangle.
template <typename Action>
void for_each_block_row(int16_t width, int16_t height, Action act) {
    // Also keeps a negative width from becoming a huge count in the cast to uint16_t below.
    if (width <= 0 || height <= 0) return;
    uint16_t offset = offset_of_cell(display_state.column, display_state.row);
    // The offset moves by a full screen row, whatever the width, so each pass starts in the same
    // column.
    for (int16_t r = 0; r < height; ++r, offset = uint16_t(offset + display_state.bytes_per_row))
        act(offset, uint16_t(width), r);
}

uint16_t text_length(const char* text) {
    uint16_t n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace

OPTIONAL_RESIDENT void save_block(int16_t width, int16_t height, uint16_t* cells) {
    for_each_block_row(width, height,
                       [&](uint16_t offset, uint16_t w, int16_t r) { read_cells(offset, w, cells + r * w); });
}

OPTIONAL_RESIDENT void restore_block(int16_t width, int16_t height, const uint16_t* cells) {
    for_each_block_row(width, height,
                       [&](uint16_t offset, uint16_t w, int16_t r) { write_cells(offset, w, cells + r * w); });
}

OPTIONAL_RESIDENT void fill_block(int16_t width, int16_t height, uint8_t character) {
    // The attribute is the high byte and the character the low one: attribute 07h with a space
    // gives 0720h.
    const uint16_t cell = uint16_t(display_state.attribute << 8 | character);
    for_each_block_row(width, height, [&](uint16_t offset, uint16_t w, int16_t) { fill_cells(offset, w, cell); });
}

OPTIONAL_RECORDING void xor_block_attr(int16_t width, int16_t height, uint8_t mask) {
    for_each_block_row(width, height, [&](uint16_t offset, uint16_t w, int16_t) { xor_attributes(offset, w, mask); });
}

// The menus' and the main routine's: nothing resident clears the screen.
STARTUP_ONLY void clear_screen() {
    fill_cells(0, display_state.cells_per_screen, uint16_t(display_state.attribute << 8 | ' '));
}

void write_text(const char* text) {
    const uint16_t length = text_length(text);
    write_chars(offset_of_cell(display_state.column, display_state.row), length, text, display_state.attribute);
    // Only the column moves; the row stays even when the text runs past the right edge. A caller
    // that redraws in place, as draw_field does, has to put the column back.
    display_state.column = int16_t(display_state.column + length);
}

}  // namespace screen
