// Records as line text in each display mode, the windows drawn from them and the cursor motions at their edges.
#include "qxdedit/display_modes.h"

#include <gtest/gtest.h>

#include "qxdedit/screen_io.h"
#include "qxdedit/work_area.h"
#include "tests/unit/qxdedit/editor_fixture.h"

using namespace qxdedit;
using namespace qxdedit_test;

namespace {

// The Alt bit of the BIOS shift flags, for the second argument of key().
constexpr uint8_t alt = 0x08;

using records = std::vector<script::script_record>;

// Puts records straight into work_area.slots and calls the drawing and motion functions directly,
// so no key is fed here. Results are read from two sides that must agree: the data_window fields
// and the cells in video memory.
class page_test : public editor_fixture {
protected:
    void load(const records& rs) {
        // Cleared first so that a second, shorter list in the same test is followed by empty slots
        // and not by the remains of the first.
        clear_work_area();
        for (size_t i = 0; i < rs.size(); ++i) work_area.slots[i] = rs[i];
    }
    std::string text_of(const script::script_record& r) {
        char out[12];
        record_text(r, out);
        return out;
    }
    // The record part of every view line from 1 to n.
    std::vector<std::string> view_lines(uint16_t n) {
        std::vector<std::string> out;
        uint16_t slot = 0;
        for (uint16_t i = 0; i < n; ++i) {
            char text[view_text_size];
            // view_line takes the slot a line starts in and returns the slot of the next one, so
            // the calls must run in order from slot 0.
            slot = view_line(slot, text);
            out.push_back(text);
        }
        return out;
    }
    // Where the cursor is: line, row and the column of its line.
    void expect_at(uint16_t line, uint8_t row, bool right_column, uint16_t top) {
        EXPECT_EQ(data_window.line, line);
        EXPECT_EQ(data_window.row, row);
        EXPECT_EQ(data_window.in_right_column, right_column ? 1 : 0);
        EXPECT_EQ(data_window.top_line, top);
        const int column = right_column ? 25 : 4;
        EXPECT_EQ(attribute_at(row, column), display.highlight) << "the current line is highlighted";
        EXPECT_EQ(row_text(row, column, 5).substr(0, std::to_string(line).size() + 1), std::to_string(line) + ":");
    }
};

// An extended key without Alt is followed by three spaces, the same kind of key with Alt is not.
// The low byte alone does not decide: 48E0h is the grey Up key, while 00E1h, with no scan code, is
// a character.
TEST_F(page_test, every_record_kind_and_key_form_has_its_line_text) {
    struct {
        const char* what;
        script::script_record record;
        const char* text;
    } cases[] = {
        {"capture", script::make_screen_record(80, 4096, 0, 0, 5), "Capt"},
        {"palette", script::make_palette_record(5), "Pal"},
        {"delay", script::make_delay_record(100), "Delay"},
        {"reset", script::make_reset_record(0), "Reset"},
        {"letter", key(0x1E61), "a"},
        {"code page 437 character", key(0x00E1), "\xE1"},
        {"Enter", key(0x1C0D), "^M"},
        {"Esc", key(0x011B), "^["},
        {"Ctrl+A", key(0x1E01), "^A"},
        {"empty slot", script::script_record{}, ""},
        {"the editor's Escape entry", key(0x0005), "^["},
        {"the editor's F11 entry", key(0x0007), "F11"},
        {"item 4 shows nothing", key(0x0004), ""},
        {"Shift+F3", key(0x5600, 0x02), "F3   "},
        {"Ctrl+F10", key(0x6700, 0x04), "F10   "},
        {"F11", key(0x8500), "F11   "},
        {"Ctrl+F12", key(0x8A00), "F12   "},
        {"Home", key(0x4700), "Home   "},
        {"grey Up", key(0x48E0), "Up   "},
        {"PgDn", key(0x5100), "P Dn   "},
        {"Del", key(0x5300), "Del   "},
        {"an extended key without a name", key(0x2A00), "#2A   "},
        {"Alt+F2", key(0x6900, alt), "F2"},
        {"Alt+F11", key(0x8B00, alt), "F11"},
        {"Alt+Q", key(0x1000, alt), "q"},
        {"Alt+X", key(0x2D00, alt), "x"},
        {"Alt+9", key(0x8000, alt), "9"},
        {"Alt+= ", key(0x8300, alt), "="},
        {"Alt with no letter", key(0x0100, alt), "#01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text_of(c.record), c.text);
    }
}

TEST_F(page_test, view_lines_join_typed_keys_and_give_the_others_lines_of_their_own) {
    // Enter ends a line and stays on it, a capture stands alone, and an extended key without Alt
    // ends its line: F1 closes "^F1", so Alt+Q starts a new line, which runs on through Alt+F1
    // until Up closes it.
    records rs = typed("ab");
    rs.push_back(key(0x1C0D));
    for (auto r : typed("cd")) rs.push_back(r);
    rs.push_back(script::make_screen_record(80, 4096, 0, 0, 0));
    rs.push_back(key(0x3B00));
    rs.push_back(key(0x1000, alt));
    rs.push_back(key(0x6800, alt));
    rs.push_back(key(0x4800));
    rs.push_back(key(0x7A));
    load(rs);
    EXPECT_EQ(view_lines(6), (std::vector<std::string>{"ab^M", "cd", "Capt", "^F1", "qF1^Up", "z"}));

    records seventy;
    for (int i = 0; i < 70; ++i) seventy.push_back(key(key_of(char('a' + i % 26))));
    load(seventy);
    const auto lines = view_lines(3);
    EXPECT_EQ(lines[0].size(), 61u);
    EXPECT_EQ(lines[1], "jklmnopqr");
    EXPECT_EQ(lines[2], "") << "the first empty slot is an empty line";
    EXPECT_EQ(view_line_start(2), 61);
    go_to_page(2);
    EXPECT_EQ(row_text(7, 4, 12), "2:jklmnopqr ");
}

TEST_F(page_test, single_dual_and_view_windows_show_the_lines_from_the_top_line) {
    records rs = typed("hi");
    rs.push_back(script::make_palette_record(0));
    rs.push_back(key(0x4F00));
    load(rs);
    show_from_line(1);
    EXPECT_EQ(row_text(7, 4, 10), "1:h       ");
    EXPECT_EQ(row_text(9, 4, 10), "3:Pal     ");
    EXPECT_EQ(row_text(10, 4, 10), "4:End     ");
    EXPECT_EQ(row_text(16, 4, 10), "10:       ");
    expect_at(1, 7, false, 1);
    EXPECT_EQ(attribute_at(8, 4), 0x07);

    data_window.dual = 1;
    show_from_line(1);
    EXPECT_EQ(row_text(7, 25, 10), "11:       ");
    EXPECT_EQ(row_text(16, 25, 10), "20:       ");

    data_window.dual = 0;
    show_from_line(last_top_line + 100);
    EXPECT_EQ(data_window.top_line, last_top_line) << "a line past 2028 goes to 2028";

    go_to_page(1);
    EXPECT_EQ(row_text(7, 4, 10), "1:hi      ");
    EXPECT_EQ(row_text(8, 4, 10), "2:Pal     ");
    EXPECT_EQ(row_text(9, 4, 10), "3:^End    ");
    EXPECT_EQ(row_text(10, 4, 10), "4:        ");
}

TEST_F(page_test, single_mode_moves_within_the_window_and_scrolls_at_its_edges) {
    load(typed("abcdefghijklmnop"));
    show_from_line(1);
    // Nine steps take the cursor from row 7 to row 16 under the same top line; the tenth has no
    // row left and moves the window instead. In this mode the line is the top line + row - 7.
    for (int i = 0; i < 9; ++i) cursor_motions(down);
    expect_at(10, 16, false, 1);
    cursor_motions(down);
    expect_at(11, 16, false, 2);
    EXPECT_EQ(row_text(7, 4, 3), "2:b");
    EXPECT_EQ(data_window.at_last_row, 1);
    for (int i = 0; i < 9; ++i) cursor_motions(up);
    expect_at(2, 7, false, 2);
    EXPECT_EQ(data_window.at_last_row, 0);
    cursor_motions(up);
    expect_at(1, 7, false, 1);
    cursor_motions(up);
    expect_at(1, 7, false, 1);
    cursor_motions(left);
    cursor_motions(right);
    expect_at(1, 7, false, 1);
    page_down();
    expect_at(11, 16, false, 2);
    page_up();
    expect_at(1, 7, false, 1);
}

TEST_F(page_test, the_cursor_never_leaves_the_2048_slots) {
    show_from_line(last_top_line);
    for (int i = 0; i < 40; ++i) cursor_motions(down);
    expect_at(2048, 16, false, 2039);
    EXPECT_EQ(row_text(16, 4, 10), "2048:     ");
    cursor_motions(down);
    update_screen();
    expect_at(2048, 16, false, 2039);

    data_window.dual = 1;
    show_from_line(last_top_line);
    for (int i = 0; i < 40; ++i) cursor_motions(down);
    expect_at(2048, 16, true, 2029);
    EXPECT_EQ(row_text(16, 25, 10), "2048:     ");
    cursor_motions(left);
    expect_at(2038, 16, false, 2029);
    cursor_motions(down);
    cursor_motions(right);
    expect_at(2039, 7, true, 2029);
}

TEST_F(page_test, dual_mode_moves_between_its_columns) {
    data_window.dual = 1;
    show_from_line(1);
    for (int i = 0; i < 9; ++i) cursor_motions(down);
    expect_at(10, 16, false, 1);
    cursor_motions(down);
    expect_at(11, 7, true, 1);
    EXPECT_EQ(attribute_at(16, 4), 0x07);
    cursor_motions(left);
    expect_at(1, 7, false, 1);
    cursor_motions(right);
    expect_at(11, 7, true, 1);
    cursor_motions(up);
    expect_at(10, 16, false, 1);
    cursor_motions(right);
    expect_at(20, 16, true, 1);
    cursor_motions(down);
    expect_at(21, 16, true, 2);
    EXPECT_EQ(data_window.right_at_last_row, 1);
    EXPECT_EQ(row_text(7, 4, 3), "2: ");
    page_up();
    expect_at(1, 7, false, 1);
    page_down();
    expect_at(21, 16, true, 2);
}

}  // namespace
