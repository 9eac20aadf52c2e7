// The mask editor: its help box drawn and moved out of the cursor's way, marking with Space and Shift+arrows, the two
// kinds of mask, cancelling.
#include "vellimar/engine/mask_editor.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "tests/unit/engine/recorder_fixture.h"
#include "vellimar/engine/highlight.h"
#include "vellimar/engine/live_screen.h"
#include "vellimar/screen/screen.h"

namespace {

using namespace engine_test;

std::vector<uint16_t> whole_screen() {
    std::vector<uint16_t> cells;
    for (int i = 0; i < 80 * 25; ++i) cells.push_back(live_cell(i % 80, i / 80));
    return cells;
}

struct held_key {
    uint16_t key;
    bool shift;
};

class mask_editor : public recorder_fixture {
protected:
    // Runs the editor on `keys`, each with left Shift held or not; the
    // screen and the hardware cursor are noted at every key read.
    // The BIOS buffer holds 15 keys, so each key is typed as the one
    // before it is read.
    bool edit(const std::vector<held_key>& keys, bool enable_areas) {
        size_t next = 0;
        type_key(keys[0].key);
        screens.clear();
        cursors.clear();
        watch_key_reads([&] {
            screens.push_back(whole_screen());
            cursors.push_back(engine::read_cursor_position());
            platform::poke8(platform::bios_data::shift_flags, keys[next].shift ? 0x02 : 0x00);
            if (++next < keys.size()) type_key(keys[next].key);
        });
        return engine::mask_editor(mask, enable_areas);
    }
    script::blockout_mask mask{};
    std::vector<std::vector<uint16_t>> screens;
    std::vector<uint16_t> cursors;
};

std::vector<held_key> plain(const std::vector<uint16_t>& keys) {
    std::vector<held_key> out;
    for (uint16_t k : keys) out.push_back({k, false});
    return out;
}

TEST_F(mask_editor, the_help_box_is_drawn_cell_exact_in_the_highlight_attributes) {
    const std::vector<uint16_t> before = whole_screen();
    ASSERT_FALSE(edit(plain({key_esc}), true));
    // The fixture's screen uses every background but 7.
    EXPECT_EQ(engine::highlight_attribute, 0x70);
    std::vector<uint16_t> expected = before;
    auto put = [&](int column, int row, const std::string& text, uint8_t attribute) {
        for (size_t i = 0; i < text.size(); ++i)
            expected[size_t(row * 80 + column) + i] = uint16_t(attribute << 8 | uint8_t(text[i]));
    };
    const int left = 80 - 55, top = 17;
    put(left, top, "\xDA" + std::string(52, '\xC4') + "\xBF", 0x70);
    const char* const lines[] = {"Define the screen blockout mask.", "Use Arrow keys to select position; hold down",
                                 "Shift while pressing arrow key to toggle blockout.",
                                 "Press RETURN when done; press ESC to abort."};
    for (int line = 1; line <= 5; ++line) {
        std::string inner(52, ' ');
        if (line <= 4) inner.replace(1, std::string(lines[line - 1]).size(), lines[line - 1]);
        put(left, top + line, "\xB3" + inner + "\xB3", 0x70);
    }
    put(left, top + 6, "\xC0" + std::string(52, '\xC4') + "\xD9", 0x70);
    for (int row = top + 1; row <= top + 7; ++row) put(left + 54, row, "\xDB", 0x00);
    put(left + 1, top + 7, std::string(54, '\xDB'), 0x00);
    ASSERT_EQ(screens.size(), 1u);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(screens[0][i], expected[i]) << "column " << i % 80 << " row " << i / 80;
    EXPECT_EQ(whole_screen(), before) << "cancelled: the screen is as it was";
}

TEST_F(mask_editor, shift_right_five_times_marks_columns_0_to_4_and_leaves_the_cursor_on_5) {
    const std::vector<uint16_t> before = whole_screen();
    std::vector<held_key> keys(5, held_key{key_right, true});
    keys.push_back({key_enter, false});
    ASSERT_TRUE(edit(keys, true));
    EXPECT_EQ(cursors.back(), 5u);
    const std::vector<uint16_t>& shown = screens.back();
    for (int column = 0; column < 7; ++column) {
        const uint16_t cell = shown[size_t(column)];
        EXPECT_EQ(uint8_t(cell), uint8_t(before[size_t(column)])) << column;
        EXPECT_EQ(cell >> 8 == 0x70, column < 5) << "marked cells show highlighted, column " << column;
    }
    for (int column = 0; column < 80; ++column)
        for (int row = 0; row < 25; ++row)
            EXPECT_EQ(script::is_cell_compared(mask, 80, uint16_t(column), uint16_t(row)), row == 0 && column < 5);
    EXPECT_EQ(whole_screen(), before);
}

TEST_F(mask_editor, disable_areas_inverts_the_mask_so_marked_cells_are_blocked) {
    std::vector<held_key> keys = {{key_space, false}, {key_down, true},   {key_end, false},   {key_space, false},
                                  {key_home, false},  {key_space, false}, {key_space, false}, {key_enter, false}};
    ASSERT_TRUE(edit(keys, false));
    std::vector<std::pair<int, int>> blocked;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            if (!script::is_cell_compared(mask, 80, uint16_t(column), uint16_t(row))) blocked.push_back({column, row});
    // Space on 0,0 then Shift+Down toggles it back off; End and Space mark
    // 0,24; Home with two Spaces leaves 0,0 unmarked.
    EXPECT_EQ(blocked, (std::vector<std::pair<int, int>>{{0, 24}}));
    for (size_t i = 25 * 10; i < script::mask_size; ++i) EXPECT_EQ(mask.bytes[i], 0xFF) << i;
}

TEST_F(mask_editor, enable_areas_with_nothing_marked_compares_nothing) {
    ASSERT_TRUE(edit(plain({key_right, key_down, key_enter}), true));
    for (uint8_t byte : mask.bytes) ASSERT_EQ(byte, 0);
    EXPECT_EQ(cursors.back(), 0x0101u) << "the hardware cursor follows the editing position";
}

TEST_F(mask_editor, the_cursor_stops_at_the_edges) {
    ASSERT_TRUE(edit(plain({key_left, key_up, key_end, key_down, key_home, 0x4F00, key_enter}), true));
    const std::vector<uint16_t> expected = {0x0000, 0x0000, 0x0000, 0x1800, 0x1800, 0x0000, 0x1800};
    EXPECT_EQ(cursors, expected);
}

TEST_F(mask_editor, the_help_box_moves_away_from_the_cursor_and_back) {
    std::vector<uint16_t> keys(13, key_down);
    keys.insert(keys.end(), 3, key_up);
    keys.push_back(key_esc);
    ASSERT_FALSE(edit(plain(keys), true));
    auto box_at_top = [](const std::vector<uint16_t>& screen) { return uint8_t(screen[0]) == 0xDA; };
    auto box_at_bottom = [](const std::vector<uint16_t>& screen) { return uint8_t(screen[17 * 80 + 25]) == 0xDA; };
    for (size_t read = 0; read < screens.size(); ++read) {
        const int row = cursors[read] >> 8;
        SCOPED_TRACE("cursor row " + std::to_string(row) + ", read " + std::to_string(read));
        // Down to row 12 the box stays below; from 13 it is on top, and it
        // comes back once the cursor is at row 10 again.
        const bool top = (read >= 13 && row > 10);
        EXPECT_EQ(box_at_top(screens[read]), top);
        EXPECT_EQ(box_at_bottom(screens[read]), !top);
    }
}

// A cell marked where the box later covers shows marked again once the box
// has moved on, and as the program wrote it after the editing.
TEST_F(mask_editor, a_marked_cell_under_the_help_box_shows_marked_when_the_box_moves_on) {
    const std::vector<uint16_t> before = whole_screen();
    std::vector<uint16_t> keys(13, key_down);  // row 13: the box goes to the top
    keys.insert(keys.end(), 30, key_right);    // column 30
    keys.insert(keys.end(), 7, key_down);      // row 20, where the box sits below
    keys.push_back(key_space);                 // marks (30, 20)
    keys.insert(keys.end(), 10, key_up);       // row 10: the box comes back over it
    keys.insert(keys.end(), 3, key_down);      // row 13: and goes to the top again
    keys.push_back(key_enter);
    ASSERT_TRUE(edit(plain(keys), true));
    const size_t covered = 13 + 30 + 7 + 1 + 10, uncovered = keys.size() - 1;
    ASSERT_EQ(screens.size(), keys.size());
    EXPECT_EQ(screens[covered][20 * 80 + 30], uint16_t(0x7000 | 'f')) << "the box's third line covers it";
    EXPECT_EQ(screens[uncovered][20 * 80 + 30], uint16_t(0x7000 | uint8_t(before[20 * 80 + 30])));
    EXPECT_EQ(screens[uncovered][20 * 80 + 31], before[20 * 80 + 31]);
    EXPECT_EQ(whole_screen(), before);
}

// The 54-column box does not fit 40 columns: there it is 38 x 8, the same
// words in six shorter lines, at column 40 - 39 of row 16 below and at the
// top-left corner above, cell exact, and every cell it covered comes back.
TEST_F(mask_editor, on_40_columns_the_help_box_is_narrower_and_its_lines_shorter_at_both_places) {
    platform::biosregs r;
    platform::initregs(r);
    r.ax = 0x0001;  // INT 10h AH=00h: 40 x 25 colour text
    platform::intcall(0x10, r, r);
    screen::read_video_state();  // as the recording popup does when it opens
    auto screen_40 = [] {
        std::vector<uint16_t> cells;
        for (int i = 0; i < 40 * 25; ++i) cells.push_back(live_cell(i % 80, i / 80));
        return cells;
    };
    for (int i = 0; i < 40 * 25; ++i) put_live_cell(i % 80, i / 80, uint16_t((0x11 + i % 0x6E) << 8 | ('A' + i % 26)));
    const std::vector<uint16_t> before = screen_40();
    std::vector<uint16_t> keys(13, key_down);  // row 13: the box goes to the top
    keys.push_back(key_esc);
    ASSERT_FALSE(edit(plain(keys), true));
    EXPECT_EQ(screen_40(), before);

    const char* const lines[] = {"Define the screen blockout mask.", "Use Arrow keys to select position;",
                                 "hold down Shift while pressing",   "arrow key to toggle blockout.",
                                 "Press RETURN when done;",          "press ESC to abort."};
    auto expected_at = [&](int left, int top) {
        std::vector<uint16_t> expected = before;
        auto put = [&](int column, int row, const std::string& text, uint8_t attribute) {
            for (size_t i = 0; i < text.size(); ++i)
                expected[size_t(row * 40 + column) + i] = uint16_t(attribute << 8 | uint8_t(text[i]));
        };
        const uint8_t box = engine::highlight_attribute, shadow = engine::highlight_shadow_attribute;
        put(left, top, "\xDA" + std::string(36, '\xC4') + "\xBF", box);
        for (int line = 1; line <= 6; ++line) {
            std::string inner(36, ' ');
            inner.replace(1, std::string(lines[line - 1]).size(), lines[line - 1]);
            put(left, top + line, "\xB3" + inner + "\xB3", box);
        }
        put(left, top + 7, "\xC0" + std::string(36, '\xC4') + "\xD9", box);
        for (int row = top + 1; row <= top + 8; ++row) put(left + 38, row, "\xDB", shadow);
        put(left + 1, top + 8, std::string(38, '\xDB'), shadow);
        return expected;
    };
    struct place_case {
        const char* what;
        size_t read;  // the key read that finds the box there
        int left, top;
    };
    const place_case place_case_table[] = {{"below", 0, 1, 16}, {"on top", 13, 0, 0}};
    ASSERT_EQ(screens.size(), keys.size());
    for (const place_case& c : place_case_table) {
        SCOPED_TRACE(c.what);
        const std::vector<uint16_t> expected = expected_at(c.left, c.top);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(screens[c.read][i], expected[i]) << "column " << i % 40 << " row " << i / 40;
    }
}

}  // namespace
