// The text entry field: key sequences and the text, cursor index and ending
// key they leave; what the field shows; keys typed on the simulated keyboard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios_data_area.h"
#include "platform/sim/machine.h"
#include "tests/unit/screen/screen_support.h"
#include "vellimar/screen/entry_field.h"
#include "vellimar/screen/keyboard.h"
#include "vellimar/screen/screen.h"

namespace {

using namespace screen;
using namespace screen_test;
using platform::sim::pc;

// In these key words the high byte is the scan code and the low byte the character, which is 0 for
// keys such as the arrows that have none.
constexpr uint16_t enter = 0x1C0D;
constexpr uint16_t esc = 0x011B;
constexpr uint16_t right = 0x4D00;
constexpr uint16_t left = 0x4B00;
constexpr uint16_t backspace = 0x0E08;
constexpr uint16_t del = 0x5300;
constexpr uint16_t ins = 0x5200;
constexpr uint16_t home = 0x4700;
constexpr uint16_t end = 0x4F00;
constexpr uint16_t tab = 0x0F09;
// Tab and Shift+Tab share scan code 0F, so only the low byte tells them apart.
constexpr uint16_t shift_tab = 0x0F00;

// Key word of a plain character; the scan code does not matter to the field.
constexpr uint16_t ch(char c) { return uint16_t(0x1E00 | uint8_t(c)); }

// The scripted key source: hands out the keys in turn and notes the cursor
// index the field shows it at each read.
std::vector<uint16_t> script_keys;
// Index of the next key to hand out. It equals the number of keys read so far, which lets a test
// see whether the field stopped early.
size_t next_script_key;
std::vector<int16_t> index_at_read;

// The key source has no parameter for the case at hand, so the script and its position live in the
// variables above and must be set before edit_field is called.
uint16_t scripted_key(int16_t* cursor_index) {
    // The index is noted before the key is handed out, so entry n shows the effect of the n keys
    // before it. A script of three keys leaves three entries, the first being the index the field
    // started with.
    index_at_read.push_back(*cursor_index);
    if (next_script_key == script_keys.size()) {
        ADD_FAILURE() << "the field asked for more keys than the case has";
        // Esc ends the entry, so a field that reads too far fails the test instead of looping or
        // reading past the end of the vector.
        return esc;
    }
    return script_keys[next_script_key++];
}

// One run of the field: the text and index it starts with, the keys typed, and what must be left
// afterwards.
struct field_case {
    const char* name;
    std::string text;
    int16_t width;
    // May lie outside the field: -1 starts at the first non-blank and 99 at the end of the text,
    // or on the last position when the text fills the field.
    int16_t start_index;
    std::vector<uint16_t> keys;
    std::string result;
    // This can differ from the last entry of positions, because the index handed back is not
    // beyond the end of the text: with "ab" in a field of 6, End pressed twice shows 5 while the
    // result is 2.
    int16_t end_index;
    uint16_t ending_key;
    std::vector<int16_t> positions;  // the cursor index at each key read; empty: not checked
};

// GoogleTest finds this by argument lookup and prints the name in failure messages in place of the
// raw bytes of the struct.
void PrintTo(const field_case& c, std::ostream* os) { *os << c.name; }

// In a full field the last position has rules of its own. With " bcde" in 5 columns, x typed at
// index 4 replaces the e, and the leading blank is given up to shift the text left, which leaves
// "bcdx" and the cursor still at 4. With "abcde" there is no blank to give up, so the result is
// "abcdx". Backspace there removes the character under the cursor: "abcde" becomes "abcd" at 4,
// and the next one removes the d and moves to 3.
const field_case field_case_table[] = {
    {"abc_in_a_70_character_field", "abc", 70, 0, {enter}, "abc", 0, enter, {0}},
    {"typing_into_an_empty_field", "", 10, 0, {ch('h'), ch('i'), enter}, "hi", 2, enter, {0, 1, 2}},
    {"empty_buffer_gives_an_empty_string", "", 10, 5, {enter}, "", 0, enter, {5}},
    {"last_position_of_a_full_field_with_a_leading_blank_shifts_left",
     " bcde",
     5,
     4,
     {ch('x'), enter},
     "bcdx",
     4,
     enter,
     {4, 4}},
    {"last_position_of_a_full_field_keeps_its_length", "abcde", 5, 4, {ch('x'), enter}, "abcdx", 4, enter, {4, 4}},
    {"home_from_inside_the_text_goes_to_the_first_non_blank", "  abc", 10, 4, {home, enter}, "  abc", 2, enter, {4, 2}},
    {"home_on_the_first_non_blank_goes_to_0_and_stays",
     "  abc",
     10,
     2,
     {home, home, enter},
     "  abc",
     0,
     enter,
     {2, 0, 0}},
    {"tab_over_blanks_then_to_the_end_then_to_the_last_position",
     "  abc",
     10,
     0,
     {tab, tab, tab, tab, enter},
     "  abc",
     5,
     enter,
     {0, 2, 5, 9, 9}},
    {"shift_tab_back_to_the_end_the_first_non_blank_and_0",
     "  abc",
     10,
     9,
     {shift_tab, shift_tab, shift_tab, enter},
     "  abc",
     0,
     enter,
     {9, 5, 2, 0}},
    {"end_goes_to_the_end_of_text_then_to_the_last_position", "ab", 6, 0, {end, end, enter}, "ab", 2, enter, {0, 2, 5}},
    {"backspace_at_0_does_nothing", "abc", 10, 0, {backspace, enter}, "abc", 0, enter, {0, 0}},
    {"backspace_removes_the_character_before_the_cursor", "abc", 10, 2, {backspace, enter}, "ac", 1, enter, {2, 1}},
    // The cursor cannot stand behind the last character of a full field.
    {"backspace_at_the_end_of_a_full_field_removes_its_last_character",
     "abcde",
     5,
     99,
     {backspace, backspace, enter},
     "abc",
     3,
     enter,
     {4, 4, 3}},
    {"backspace_after_typing_into_the_last_position_removes_what_was_typed",
     "abcd",
     5,
     4,
     {ch('x'), backspace, enter},
     "abcd",
     4,
     enter,
     {4, 4, 4}},
    {"del_removes_the_character_at_the_cursor", "abc", 10, 1, {del, enter}, "ac", 1, enter, {1, 1}},
    {"right_at_the_last_position_scrolls_a_leading_blank_away", " ab", 3, 2, {right, enter}, "ab", 2, enter, {2, 2}},
    {"right_at_the_last_position_without_a_leading_blank_stays", "abc", 3, 2, {right, enter}, "abc", 2, enter, {2, 2}},
    {"left_at_0_scrolls_right_when_the_last_position_is_blank", "ab", 4, 0, {left, enter}, " ab", 0, enter, {0, 0}},
    {"left_at_0_on_a_full_field_stays", "abcd", 4, 0, {left, enter}, "abcd", 0, enter, {0, 0}},
    {"insert_mode_opens_a_place", "abc", 10, 1, {ins, ch('x'), ins, ch('y'), enter}, "axyc", 3, enter, {1, 1, 2, 2, 3}},
    {"insert_in_a_full_field_drops_the_last_character",
     "abcd",
     4,
     0,
     {ins, ch('x'), enter},
     "xabc",
     1,
     enter,
     {0, 0, 1}},
    {"start_index_beyond_the_field_is_the_end_of_text", "  abc", 10, 99, {enter}, "  abc", 5, enter, {5}},
    {"negative_start_index_is_the_first_non_blank", "  abc", 10, -1, {enter}, "  abc", 2, enter, {2}},
    {"separate_cursor_keys_act_as_their_keypad_twins",
     "abc",
     10,
     0,
     {0x4DE0, 0x4DE0, 0x4BE0, enter},
     "abc",
     1,
     enter,
     {0, 1, 2, 1}},
    {"text_longer_than_the_field_is_cut", "abcdefgh", 4, 0, {enter}, "abcd", 0, enter, {0}},
    {"inner_blanks_stay", "a b", 10, 3, {enter}, "a b", 3, enter, {3}},
    {"esc_ends_the_entry", "abc", 10, 1, {ch('z'), esc}, "azc", 2, esc, {1, 2}},
    {"function_keys_end_the_entry", "abc", 10, 0, {0x3B00}, "abc", 0, 0x3B00, {0}},
    {"keys_with_bit_15_end_the_entry", "abc", 10, 0, {0x8500}, "abc", 0, 0x8500, {0}},
    {"ctrl_g_is_typed_not_taken_as_a_control_key", "", 10, 0, {0x2207, enter}, "\x07", 1, enter, {0, 1}},
    {"characters_above_127_are_typed", "", 10, 0, {0x3082, enter}, "\x82", 1, enter, {0, 1}},
};

class entry_field_keys : public ::testing::TestWithParam<field_case> {
protected:
    // The script has to be rewound for each case, since its variables outlive the fixture object.
    void SetUp() override {
        reset_screen();
        script_keys = GetParam().keys;
        next_script_key = 0;
        index_at_read.clear();
    }
};

TEST_P(entry_field_keys, leave_the_expected_text_index_and_key) {
    const field_case& c = GetParam();
    // The buffer needs the width plus a terminator, or the whole text plus a terminator when the
    // text is longer than the field: "abcdefgh" in a field of 4 takes 9 bytes, "abc" in a field of
    // 70 takes 71. The zero fill terminates the copied text.
    std::vector<char> buffer(size_t(std::max<int>(c.width + 1, int(c.text.size()) + 1)), '\0');
    std::copy(c.text.begin(), c.text.end(), buffer.begin());
    // A copy, because edit_field takes the start index and gives back the end index through the
    // same pointer.
    int16_t index = c.start_index;

    const uint16_t key = edit_field(buffer.data(), c.width, &index, scripted_key);

    EXPECT_EQ(std::string(buffer.data()), c.result);
    EXPECT_EQ(index, c.end_index);
    EXPECT_EQ(key, c.ending_key);
    // Together with the failure raised in scripted_key this pins the ending exactly: neither a key
    // too few nor a key too many may be read.
    EXPECT_EQ(next_script_key, c.keys.size()) << "keys left unread";
    EXPECT_EQ(index_at_read, c.positions);
}

// GoogleTest builds test names from this string, so a name in the table must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(sequences, entry_field_keys, ::testing::ValuesIn(field_case_table),
                         [](const auto& test) { return std::string(test.param.name); });

