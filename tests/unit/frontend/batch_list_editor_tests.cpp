// The batch list editor: loading and saving the list's format, and the
// editor's keys from the Editors menu, its screen drawn cell for cell.
#include <string>
#include <vector>

#include "tests/unit/frontend/frontend_fixture.h"
#include "tests/unit/screen/screen_support.h"
#include "text/strings.h"
#include "vellimar/engine/settings.h"
#include "vellimar/frontend/batch_list_editor.h"
#include "vellimar/frontend/keys.h"
#include "vellimar/frontend/menus.h"

namespace {

using namespace frontend;
using namespace frontend_test;

// Checks the batch list on two levels. The first tests put a name into engine::file_name with
// text_name, call load_batch_list and save_batch_list directly, and look at the lines in memory or
// at the file. The others queue keys with keys() and type(), then start menu_bar_loop, which goes
// through the Editors menu into the editor and runs until the keys are used up. The screen, the
// saved file and the number of beeps are examined after that. Keys must therefore be queued before
// the loop starts.
constexpr uint16_t ch(char c) { return character_key(c); }
// The attribute 0x17 with its two colours exchanged, used for the highlighted line.
constexpr uint8_t reversed = 0x71;

void text_name(const char* name) { text::copy_string(engine::file_name, name); }

// The text starts at byte 1 of a line, after a leading byte, and is cut at its first blank. A line
// without a blank is returned whole, since substr then takes everything up to the end.
std::string line_text(int i) {
    std::string text(batch_list[i] + 1);
    return text.substr(0, text.find(' '));
}

class batch_list_file : public frontend_test {};

TEST_F(batch_list_file, loading_keeps_one_empty_line_after_the_text) {
    // lines are the texts expected after loading, and count the number of lines, including an
    // empty one after the text where there is one.
    struct load_case {
        const char* name;
        const char* contents;  // null: no file
        std::vector<std::string> lines;
        uint16_t count;
    };
    // 45 characters are more than a line holds. The first 38 are kept and the other 7 dropped, not
    // carried over into a line of their own, so B.QXD is still the second line.
    const std::string long_list = std::string(45, 'L') + "\r\nB.QXD\r\n";
    // The empty line at the end comes from the last line end in the file: "A.QXD\r\nB.QXD" has
    // none and gives two lines, while three ended lines give four. A missing file and an empty one
    // both give a single empty line, so there is a line to work on in either case.
    const load_case cases[] = {
        {"missing", nullptr, {""}, 1},
        {"empty", "", {""}, 1},
        {"three CR LF lines", "C:\\A.QXD\r\nB.QXD\r\nC.QXD\r\n", {"C:\\A.QXD", "B.QXD", "C.QXD", ""}, 4},
        {"a last line without its end", "A.QXD\r\nB.QXD", {"A.QXD", "B.QXD"}, 2},
        {"line feeds alone", "A.QXD\nB.QXD\n", {"A.QXD", "B.QXD", ""}, 3},
        {"an empty line kept in place", "A.QXD\r\n\r\nB.QXD\r\n", {"A.QXD", "", "B.QXD", ""}, 4},
        {"a line longer than a line holds is cut", long_list.c_str(),
         {std::string(38, 'L'), "B.QXD", ""}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (c.contents) write_file("SUITE.QXB", c.contents);
        text_name("SUITE.QXB");
        load_batch_list();
        EXPECT_EQ(batch_line_count, c.count);
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(line_text(int(i)), c.lines[i]) << "line " << i;
        // Every line still ends within its 41 bytes.
        EXPECT_EQ(batch_list[0][39], '\0');
        EXPECT_EQ(batch_list[0][40], '\0');
    }
}

TEST_F(batch_list_file, a_list_of_more_lines_than_the_editor_holds_keeps_199_and_an_empty_one) {
    std::string many;
    // S0 to S249, so a line's text tells its position in the file.
    for (int i = 0; i < 250; ++i) many += "S" + std::to_string(i) + ".QXD\r\n";
    write_file("BIG.QXB", many);
    text_name("BIG.QXB");
    load_batch_list();
    // 199 lines of text and the empty one. S198 is the last kept, and S199 onwards is dropped.
    EXPECT_EQ(batch_line_count, 200u);
    EXPECT_EQ(line_text(198), "S198.QXD");
    EXPECT_EQ(line_text(199), "");
}

TEST_F(batch_list_file, saving_writes_the_filled_lines_each_cut_at_its_first_blank) {
    write_file("SUITE.QXB", "C:\\A.QXD\r\nC:\\B.QXD\r\n\r\nC:\\D.QXD trailing words\r\n");
    text_name("SUITE.QXB");
    load_batch_list();
    ASSERT_TRUE(save_batch_list());
    // The empty third line is left out, and "trailing words" goes because it stands after a blank.
    // A load followed by a save can thus shorten a file.
    EXPECT_EQ(read_file("SUITE.QXB"), "C:\\A.QXD\r\nC:\\B.QXD\r\nC:\\D.QXD\r\n");
}

class batch_list_editor_test : public frontend_test {
protected:
    // From the Editors menu: the list's name typed in the pick dialog, BEGIN.
    void open_editor_on(const std::string& name) {
        // E opens the Editors menu, B chooses the batch editor, and F3 leads to where the name is
        // typed.
        keys({ch('e'), ch('b'), key_f3});
        type(name);
        // The first Enter takes the typed name and the second presses BEGIN.
        keys({key_enter, key_enter});
    }
    // Gives the pick box three scripts to show. They can be empty, as just their names matter
    // here.
    void scripts() {
        for (const char* name : {"A.QXD", "B.QXD", "C.QXD"}) write_file(name, "");
    }
};

TEST_F(batch_list_editor_test, its_screen_shows_both_boxes_and_the_first_script_picked) {
    scripts();
    open_editor_on("NEW");
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    expected_screen e;
    e.box(5, 4, 72, std::vector<std::string>(17, ""));
    e.put_marked(9, 5, "Current Directory:");
    e.put_marked(28, 5, "C:");
    e.put_marked(12, 6, "Pick Box");
    e.put_marked(46, 6, "Chosen Files");
    e.put(9, 7, "╔══════════════╗", 0x17);
    // The frame characters take several bytes each in the source text, so std::string(40, c)
    // cannot repeat them and the row is built in a loop.
    e.put(31, 7, "╔" + [] { std::string s; for (int i = 0; i < 40; ++i) s += "═"; return s; }() + "╗", 0x17);
    for (int r = 8; r <= 17; ++r) {
        e.put(9, r, "║              ║", 0x17);
        e.put(25, r, "█", 0x00);
        e.put(31, r, "║" + std::string(40, ' ') + "║", 0x17);
        e.put(73, r, "█", 0x00);
    }
    e.put(9, 18, "╚══════════════╝", 0x17);
    e.put(25, 18, "█", 0x00);
    e.put(31, 18, "╚" + [] { std::string s; for (int i = 0; i < 40; ++i) s += "═"; return s; }() + "╝", 0x17);
    e.put(73, 18, "█", 0x00);
    e.put(10, 19, "████████████████", 0x00);
    e.put(32, 19, [] { std::string s; for (int i = 0; i < 41; ++i) s += "█"; return s; }(), 0x00);
    e.put_marked(6, 21, " `1F2`0 - Change Dir   `1F10`0 - Save File   `1Ins`0 - Ins Line   `1Del`0 - Del Line  ");
    // The pick box opens with its first script highlighted, and the other two have the normal
    // colour.
    e.put(11, 8, "A.QXD       ", reversed);
    e.put(11, 9, "B.QXD       ", 0x17);
    e.put(11, 10, "C.QXD       ", 0x17);
    // Cells outside columns 5 to 77 and rows 4 to 23 are copied from the actual screen. The
    // comparison therefore covers the editor and its own surroundings, not the menu behind it.
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            if (r < 4 || r > 23 || c < 5 || c > 77) e.at(c, r) = cell_at(c, r);
    EXPECT_TRUE(screen_is(e));
}

TEST_F(batch_list_editor_test, a_list_made_in_the_editor_is_saved_byte_exact) {
    scripts();
    open_editor_on("SUITE");
    // A into line 0; to line 1; B into it; to line 2; C into it; F10.
    keys({key_enter, key_tab, key_down, key_tab, key_down, key_enter, key_right, key_down, key_left_e0, key_down,
          key_enter, key_f10});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_EQ(read_file("SUITE.QXB"), "C:\\A.QXD\r\nC:\\B.QXD\r\nC:\\C.QXD\r\n");
    EXPECT_EQ(beeps(), 0);
    // Back in the Editors menu, its highlight on Batch File Editor.
    EXPECT_EQ(uint8_t(cell_at(50, 1)), 0xC9);
    EXPECT_TRUE(is_highlighted(51, 3, 21, 0x17));
    // Column 40 of row 12 lay inside the editor's right-hand box. A blank in 0x70 shows that the
    // box has been taken away.
    EXPECT_EQ(cell_at(40, 12), 0x7020);
}

TEST_F(batch_list_editor_test, esc_leaves_without_writing) {
    scripts();
    write_file("SUITE.QXB", "C:\\A.QXD\r\n");
    open_editor_on("SUITE");
    keys({key_enter, key_esc});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    // Enter had picked A.QXD into the list in memory. Esc drops that, and the file keeps its one
    // line.
    EXPECT_EQ(read_file("SUITE.QXB"), "C:\\A.QXD\r\n");
    restart();
    scripts();
    open_editor_on("FRESH");
    keys({key_enter, key_esc});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    // A new list that is left with Esc does not leave even an empty file behind.
    EXPECT_FALSE(file_exists("FRESH.QXB"));
}

TEST_F(batch_list_editor_test, ins_and_del_work_in_the_chosen_box_only) {
    // Keys pressed in the editor on a list of X1, X2 and X3, the file expected after F10, and the
    // number of keys refused with a beep.
    struct edit_case {
        const char* name;
        std::vector<scripted_key> keys;
        const char* saved;
        int beeps;
    };
    const edit_case cases[] = {
        {"Ins before the second line", {key_tab, key_down, key_insert, key_f10}, "X1.QXD\r\nX2.QXD\r\nX3.QXD\r\n", 0},
        {"Del of the first line", {key_tab, key_delete_e0, key_f10}, "X2.QXD\r\nX3.QXD\r\n", 0},
        {"Ins then a pick into the new line",
         {key_tab, key_down, key_insert_e0, key_tab, key_down, key_enter, key_f10},
         "X1.QXD\r\nC:\\B.QXD\r\nX2.QXD\r\nX3.QXD\r\n", 0},
        {"Ins and Del in the pick box beep", {key_insert, key_delete, key_f10}, "X1.QXD\r\nX2.QXD\r\nX3.QXD\r\n", 2},
        {"Enter in the chosen box beeps", {key_tab, key_enter, key_f10}, "X1.QXD\r\nX2.QXD\r\nX3.QXD\r\n", 1},
        {"Down stops at the empty line after the text", {key_tab, key_down, key_down, key_down, key_down, key_f10},
         "X1.QXD\r\nX2.QXD\r\nX3.QXD\r\n", 1},
        // The first Del takes the empty last line away and the highlight
        // moves up onto X3, which the second Del removes.
        {"Del on the last reachable line", {key_tab, key_down, key_down, key_down, key_delete, key_delete, key_f10},
         "X1.QXD\r\nX2.QXD\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from a clean editor, so the beeps and the list of one case do not count
        // in the next.
        restart();
        scripts();
        write_file("SUITE.QXB", "X1.QXD\r\nX2.QXD\r\nX3.QXD\r\n");
        open_editor_on("SUITE");
        keys(c.keys);
        ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
        EXPECT_EQ(read_file("SUITE.QXB"), c.saved);
        EXPECT_EQ(beeps(), c.beeps);
    }
}

TEST_F(batch_list_editor_test, ins_on_a_scrolled_list_keeps_the_window_and_highlights_the_new_line) {
    std::string list;
    // 15 lines and the empty one after them are more than the ten rows of the box, so the list has
    // to scroll.
    for (int i = 0; i < 15; ++i) list += "L" + std::to_string(i) + ".QXD\r\n";
    scripts();
    write_file("LONG.QXB", list);
    open_editor_on("LONG");
    // Lines 5 to 14 in view with line 10 lit, then Ins.
    keys({key_tab});
    keys(std::vector<scripted_key>(14, key_down));
    keys(std::vector<scripted_key>(4, key_up));
    keys({key_insert});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_EQ(row_text(8, 32, 6), " L5.QX");
    EXPECT_EQ(row_text(12, 32, 7), " L9.QXD");
    // The new empty line takes row 13 and the highlight. L5 to L9 stay where they were, L10 moves
    // down to row 14, and L13 reaches the bottom row, which pushes L14 out of view.
    EXPECT_EQ(row_text(13, 32, 39), std::string(39, ' '));
    EXPECT_EQ(attribute_at(32, 13), reversed);
    EXPECT_EQ(row_text(14, 32, 8), " L10.QXD");
    EXPECT_EQ(row_text(17, 32, 8), " L13.QXD");
}

}  // namespace
