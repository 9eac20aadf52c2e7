// One comparison's differing rows: their exact text for the kinds of change a tester meets.
#include "tools/qxdtool/report/row_diff.h"

#include <gtest/gtest.h>

#include <functional>

namespace qxdtool::report {
namespace {

// Builds pairs of text screens in memory, passes them as an expected and an actual capture to
// describe_difference, and compares the rendered report with exact text. A cell is a 16-bit word
// with the attribute in the high byte and the character in the low one, stored row after row. A
// case starts from a blank or prepared screen, changes a few cells with write and paint, and goes
// through described, which returns the plain text. The last test fills the captures itself,
// because it checks the terminal form with its colour codes.
screen blank_screen(uint16_t columns = 80) {
    screen s;
    s.columns = columns;
    // At two bytes a cell, 80 x 25 takes 4000 bytes and 40 x 25 takes 2000, so these are the next
    // powers of two. The expected size lines quote them.
    s.page_length = columns == 80 ? 4096 : 2048;
    script::fill_mask(s.mask, true);
    // 0x0720 is a blank (20) in attribute 07. A cell no case touches therefore reads as a blank,
    // and the reports name 20 as its expected byte.
    s.cells.assign(size_t(columns) * script::screen_rows, 0x0720);
    return s;
}

void write(screen& s, uint16_t column, uint16_t row, const std::string& text, uint8_t attribute = 0x07) {
    // The index runs straight through the cells, so text longer than the rest of its row would go
    // on into the next one. The cast to uint8_t matters for characters above 7F: where char is
    // signed, FF would otherwise widen to FFFF and overwrite the attribute.
    for (size_t i = 0; i < text.size(); ++i)
        s.cells[size_t(row) * s.columns + column + i] = uint16_t(attribute << 8 | uint8_t(text[i]));
}

// Both ends are included: columns 0 to 5 are six cells. The characters stay, so a painted cell
// differs in its attribute alone.
void paint(screen& s, uint16_t first, uint16_t last, uint16_t row, uint8_t attribute) {
    for (uint16_t column = first; column <= last; ++column) {
        uint16_t& cell = s.cells[size_t(row) * s.columns + column];
        cell = uint16_t(attribute << 8 | (cell & 0xFF));
    }
}

std::string described(const screen& expected, const screen& actual) {
    expected_capture e{};
    e.kind = script::record_kind::screen;
    e.number = 2;
    e.shown = expected;
    actual_capture a{};
    a.kind = script::record_kind::screen;
    a.number = 2;
    a.shown = actual;
    // The mask comes from the expected side, so a case blocks out a cell there and both captures
    // agree on what is compared.
    a.shown.mask = expected.mask;
    // Points at the local e, which lives until the report has been rendered; just the finished
    // string leaves the function.
    a.expected = &e;
    return plain_text(describe_difference(a));
}

// A listing with a prompt under it, as a shell shows it.
screen listing(uint16_t columns = 80) {
    screen s = blank_screen(columns);
    write(s, 0, 0, "C:\\>TYPE NOTES.TXT");
    write(s, 0, 1, "Meeting at ten");
    write(s, 0, 2, "Bring the report");
    write(s, 0, 3, "C:\\>");
    s.cursor_column = 4, s.cursor_row = 3;
    return s;
}

// A function without parameters, because listing's default argument is not part of its type and
// listing itself could not be stored as a std::function<screen()>.
screen listing_in_40_columns() { return listing(40); }

// A menu bar in black on grey.
screen menu_bar() {
    screen s = blank_screen();
    write(s, 0, 0, " File  Edit  Search");
    // Has to follow the write, which gives the text attribute 07; the other way round the menu
    // words would lose the grey bar.
    paint(s, 0, 79, 0, 0x70);
    return s;
}

TEST(RowDiff, ShowsEachDifferingRowWholeWithMarks) {
    const struct {
        const char* name;
        screen expected;
        // Called in the loop below, so a case can build its screen in several statements within
        // the table.
        std::function<screen()> actual;
        const char* text;
    } cases[] = {
        {"output moved down a row: every row from there on, each beside the row it was", listing(),
         [] {
             screen s = blank_screen();
             write(s, 0, 0, "C:\\>TYPE NOTES.TXT");
             // Row 1 stays blank and the lines below slide down by one, so rows 1 to 4 differ.
             // Marks stand only under differing cells: the blanks at columns 7 and 10 of "Meeting
             // at ten" equal the empty row's and get none.
             write(s, 0, 2, "Meeting at ten");
             write(s, 0, 3, "Bring the report");
             write(s, 0, 4, "C:\\>");
             s.cursor_column = 4, s.cursor_row = 4;
             return s;
         },
         "screen #2\n"
         "  row 1\n"
         "    expected |Meeting at ten\n"
         "    actual   |\n"
         "              ^^^^^^^ ^^ ^^^\n"
         "  row 2\n"
         "    expected |Bring the report\n"
         "    actual   |Meeting at ten\n"
         "              ^^^^^^^^^^^^^^^^\n"
         "  row 3\n"
         "    expected |C:\\>\n"
         "    actual   |Bring the report\n"
         "              ^^^^^ ^^^ ^^^^^^\n"
         "  row 4\n"
         "    expected |\n"
         "    actual   |C:\\>\n"
         "              ^^^^\n"
         "  cursor: expected row 3, column 4; actual row 4, column 4\n"
         "  size: 80 x 25, page length 4096, as expected\n"},
        {"another menu item highlighted: the attributes named under the row", menu_bar(),
         [] {
             screen s = menu_bar();
             paint(s, 0, 5, 0, 0x0F);
             // These columns already have attribute 70, so this changes nothing and the marks end
             // at column 5.
             paint(s, 6, 11, 0, 0x70);
             return s;
         },
         "screen #2\n"
         "  row 0\n"
         "    expected | File  Edit  Search\n"
         "    actual   | File  Edit  Search\n"
         "              ~~~~~~\n"
         "    attribute at columns 0-5: expected 70, actual 0F\n"
         "  cursor: row 0, column 0, as expected\n"
         "  size: 80 x 25, page length 4096, as expected\n"},
        {"attributes that are not all alike, listed one by one; text and attribute changed at once", menu_bar(),
         [] {
             screen s = menu_bar();
             paint(s, 7, 7, 0, 0x74);
             // Column 8 changes from d to x and from 70 to 0F, and a changed character is marked ^
             // even when the attribute changed too. Column 7 keeps its E and gets ~.
             write(s, 8, 0, "x", 0x0F);
             return s;
         },
         "screen #2\n"
         "  row 0\n"
         "    expected | File  Edit  Search\n"
         "    actual   | File  Exit  Search\n"
         "                     ~^\n"
         "    attribute at columns 7-8: expected 70, actual 74 0F\n"
         "  cursor: row 0, column 0, as expected\n"
         "  size: 80 x 25, page length 4096, as expected\n"},
        {"blanks that look alike have their bytes named; marks past the row's last character", blank_screen(),
         [] {
             screen s = blank_screen();
             write(s, 0, 7, "A");
             // Built by count, since a "\0" literal would convert to an empty string and write
             // nothing.
             write(s, 5, 7, std::string(1, '\0'));
             write(s, 9, 7, std::string(1, char(0xFF)));
             return s;
         },
         "screen #2\n"
         "  row 7\n"
         "    expected |\n"
         "    actual   |A        \u00a0\n"
         "              ^    ^   ^\n"
         "    character at column 5: expected 20, actual 00\n"
         "  cursor: row 0, column 0, as expected\n"
         "  size: 80 x 25, page length 4096, as expected\n"},
        {"a blocked-out cell that differs fails nothing but is shown",
         [] {
             screen s = listing();
             // Column 1 of row 0 is taken out of the comparison. The actual screen changes columns
             // 1 and 3 of that row, which gives one x and one ^.
             script::set_cell_compared(s.mask, 80, 1, 0, false);
             return s;
         }(),
         [] {
             screen s = listing();
             write(s, 1, 0, "!");
             write(s, 3, 0, "/");
             return s;
         },
         "screen #2\n"
         "  row 0\n"
         "    expected |C:\\>TYPE NOTES.TXT\n"
         "    actual   |C!\\/TYPE NOTES.TXT\n"
         "               x ^\n"
         "    blocked out at column 1, not compared\n"
         "  cursor: row 3, column 4, as expected\n"
         "  size: 80 x 25, page length 4096, as expected\n"},
        {"other column counts: each row whole, marks over the columns both have", listing(),
         [] {
             screen s = listing_in_40_columns();
             // The trailing blank overwrites the n of "ten"; without it the row would read
             // "Meeting at 10n". Hence three marks, at columns 11 to 13.
             write(s, 0, 1, "Meeting at 10 ");
             return s;
         },
         "screen #2\n"
         "  row 1\n"
         "    expected |Meeting at ten\n"
         "    actual   |Meeting at 10\n"
         "                         ^^^\n"
         "  cursor: row 3, column 4, as expected\n"
         "  size: expected 80 x 25, page length 4096; actual 40 x 25, page length 2048\n"
         "  cells compared in the 40 columns both screens have\n"},
        {"only the size differs", listing(), listing_in_40_columns,
         "screen #2\n"
         "  cursor: row 3, column 4, as expected\n"
         "  size: expected 80 x 25, page length 4096; actual 40 x 25, page length 2048\n"
         "  every cell of the 40 columns both screens have as expected\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(described(c.expected, c.actual()), c.text) << c.name;
}

TEST(RowDiff, TerminalTextColoursTheRowsAndNothingElse) {
    screen actual = listing();
    write(actual, 0, 1, "M");
    // Only this write makes a difference, as the M before it was there already. The mark stands
    // under column 1 alone, while the colour codes enclose the whole row.
    write(actual, 1, 1, "E");
    expected_capture e{};
    e.kind = script::record_kind::screen;
    e.number = 1;
    e.shown = listing();
    actual_capture a{};
    a.kind = script::record_kind::screen;
    a.number = 1;
    a.shown = actual;
    a.expected = &e;
    EXPECT_EQ(terminal_text(describe_difference(a)),
              "\x1b[1mscreen #1\x1b[0m\n"
              "  row 1\n"
              "    expected |\x1b[31mMeeting at ten\x1b[0m\n"
              "    actual   |\x1b[32mMEeting at ten\x1b[0m\n"
              "               ^\n"
              "  cursor: row 3, column 4, as expected\n"
              "  size: 80 x 25, page length 4096, as expected\n");
}

}  // namespace
}  // namespace qxdtool::report