class entry_field_screen : public ::testing::Test {
protected:
    void SetUp() override { reset_screen(); }
};

// What the screen and cursor look like at each key read.
struct field_view {
    std::string cells;
    uint8_t attribute;
    // The row is in the high byte and the column in the low byte, so 050B is row 5, column 11.
    uint16_t cursor_word;
    uint16_t cursor_shape;
};
std::vector<field_view> views;

// Works as a key source that takes a picture first: what is stored is the state the field has
// drawn by the time it waits for a key. The key itself then comes from scripted_key, so the script
// must be set up here too.
uint16_t look_then_script(int16_t* cursor_index) {
    field_view v;
    // The six cells at column 10 of row 5 are fixed to where the test below places its field. The
    // cast keeps the low byte of the cell, the character.
    for (int column = 10; column < 16; ++column) v.cells += char(cell_at(column, 5));
    v.attribute = uint8_t(cell_at(10, 5) >> 8);
    // The cursor is read from the BIOS data area and not from display_state, so the views follow
    // the hardware cursor while the logical one is checked apart.
    v.cursor_word = platform::peek16(platform::bios_data::cursor_position(0));
    v.cursor_shape = platform::peek16(platform::bios_data::cursor_shape);
    views.push_back(v);
    return scripted_key(cursor_index);
}

