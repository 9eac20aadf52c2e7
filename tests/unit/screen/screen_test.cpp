// The screen record, the cursor primitives and the block primitives on the
// simulated PC.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/ports.h"
#include "platform/sim/machine.h"
#include "tests/unit/screen/screen_support.h"
#include "vellimar/screen/blocks.h"
#include "vellimar/screen/screen.h"

namespace {

using namespace screen;
using namespace screen_test;
using platform::sim::pc;

namespace bios_data = platform::bios_data;

// INT 10h AH=03h: what the BIOS believes the cursor to be.
platform::biosregs read_bios_cursor() {
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x03;
    // The same structure goes in and comes out: afterwards dx holds the row in its high byte and
    // the column in its low byte, and cx holds the shape.
    platform::intcall(0x10, r, r);
    return r;
}

// Moves the cursor through INT 10h AH=02h and not through the screen layer, so the logical cursor
// in display_state stays where it was. Column 3, row 4 is passed as 0x0403.
void set_bios_cursor(uint8_t column, uint8_t row) {
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x02;
    r.dx = uint16_t(row << 8 | column);
    platform::intcall(0x10, r, r);
}

// The byte holds the number of the last row, so the count is one more: 42 gives 43 rows. The table
// takes both ends of the accepted range, 8 and 69, and their neighbours 7 and 70, which fall back
// to 25 rows like the extremes 0 and 0xFF.
TEST(read_video_state, row_count_follows_the_bios_within_8_to_69) {
    struct rows_case {
        uint8_t last_row_byte;
        uint8_t rows;
    };
    const rows_case rows_case_table[] = {
        {24, 25}, {42, 43}, {49, 50}, {8, 9}, {69, 70}, {7, 25}, {70, 25}, {0, 25}, {0xFF, 25},
    };
    for (const rows_case& c : rows_case_table) {
        reset_screen();
        platform::poke8(bios_data::last_row, c.last_row_byte);
        read_video_state();
        // Without the cast to int the byte would be printed as a character.
        EXPECT_EQ(display_state.rows, c.rows) << "byte at 0084h: " << int(c.last_row_byte);
        EXPECT_EQ(display_state.cells_per_screen, c.rows * 80);
        // 160 is 80 columns of two bytes each.
        EXPECT_EQ(display_state.bytes_per_screen, c.rows * 160);
    }
}

// Uses values that differ from those reset_screen leaves behind, so a field that is not read again
// shows. The row byte stays at 24, which gives 40 * 25 = 1000 cells.
TEST(read_video_state, takes_mode_page_geometry_and_cursor_from_the_bios_data_area) {
    reset_screen();
    platform::poke8(bios_data::video_mode, 1);
    platform::poke16(bios_data::columns, 40);
    platform::poke16(bios_data::page_start, 0x0800);
    platform::poke8(bios_data::active_page, 1);
    platform::poke16(bios_data::cursor_position(1), 0x0C22);  // page 1: row 12, column 34
    platform::poke16(bios_data::cursor_shape, 0x0D0E);
    read_video_state();
    EXPECT_EQ(display_state.video_mode, 1);
    EXPECT_EQ(display_state.columns, 40);
    EXPECT_EQ(display_state.bytes_per_row, 80);
    EXPECT_EQ(display_state.cells_per_screen, 1000);
    // The page start is a byte offset and a segment counts 16-byte paragraphs: 0x0800 / 16 = 0x80,
    // added to 0xB800.
    EXPECT_EQ(display_state.page_segment, 0xB880);
    EXPECT_EQ(display_state.active_page, 1);
    EXPECT_EQ(display_state.found_column, 34);
    EXPECT_EQ(display_state.found_row, 12);
    EXPECT_EQ(display_state.bios_cursor_shape, 0x0D0E);
}

class cursor : public ::testing::Test {
protected:
    void SetUp() override { reset_screen(); }
};

TEST_F(cursor, place_cursor_sets_the_crtc_address_and_the_bios_word) {
    // Page 1 of 80 columns: the CRTC counts from the start of video memory.
    platform::poke16(bios_data::page_start, 0x1000);
    // The page and its start must be in the BIOS data area before read_video_state runs, because
    // place_cursor works from the record.
    platform::poke8(bios_data::active_page, 1);
    read_video_state();
    place_cursor(10, 5);
    // The CRTC counts cells, not bytes, so the page start of 0x1000 bytes becomes 0x800. The sum
    // is 0x19A + 0x800 = 0x99A, of which the data port shows the low byte 0x9A.
    const uint16_t address = 5 * 80 + 10 + 0x800;
    EXPECT_EQ(platform::peek16(bios_data::cursor_position(1)), 0x050A);
    EXPECT_EQ(platform::peek16(bios_data::cursor_position(0)), 0) << "other pages keep their cursor";
    // The simulated CRTC keeps only the last index and data byte written:
    // register 15 and the low byte come last.
    EXPECT_EQ(pc().port_value(platform::ports::colour_crtc_index), 15);
    EXPECT_EQ(pc().port_value(platform::ports::colour_crtc_data), address & 0xFF);
    // Whatever place_cursor does to interrupts while it writes, it must return with them enabled.
    EXPECT_TRUE(platform::interrupts_enabled());
}

TEST_F(cursor, sync_cursor_places_it_at_the_logical_cursor) {
    display_state.column = 7;
    display_state.row = 3;
    sync_cursor();
    EXPECT_EQ(read_bios_cursor().dx, 0x0307);
}

TEST_F(cursor, shapes_go_through_the_bios) {
    set_cursor_shape(0x0607);
    EXPECT_EQ(read_bios_cursor().cx, 0x0607);
    hide_cursor();
    EXPECT_EQ(read_bios_cursor().cx, 0x2020);
}

// The depth goes from -1 to 0 to 1 and back. Position and shape are changed before the inner push,
// so if that push overwrote the saved values, the last pop would bring back (10,10) and the hidden
// shape in place of (3,4) and 0x0607.
TEST_F(cursor, push_and_pop_nest_and_only_the_outermost_pair_saves_and_restores) {
    set_cursor_shape(0x0607);
    set_bios_cursor(3, 4);
    push_cursor();
    EXPECT_EQ(display_state.cursor_save_depth, 0);
    hide_cursor();
    set_bios_cursor(10, 10);
    push_cursor();
    EXPECT_EQ(display_state.cursor_save_depth, 1);
    set_cursor_shape(0x0007);
    set_bios_cursor(20, 20);
    pop_cursor();
    EXPECT_EQ(read_bios_cursor().dx, 0x1414) << "the inner pop restores nothing";
    EXPECT_EQ(read_bios_cursor().cx, 0x0007);
    pop_cursor();
    EXPECT_EQ(display_state.cursor_save_depth, -1);
    EXPECT_EQ(read_bios_cursor().dx, 0x0403);
    EXPECT_EQ(read_bios_cursor().cx, 0x0607);
    // place_cursor ends on register 15, so finding 14 here tells the two write orders apart.
    EXPECT_EQ(pc().port_value(platform::ports::colour_crtc_index), 14) << "register 14 is written back last";
    EXPECT_TRUE(platform::interrupts_enabled());
}

// The depth must stay at -1 after a pop with nothing saved. Were it to sink to -2, the next push
// would only bring it back to -1 and would no longer count as the outermost one.
TEST_F(cursor, an_unbalanced_pop_does_not_spoil_later_pairs) {
    pop_cursor();
    EXPECT_EQ(display_state.cursor_save_depth, -1);
    set_bios_cursor(5, 6);
    push_cursor();
    set_bios_cursor(0, 0);
    pop_cursor();
    EXPECT_EQ(read_bios_cursor().dx, 0x0605);
}

// Block tests run on both ways of reaching video memory.
class block : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Must come first, since it sets retrace_sync back to 0 and resets the machine with its
        // ports.
        reset_screen();
        if (GetParam()) {
            display_state.retrace_sync = 0xFF;
            // The simulated status port never toggles: the bounded wait runs out.
            pc().set_port(platform::ports::colour_status, 0x01);
        }
    }
    // Sets the logical cursor, which the block primitives take as the top left corner. The
    // hardware cursor does not move.
    static void at(int16_t column, int16_t row) {
        display_state.column = column;
        display_state.row = row;
    }
};

