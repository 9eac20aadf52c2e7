// The status area, the key-status rows, the Go to number field and the save areas under popups.
#include "qxdedit/status_area.h"

#include <gtest/gtest.h>

#include <cstring>

#include "qxdedit/data_entry.h"
#include "qxdedit/display_modes.h"
#include "qxdedit/file_actions.h"
#include "qxdedit/screen_io.h"
#include "qxdedit/work_area.h"
#include "tests/unit/qxdedit/editor_fixture.h"

using namespace qxdedit;
using namespace qxdedit_test;

namespace {

// The tests draw parts of the editor's screen, then read cells back as text, as an attribute or as
// a 16-bit word with the attribute in the high byte. Records go into the work area through load,
// and current then picks one line and passes its status bytes to keybd_status, so load has to come
// first. The other tests set the editor's global mode structs, feed keys to the number field, or
// nest saves of screen areas and compare the whole screen afterwards.
class status_test : public editor_fixture {
protected:
    void load(const std::vector<script::script_record>& rs) {
        clear_work_area();
        for (size_t i = 0; i < rs.size(); ++i) work_area.slots[i] = rs[i];
    }
    void current(uint16_t line) {
        data_window.line = line;
        const auto& r = work_area.slots[line - 1];
        keybd_status(uint16_t(r.bytes[1] << 8 | r.bytes[2]));
    }
};

TEST_F(status_test, the_status_area_shows_the_modes_and_the_open_script) {
    status_routine();
    EXPECT_EQ(row_text(4, 19, 12), "Single Entry");
    EXPECT_EQ(attribute_at(4, 19), 0x7E);
    // 0x7720 is a space whose foreground and background are both colour 7, so a mode that is off
    // leaves a blank field.
    EXPECT_EQ(cell_at(5, 19), 0x7720);
    EXPECT_EQ(cell_at(4, 36), 0x7720);
    EXPECT_EQ(row_text(19, 28, 15), "Open File: None");
    EXPECT_EQ(attribute_at(19, 50), display.highlight);

    entry.all_keys = 1;
    auto_save.on = 1;
    data_window.dual = 1;
    open_script.is_open = 1;
    std::strcpy(open_script.name, "demo.qxd");
    status_routine();
    EXPECT_EQ(row_text(5, 19, 13), "All Keys Mode");
    // The trailing space matters: Dual Column is one letter shorter than Single Entry, so column
    // 30 has to lose the old y.
    EXPECT_EQ(row_text(4, 19, 12), "Dual Column ");
    EXPECT_EQ(cell_at(4, 30), 0x7720);
    EXPECT_EQ(row_text(4, 36, 9), "Auto Save");
    EXPECT_EQ(row_text(19, 28, 19), "Open File: demo.qxd");
}

TEST_F(status_test, key_status_rows_show_the_current_records_flags_and_the_typed_text_around_it) {
    std::vector<script::script_record> rs = typed("hello");
    load(rs);
    work_area.slots[2].bytes[1] = 0x60;  // Num Lock and Caps Lock
    work_area.slots[3].bytes[1] = 0xFF;
    current(3);
    // 0x60 sets two flags. The labels of the clear flags are blanked at full width, so Nl and Cl
    // keep their columns.
    EXPECT_EQ(row_text(19, 5, 22),
              "\xDB"
              "            Nl Cl   \xDB");
    current(4);
    EXPECT_EQ(row_text(19, 5, 22), "\xDBSs C  A  Sl Nl Cl In\xDB");
    EXPECT_EQ(attribute_at(19, 12), 0x1E);

    current(6);
    EXPECT_EQ(row_text(18, 3, 7), "hello^ ");
    EXPECT_EQ(attribute_at(18, 3), 0x0F);
    EXPECT_EQ(cell_at(18, 8), 0x8F00 | '^');

    rs.push_back(key(0x1C0D));
    for (auto r : typed("ab")) rs.push_back(r);
    load(rs);
    current(9);
    EXPECT_EQ(row_text(18, 3, 4), "ab^ ");
    current(7);
    EXPECT_EQ(row_text(18, 3, 4), "ab^ ") << "the line before is not printable: the run starts at the current line";

    std::vector<script::script_record> long_run(80, key(key_of('x')));
    load(long_run);
    current(70);
    EXPECT_EQ(row_text(18, 3, 65), std::string(65, 'x'));
    EXPECT_NE(char(cell_at(18, 68)), 'x') << "nothing beyond 65 cells";
}

TEST_F(status_test, the_go_to_field_takes_up_to_four_digits) {
    struct {
        const char* what;
        std::vector<uint16_t> keys;
        uint16_t value;
        size_t beeps;
    } cases[] = {
        {"1, 2, Backspace, Enter", {key_of('1'), key_of('2'), backspace, enter}, 1, 0},
        {"four digits end at once", {key_of('1'), key_of('2'), key_of('3'), key_of('4')}, 1234, 0},
        {"Esc cancels", {key_of('7'), escape}, 0, 0},
        {"Up cancels", {key_of('7'), up_grey}, 0, 0},
        {"a letter beeps, Down beeps", {key_of('a'), down, key_of('9'), enter}, 9, 2},
        {"nothing typed", {enter}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        for (uint16_t k : c.keys) keys({k});
        EXPECT_EQ(get_goto_integer(4, 29), c.value);
        // An empty queue shows that the fourth digit ended the field without an Enter, and that
        // the cancelling keys were taken.
        EXPECT_EQ(keys_left(), 0u);
        EXPECT_EQ(beeps(), c.beeps);
    }
    reset();
    keys({key_of('1'), key_of('2'), backspace, enter});
    get_goto_integer(4, 29);
    // Backspace blanks the cell of the 2 with the field's own attribute, while the 1 stays in the
    // first cell.
    EXPECT_EQ(cell_at(4, 30), 0x5720);
    EXPECT_EQ(cell_at(4, 29), 0x0700 | '1');
}

TEST_F(status_test, a_popup_over_the_data_window_leaves_it_exactly_as_it_was) {
    load(typed("popup"));
    show_from_line(1);
    status_routine();
    current(1);
    std::vector<uint16_t> before;
    for (int i = 0; i < 2000; ++i) before.push_back(cell_at(i / 80, i % 80));
    video_s(1);
    video_sp(1);
    put_up_window_data({3, 10, 7, 62}, 0x1234);
    video_s10(1);
    put_up_window_data({3, 10, 7, 62}, 0x4321);
    video_s10(0);
    // Saves nest and are undone in reverse order. Ending the inner one brings back the first
    // popup's fill, not the data window beneath it.
    EXPECT_EQ(cell_at(5, 20), 0x1234);
    video_sp(0);
    // These cells are overwritten after video_sp has restored its part, so only the outermost
    // restore can bring them back.
    for (int row = 7; row <= 16; ++row) fill_cells(uint8_t(row), 4, 64, 0x5555);
    fill_cells(19, 4, 26, 0x5555);
    video_s(0);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(cell_at(i / 80, i % 80), before[size_t(i)]) << "cell " << i;
}

}  // namespace