// Index 1 in a field at column 10 puts the cursor at column 11. The x overtypes the b and moves it
// to column 12, and Ins changes the shape that the third view sees.
TEST_F(entry_field_screen, the_field_is_drawn_in_place_with_the_cursor_and_shape_of_the_mode) {
    display_state.column = 10;
    display_state.row = 5;
    display_state.attribute = 0x1E;
    script_keys = {ch('x'), ins, enter};
    next_script_key = 0;
    views.clear();
    // Six characters for the width and one for the terminator.
    char buffer[7] = "abc";
    int16_t index = 1;
    edit_field(buffer, 6, &index, look_then_script);

    ASSERT_EQ(views.size(), 3u);
    EXPECT_EQ(views[0].cells, "abc   ");
    EXPECT_EQ(views[0].attribute, 0x1E);
    EXPECT_EQ(views[0].cursor_word, 0x050B);
    EXPECT_EQ(views[0].cursor_shape, display_state.normal_cursor);
    EXPECT_EQ(views[1].cells, "axc   ");
    EXPECT_EQ(views[1].cursor_word, 0x050C);
    EXPECT_EQ(views[2].cursor_shape, display_state.insert_cursor);
    EXPECT_EQ(display_state.column, 10) << "the field leaves the logical cursor where it was";
    EXPECT_EQ(display_state.row, 5);
    EXPECT_EQ(insert_mode, 0xFFFF) << "the mode is kept for the next field";
}

// The field gets "dir" with the cursor at 3, Left moves it to 2, and Backspace removes the i
// before it, which leaves "dr" with the cursor at 1.
TEST_F(entry_field_screen, keys_typed_on_the_keyboard_reach_the_field_through_get_key) {
    pc().type_text("dir");
    pc().tap_key(0x4B, true);  // grey Left: 4BE0
    pc().tap_key(0x0E);        // Backspace
    pc().type_char('\r');
    char buffer[71] = "";
    int16_t index = 0;
    EXPECT_EQ(edit_field(buffer, 70, &index, get_key), enter);
    EXPECT_EQ(std::string(buffer), "dr");
    EXPECT_EQ(index, 1);
}

// The script is empty, so a single key read would already fail the test; the return value 0 stands
// for no ending key.
TEST_F(entry_field_screen, a_width_below_1_returns_at_once_and_leaves_the_buffer) {
    script_keys.clear();
    next_script_key = 0;
    char buffer[4] = "abc";
    int16_t index = 0;
    EXPECT_EQ(edit_field(buffer, 0, &index, scripted_key), 0);
    EXPECT_EQ(std::string(buffer), "abc");
}

}  // namespace