// The prepared patch is one cell wider than the block on each side. Its attributes are row * 16 +
// column, and with only eight columns no two of them are equal, so a cell taken from the wrong
// place shows.
TEST_P(block, xor_twice_restores_the_attributes_and_touches_only_the_block) {
    // Distinct attributes in and around the block.
    for (int row = 4; row < 9; ++row)
        for (int column = 19; column < 27; ++column)
            put_cell_at(column, row, uint16_t((row * 16 + column) << 8 | ('A' + column - 19)));
    const std::vector<uint16_t> before = read_screen();
    at(20, 5);
    xor_block_attr(6, 3, highlight_mask);

    std::vector<uint16_t> expected = before;
    // Only the high byte of each word changes; the characters must survive the XOR.
    for (int row = 5; row < 8; ++row)
        for (int column = 20; column < 26; ++column) expected[row * 80 + column] ^= highlight_mask << 8;
    EXPECT_TRUE(same_screen(expected, read_screen()));
    xor_block_attr(6, 3, highlight_mask);
    EXPECT_TRUE(same_screen(before, read_screen()));
    EXPECT_EQ(display_state.column, 20) << "blocks leave the logical cursor alone";
    EXPECT_EQ(display_state.row, 5);
    EXPECT_TRUE(platform::interrupts_enabled());
}

