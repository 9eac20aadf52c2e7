// The sample box and bar, drawn only through the screen layer.
#include "tests/target/screen_sample.h"

#include "vellimar/screen/blocks.h"
#include "vellimar/screen/markup.h"
#include "vellimar/screen/screen.h"

namespace target {

namespace {

// Frame 20 wide around two lines, the O highlighted, shadow right and below.
const char sample_box_text[] =
    "`0\xC9\xCD`\x91\xBB`m"
    "\xBA `1O`0pen file        \xBA`6\xDB`0`m"
    "\xBA Save             \xBA`6\xDB`0`m"
    "\xC8\xCD`\x91\xBC`6\xDB`0`m"
    "`7 `6\xDB`\x93`n`0";

}  // namespace

void draw_sample_screen() {
    using namespace screen;
    display_state.video_segment = 0xB800;
    display_state.colour = 1;
    read_video_state();
    attr_table = colour_attributes;
    display_state.attribute = desktop_attribute;
    clear_screen();
    display_state.column = sample_box_column;
    display_state.row = sample_box_row;
    draw_markup(sample_box_text, attr_table);
    // The bar over the first line, as a menu shows its current item.
    display_state.column = int16_t(sample_box_column + 1);
    display_state.row = int16_t(sample_box_row + 1);
    xor_block_attr(18, 1, highlight_mask);
    place_cursor(0, sample_rows_drawn);
}

}  // namespace target
