// The help screens on the simulated PC, cell for cell: the main bar's three pages and the Data, File and Special boxes.
#include "qxdedit/help_screens.h"

#include <gtest/gtest.h>

#include "qxdedit/menus.h"
#include "qxdedit/screen_io.h"
#include "tests/unit/qxdedit/editor_fixture.h"

using namespace qxdedit;
using namespace qxdedit_test;

namespace {

using lines = std::vector<std::string>;

// Drives the editor with queued keys and reads back screen cells, each a character with its
// attribute, to check every help text. The constants hold the expected wording, one string per
// screen row, and expect_area() lays them over a rectangle where uncovered cells must be blank.
// The tests go from the main bar's pages, through leaving them early, to the submenu boxes. Queued
// keys add up, so a test that looks at a second state calls reset() and replays the path to it.
const lines main_page_1 = {
    "Data: Used to enter and edit data in",
    "      the work area, either new or",
    "      existing file.",
    "File: Opens, closes, deletes, lists or",
    "      merges files with an extension.",
    "Special: This menu selection allows the",
    "         user to Auto save a file, Color",
    "         or mono and can Print files.",
    "Help: Guidelines and Help for running",
    "      Vellimar. For more review manual.",
    "Exit: Exits and quits Vellimar. The",
    "      program returns to the DOS prompt.",
    "",
    "      Hit any key for more",
};
const lines main_page_2 = {
    "      **** Navigating Keys ****",
    "",
    "First Letter: Selects function.",
    "Cursor Keys:",
    "   - Right: Moves selection bar right",
    "   - Left: Moves selection bar left",
    "   - Down: Activates selected item",
    "   - Up: Activates previous menu or Exit",
    "Enter Key: Activates selected item",
    "Esc Key: Exits to previous menu or",
    "         invokes special entry mode when",
    "         invoked in the Data Menu",
    "",
    "        Hit any key for more",
};
// The five empty strings keep the prompt at index 13, as on the other two pages. The text starts
// on row 2, so the prompt lands on row 15.
const lines main_page_3 = {
    "     **** Navigating Keys ****",
    "",
    "F1 Key: Invokes Help for particular menu",
    "        as long as you are not in Data",
    "        Menu.",
    "Space Bar Key: See cursor right",
    "Tab Key: See cursor right",
    "Shift Tab Combination: See cursor left",
    "",
    "",
    "",
    "",
    "",
    "         Hit any key to exit",
};
// These 15 strings fill rows 4 to 18 exactly. A line added here is not checked until the bottom
// row in the submenu test's Data cases grows with it.
const lines data_help = {
    "Escape: Suspends Data Entry in order to",
    "        add Special functions",
    "All-Keys: Every key typed get Displayed",
    "Special: Allows selection of Screen",
    "         Captures, Key Delays, Escape &",
    "         Soft Boot <Ctrl-Alt-Del>. It",
    "         also allows the user to Goto a",
    "         particular line.",
    "Reset: Resets the work area, all data",
    "       not saved in a file is lost.",
    "Fn11: Allows F11 key to be entered.",
    "Fn12: Allows F12 key to be entered.",
    "Setup: Changes screen mode from Single",
    "       Column, Dual Column or View Mode.",
    "Help: Help for Data Menu.",
};
const lines file_help = {
    "Open: Opens a named file with extension",
    "      QXD. Type up to 8 characters.",
    "List: List a named file with extension",
    "      QXD. Or use * <enter> for all",
    "      QXD files.",
    "Delete: Deletes a name file extension",
    "        with QXD.",
    "Merge: Merges one QXD file to another.",
    "Close: Closes an Opened QXD file.",
    "Header: User description & comments on",
    "        file. 70 characters or less",
    "Directory: Changes the directory",
};
const lines special_help = {
    "Color: Selects between Color or Mono",
    "       Monitor",
    "Auto: When invoked, the data in the work",
    "      area is automatically saved every",
    "      5 minutes. A file must be opened",
    "      for Auto save to work",
    "Print: Prints the contents of a named",
    "       file. Uses basic print functions",
    "",
    "       Hit any key",
};

class help_test : public editor_fixture {
protected:
    // Every cell of the area: the text from (first_row, column) padded with
    // blanks, all in `attribute`.
    void expect_area(const lines& text, int first_row, int column, int top, int left, int bottom, int right,
                     uint8_t attribute) {
        for (int row = top; row <= bottom; ++row)
            for (int c = left; c <= right; ++c) {
                // Turns the screen position into a line number and an offset in that line; either
                // may be negative or past the text. For main page 1, row 3 and column 34 give i =
                // 1 and at = 6, the 't' of "the work area", while column 27 gives at = -1 and so a
                // blank.
                const int i = row - first_row, at = c - column;
                char expected = ' ';
                // The order matters: i is checked before text[i] is read. The sizes are cast to
                // int so that a negative i or at still compares as negative.
                if (i >= 0 && i < int(text.size()) && at >= 0 && at < int(text[size_t(i)].size()))
                    expected = text[size_t(i)][size_t(at)];
                // A failed ASSERT_EQ returns from this helper only, so a shifted text reports one
                // cell and the calling test goes on.
                ASSERT_EQ(cell_at(row, c), cell(uint8_t(expected), attribute)) << "row " << row << ", column " << c;
            }
    }
};

TEST_F(help_test, the_main_help_shows_three_pages_cell_for_cell) {
    for (uint16_t key_to_help : {key_of('h'), uint16_t(0x3B00)}) {
        reset();
        keys({key_to_help});
        run_editor();
        // The area is the whole inside of the frame, while the text has 14 lines from column 28.
        // Row 16 and columns 22 to 27 must therefore be blank, which catches leftovers of what was
        // there before.
        expect_area(main_page_1, 2, 28, 2, 22, 16, 74, 0x17);
        EXPECT_EQ(cell_at(1, 21), 0x1FC9) << "the Help window's frame is kept";
        EXPECT_EQ(cell_at(17, 75), 0x1FBC);
        EXPECT_EQ(cell_at(2, 21), 0x1FBA);
        EXPECT_EQ(cell_at(16, 75), 0x1FBA);
    }
    // Each page is one key further on.
    struct {
        std::vector<uint16_t> keys;
        const lines* page;
    } pages[] = {{{key_of('h'), key_of('x')}, &main_page_2}, {{key_of('h'), key_of('x'), 0x4800}, &main_page_3}};
    // A letter turns page 1 and the Up arrow, 0x4800, turns page 2, so an arrow counts as a plain
    // key here and does not move through the menus.
    for (const auto& p : pages) {
        reset();
        keys(p.keys);
        run_editor();
        expect_area(*p.page, 2, 28, 2, 22, 16, 74, 0x17);
        EXPECT_EQ(menu.level, 4);
    }
    reset();
    keys({key_of('h'), key_of('x'), 0x4800, 0x4800});
    run_editor();
    EXPECT_EQ(menu.level, 0) << "a key after page 3 returns to the main bar";
    EXPECT_EQ(cell_at(5, 30), 0x07DB);
}

TEST_F(help_test, esc_ends_the_main_help_on_page_one_or_two) {
    // With 0, Esc arrives on page 1; with 1, Enter turns the page first and Esc arrives on page 2.
    for (int pages_before : {0, 1}) {
        SCOPED_TRACE(pages_before);
        reset();
        keys({key_of('h')});
        if (pages_before) keys({enter});
        keys({escape});
        run_editor();
        EXPECT_EQ(menu.level, 0);
        EXPECT_EQ(cell_at(5, 30), 0x07DB) << "the help is gone at once";
        EXPECT_EQ(menu.main_item, 4);
    }
}

TEST_F(help_test, each_submenu_help_box_holds_its_text) {
    struct {
        const char* what;
        std::vector<uint16_t> keys;
        const lines* text;
        int first_row, column, bottom, right;
        int box_left, box_bottom, box_right;
    } cases[] = {
        {"Data", {key_of('d'), key_of('h')}, &data_help, 4, 23, 18, 62, 20, 19, 68},
        {"Data by F1", {key_of('d'), 0x3B00}, &data_help, 4, 23, 18, 62, 20, 19, 68},
        {"File", {key_of('f'), key_of('h')}, &file_help, 4, 26, 15, 65, 25, 16, 70},
        {"Special", {key_of('s'), key_of('h')}, &special_help, 4, 30, 13, 69, 28, 14, 72},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        for (uint16_t k : c.keys) keys({k});
        run_editor();
        expect_area(*c.text, c.first_row, c.column, c.first_row, c.column, c.bottom, c.right, 0x7F);
        EXPECT_EQ(cell_at(3, c.box_left), 0x7FC9) << "inside the item's box";
        EXPECT_EQ(cell_at(c.box_bottom, c.box_right), 0x7FBC);
        // The text area is narrower than the box. For Data it ends at column 62 and the box's edge
        // is at column 68, so column 63 must still show the fill.
        EXPECT_EQ(cell_at(4, c.right + 1), 0x07DB) << "the box keeps its fill beside the text";

        reset();
        keys(c.keys);
        keys({escape});
        run_editor();
        EXPECT_EQ(cell_at(4, c.column), 0x1720) << "a key closes the box";
    }
}

}  // namespace
