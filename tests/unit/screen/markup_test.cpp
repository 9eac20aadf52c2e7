// Markup drawn into simulated video memory, compared cell by cell with the
// whole expected screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ports.h"
#include "platform/sim/machine.h"
#include "tests/unit/screen/box_geometry.h"
#include "tests/unit/screen/screen_support.h"
#include "vellimar/screen/markup.h"
#include "vellimar/screen/screen.h"

namespace {

using namespace screen_test;
using screen::cell_position;
using screen::colour_attributes;
using screen::display_state;
using screen::draw_markup;
using screen::mono_attributes;

// Kept as std::string so that literals can be joined to it with +. Keeping it apart also stops the
// hex escape from swallowing a following letter such as b or e as another digit.
const std::string dh = "\xCD";  // double horizontal
const std::string sh = "\xC4";  // single horizontal

// A stretch of expected cells in one attribute. The text may be longer than the rest of its row
// and then goes on in the next one.
struct span {
    int column, row;
    std::string text;
    uint8_t attribute;
};

// A drawing that starts at column and row in the default attribute, the cells it must leave
// changed, and the cursor and attribute afterwards.
struct markup_case {
    const char* name;
    int column, row;
    std::string text;
    // May be null; the digit codes are then taken out of the text but change no attribute.
    const uint8_t* attributes;
    std::vector<span> drawn;
    // The end column can be 80, one past the last: a run of six from column 77 spills three cells
    // into the next row, yet the cursor is left at 80 in the row it started in.
    int end_column, end_row;
    uint8_t end_attribute;
};

void PrintTo(const markup_case& c, std::ostream* os) { *os << c.name; }

// Gives an empty string for n of 0 or less.
std::string repeated(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

const uint8_t a = drawing_attribute;

// Counts are of further copies, not totals. In "`@ab`B" the stretch since `@ is drawn once and
// repeated twice more, six cells from 3 to 9; in "=`\x83|" three copies follow the first =. The
// code `\xD5 fills up to column 75: from 70 the x takes five cells, from 77 nothing is added. In
// "ab`ccd`mef" the position saved after ab, (5,2), is where the cursor returns at the end although
// ef went to row 3. In "ab`]cd`m=`w+" the right margin is 14, so the = started at 12 fills two
// cells before the new line.
const markup_case markup_case_table[] = {
    {"doubled_backquote", 5, 3, "``", nullptr, {{5, 3, "`", a}}, 6, 3, a},
    {"backquote_backslash_backquote", 5, 3, "`\\`", nullptr, {{5, 3, "`", a}}, 6, 3, a},
    {"backslash_makes_a_backquote_start_a_run", 5, 3, "`\\`m-", nullptr, {{5, 3, "`m-", a}}, 8, 3, a},
    {"text_without_codes", 0, 0, "hello, world", nullptr, {{0, 0, "hello, world", a}}, 12, 0, a},
    {"fill_to_the_end_of_the_row", 10, 2, dh + "`e", nullptr, {{10, 2, repeated(dh, 70), a}}, 80, 2, a},
    {"repeat_draws_the_stretch_count_plus_one_times", 3, 4, "`@ab`B", nullptr, {{3, 4, "ababab", a}}, 9, 4, a},
    {"consecutive_repeats_need_no_new_start", 3, 4, "`@ab`Acd`A", nullptr, {{3, 4, "ababcdcd", a}}, 11, 4, a},
    {"margins_keep_every_line_at_the_start_column",
     12,
     5,
     "\xDA" + sh + "`\x81\xBF`m\xB3hi\xB3`m\xC0" + sh + "`\x81\xD9",
     nullptr,
     {{12, 5, "\xDA" + sh + sh + "\xBF", a}, {12, 6, "\xB3hi\xB3", a}, {12, 7, "\xC0" + sh + sh + "\xD9", a}},
     16,
     7,
     a},
    {"saved_position_is_restored_at_the_end",
     3,
     2,
     "ab`ccd`mef",
     nullptr,
     {{3, 2, "abcd", a}, {3, 3, "ef", a}},
     5,
     2,
     a},
    {"go_to_the_saved_position", 3, 2, "ab`ccd`gX", nullptr, {{3, 2, "abXd", a}}, 5, 2, a},
    {"further_copies_of_the_preceding_byte", 0, 1, "=`\x83|", nullptr, {{0, 1, "====|", a}}, 5, 1, a},
    {"no_further_copies", 0, 1, "=`\x80|", nullptr, {{0, 1, "=|", a}}, 2, 1, a},
    {"spaces",
     0,
     1,
     "a`\x05"
     "b",
     nullptr,
     {{0, 1, "a     b", a}},
     7,
     1,
     a},
    {"fill_to_a_column_before_the_row_end", 70, 0, "x`\xD5", nullptr, {{70, 0, "xxxxx", a}}, 75, 0, a},
    {"fill_to_a_column_already_passed", 77, 0, "x`\xD5", nullptr, {{77, 0, "x", a}}, 78, 0, a},
    {"first_new_line_sets_the_right_margin",
     12,
     0,
     "abcd`m-`r",
     nullptr,
     {{12, 0, "abcd", a}, {12, 1, "----", a}},
     16,
     1,
     a},
    {"set_right_margin_and_fill_with_new_line",
     12,
     0,
     "ab`]cd`m=`w+",
     nullptr,
     {{12, 0, "abcd", a}, {12, 1, "==", a}, {12, 2, "+", a}},
     13,
     2,
     a},
    {"left_margin_and_new_line_to_column_0",
     5,
     0,
     "ab`[cd`mef`ngh",
     nullptr,
     {{5, 0, "abcd", a}, {7, 1, "ef", a}, {0, 2, "gh", a}},
     2,
     2,
     a},
    {"run_past_the_last_column_goes_on_in_the_next_row", 77, 0, "abcdef", nullptr, {{77, 0, "abcdef", a}}, 80, 0, a},
    {"colour_attributes",
     0,
     0,
     "`1A`3B`6C`0D",
     colour_attributes,
     {{0, 0, "A", 0x1E}, {1, 0, "B", 0x1F}, {2, 0, "C", 0x18}, {3, 0, "D", 0x17}},
     4,
     0,
     0x17},
    {"mono_attributes",
     0,
     0,
     "`1A`5B`7C",
     mono_attributes,
     {{0, 0, "A", 0x0F}, {1, 0, "B", 0x70}, {2, 0, "C", 0x70}},
     3,
     0,
     0x70},
    {"attribute_codes_without_a_table_change_nothing", 0, 0, "`1A`3B", nullptr, {{0, 0, "AB", a}}, 2, 0, a},
    {"codes_past_the_ten_attributes_are_ignored",
     0,
     0,
     "`1A`:B`?C",
     colour_attributes,
     {{0, 0, "ABC", 0x1E}},
     3,
     0,
     0x1E},
    {"fill_code_at_the_start_uses_blanks", 0, 0, "`\x82x", nullptr, {{0, 0, "  x", a}}, 3, 0, a},
};

class markup_drawing : public ::testing::TestWithParam<markup_case> {
protected:
    void SetUp() override { reset_screen(); }
};

TEST_P(markup_drawing, draws_the_expected_cells_and_leaves_the_cursor) {
    const markup_case& c = GetParam();
    // The display state holds 16-bit positions, hence the casts. Both are set after SetUp, whose
    // reset must not undo them.
    display_state.column = int16_t(c.column);
    display_state.row = int16_t(c.row);
    draw_markup(c.text.c_str(), c.attributes);

    // The comparison covers the whole screen, starting from the background, so a stray cell
    // outside the listed spans fails the case as well.
    std::vector<uint16_t> expected = background_screen();
    for (const span& s : c.drawn) put_text(expected, s.column, s.row, s.text, s.attribute);
    EXPECT_TRUE(same_screen(expected, read_screen()));
    EXPECT_EQ(display_state.column, c.end_column);
    EXPECT_EQ(display_state.row, c.end_row);
    EXPECT_EQ(display_state.attribute, c.end_attribute);
}

// The names become part of the GoogleTest names, so they must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(codes, markup_drawing, ::testing::ValuesIn(markup_case_table),
                         [](const auto& test) { return std::string(test.param.name); });

class markup_screen : public ::testing::Test {
protected:
    void SetUp() override { reset_screen(); }
};

// The byte after the last backquote is the terminator and must not be taken as a code. Were it
// skipped, the code \x85 would add five copies of the b and the X would follow.
TEST_F(markup_screen, a_lone_backquote_before_the_terminator_ends_the_text) {
    // What follows the terminator must not be drawn.
    const char text[] = {'a', 'b', '`', 0, '`', '\x85', 'X', 0};
    draw_markup(text);
    std::vector<uint16_t> expected = background_screen();
    put_text(expected, 0, 0, "ab", a);
    EXPECT_TRUE(same_screen(expected, read_screen()));
    EXPECT_EQ(display_state.column, 2);
}

// The text starts on row 24, so the new line has nowhere to go: the screen moves up by one, "top"
// ends on row 23 and the cursor stays on row 24.
TEST_F(markup_screen, new_line_on_the_last_row_scrolls_the_screen_and_stays) {
    display_state.row = 24;
    draw_markup("`1top`mnext", colour_attributes);

    std::vector<uint16_t> expected(2000);
    // After the scroll, row n shows what the background had in row n + 1.
    for (int row = 0; row < 24; ++row)
        for (int column = 0; column < 80; ++column) expected[row * 80 + column] = background_cell(column, row + 1);
    put_text(expected, 0, 23, "top", 0x1E);
    // The row scrolled in is blank in the attribute then in force, 1E, and not in that of the
    // background; 4 characters and 76 blanks fill its 80 columns.
    put_text(expected, 0, 24, "next" + std::string(76, ' '), 0x1E);
    EXPECT_TRUE(same_screen(expected, read_screen()));
    EXPECT_EQ(display_state.column, 4);
    EXPECT_EQ(display_state.row, 24);
}

TEST_F(markup_screen, rows_reported_by_the_bios_decide_where_new_lines_scroll) {
    // The argument is the number of the last row, so 42 gives 43 rows. The first new line goes
    // from 41 to 42 without scrolling, where a fixed limit of 24 would not, and only the second
    // one scrolls.
    reset_screen(42);  // 43 rows
    display_state.row = 41;
    draw_markup("x`ny");
    EXPECT_EQ(display_state.row, 42);
    EXPECT_EQ(cell_at(0, 42), uint16_t(a << 8 | 'y'));
    draw_markup("`nz");
    EXPECT_EQ(display_state.row, 42);
    EXPECT_EQ(cell_at(0, 41), uint16_t(a << 8 | 'y')) << "the screen scrolled up one line";
    EXPECT_EQ(cell_at(0, 42), uint16_t(a << 8 | 'z'));
}

// The first p code comes after a, at (3,3). The new line goes back to the start column, so the
// second one notes (2,4).
TEST_F(markup_screen, p_codes_fill_the_positions_in_order) {
    display_state.column = 2;
    display_state.row = 3;
    // Filled with -1, which is no position on the screen, so that an entry left unwritten can be
    // recognised.
    cell_position positions[3] = {{-1, -1}, {-1, -1}, {-1, -1}};
    draw_markup("a`pbc`m`pd", nullptr, positions);
    EXPECT_EQ(positions[0].column, 3);
    EXPECT_EQ(positions[0].row, 3);
    EXPECT_EQ(positions[1].column, 2);
    EXPECT_EQ(positions[1].row, 4);
    EXPECT_EQ(positions[2].column, -1) << "only as many entries as p codes are written";
}

TEST_F(markup_screen, the_retrace_synchronised_path_draws_the_same_cells) {
    // The text takes in a run of further copies, changes of attribute and a new line, so the
    // synchronised path is tried on more than plain characters.
    const std::string text = "`1" + dh + "`\x89`0ab`mcd";
    display_state.column = 30;
    draw_markup(text.c_str(), colour_attributes);
    // Read before the reset below wipes the screen.
    const std::vector<uint16_t> direct = read_screen();

    reset_screen();
    // Set after reset_screen, like the column further down, so that the reset does not undo it;
    // apart from this flag both drawings start from the same state.
    display_state.retrace_sync = 0xFF;
    // The simulated status port never toggles: the bounded wait runs out.
    platform::sim::pc().set_port(platform::ports::colour_status, 0x01);
    display_state.column = 30;
    draw_markup(text.c_str(), colour_attributes);
    EXPECT_TRUE(same_screen(direct, read_screen()));
}

// A box in the house style: frame width 20, two inner lines, one of them
// with a highlighted letter.
const std::string sample_box = "`0\xC9" + dh +
                               "`\x91\xBB`m"
                               "\xBA `1O`0pen file        \xBA`6\xDB`0`m"
                               "\xBA Save             \xBA`6\xDB`0`m"
                               "\xC8" +
                               dh +
                               "`\x91\xBC`6\xDB`0`m"
                               "`7 `6\xDB`\x93`n`0";

// Width 20 is one corner, one double line with 17 further copies, and the other corner. The shadow
// line is a space, then one block with 19 further copies, which reaches one column past the frame.
TEST(box_geometry, a_house_style_box_passes) { EXPECT_TRUE(draws_box(sample_box.c_str(), 20, 2)); }

// Shows that draws_box can fail and that its message names the fault, since a check that passed
// everything would also pass the box tests.
TEST(box_geometry, faults_in_a_box_are_named) {
    struct fault_case {
        std::string text;
        int width, lines;
        const char* named;
    };
    std::string no_shadow = sample_box;
    // The search text runs on into the Save line so that it finds the end of the first inner line.
    // The 8 characters replaced are the frame, the shadow and the new line, and the block becomes
    // a blank in the same attribute, so only the character is wrong.
    no_shadow.replace(no_shadow.find("\xBA`6\xDB`0`m\xBA Save"), 8, "\xBA`6 `0`m");
    // With width 21 the corner at column 21 stands where a horizontal line is expected. The added
    // x lands at column 0 below the box, and as the background is checked before the cursor, the
    // cell is named and not the moved cursor.
    const fault_case fault_case_table[] = {
        {sample_box, 21, 2, "top frame line"},
        {sample_box, 20, 3, "frame"},
        {no_shadow, 20, 2, "shadow cell"},
        {sample_box + "x", 20, 2, "outside the box"},
    };
    for (const fault_case& c : fault_case_table) {
        // draws_box resets the screen itself, so one faulty box leaves nothing behind for the
        // next.
        const ::testing::AssertionResult result = draws_box(c.text.c_str(), c.width, c.lines);
        EXPECT_FALSE(result) << c.named;
        EXPECT_NE(std::string(result.message()).find(c.named), std::string::npos) << result.message();
    }
}

}  // namespace