TEST_P(block, save_fill_restore_round_trip) {
    const std::vector<uint16_t> before = read_screen();
    // One cell more than the block, to show the save stays inside it.
    uint16_t saved[5 * 2 + 1];
    // A guard value just behind the ten cells that the block needs.
    saved[10] = 0xBEEF;
    at(30, 10);
    save_block(5, 2, saved);
    EXPECT_EQ(saved[10], 0xBEEF);
    EXPECT_EQ(saved[0], background_cell(30, 10));
    // Rows are stored one after another without gaps, so the second row of a block five wide
    // starts at index 5.
    EXPECT_EQ(saved[5], background_cell(30, 11));

    display_state.attribute = 0x4E;
    fill_block(5, 2, '#');
    std::vector<uint16_t> filled = before;
    put_text(filled, 30, 10, "#####", 0x4E);
    put_text(filled, 30, 11, "#####", 0x4E);
    EXPECT_TRUE(same_screen(filled, read_screen()));

    // Needs no new call of at(), because filling has left the logical cursor at (30,10).
    restore_block(5, 2, saved);
    EXPECT_TRUE(same_screen(before, read_screen()));
}

TEST_P(block, an_empty_or_negative_fill_writes_nothing) {
    const std::vector<uint16_t> before = read_screen();
    at(10, 10);
    // Sizes are signed. Taken as unsigned, a width of -1 would become 65535 cells.
    const int16_t size_table[][2] = {{0, 3}, {3, 0}, {-1, 2}, {2, -5}};
    for (const auto& size : size_table) fill_block(size[0], size[1], '#');
    EXPECT_TRUE(same_screen(before, read_screen()));
}

TEST_P(block, clear_screen_blanks_the_active_page_only) {
    platform::poke16(bios_data::page_start, 0x1000);  // page 1
    read_video_state();
    // The last of the 2000 cells of page 0, at 1999 * 2 = 3998, lies just below page 1 at 0x1000
    // and would show a clear that started too early.
    const uint16_t page_0_last = platform::peek16({3998, platform::sim::colour_video_segment});
    display_state.attribute = 0x70;
    clear_screen();
    EXPECT_TRUE(same_screen(std::vector<uint16_t>(2000, 0x7020), read_screen()));
    EXPECT_EQ(platform::peek16({3998, platform::sim::colour_video_segment}), page_0_last);
}

TEST_P(block, write_text_writes_without_markup_and_advances_the_column) {
    at(70, 2);
    display_state.attribute = 0x1E;
    // The literal is five characters long, since the doubled backslash is one, so the column goes
    // from 70 to 75. The backquote and the backslash must reach the screen as they are.
    write_text("a`1b\\");
    std::vector<uint16_t> expected = background_screen();
    put_text(expected, 70, 2, "a`1b\\", 0x1E);
    EXPECT_TRUE(same_screen(expected, read_screen()));
    EXPECT_EQ(display_state.column, 75);
}

// Runs each block test twice: false leaves retrace_sync at 0, true sets it in SetUp. The lambda
// gives the two runs readable names.
INSTANTIATE_TEST_SUITE_P(video_access, block, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "retrace_synchronised" : "direct"; });

}  // namespace
