// One comparison's differences as rows of text, for every output that shows them.
#include "tools/qxdtool/report/row_diff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>

#include "tools/qxdtool/host/cp437.h"

namespace qxdtool::report {

namespace {

// Both rows start in the same column, so the marks line up under them.
const char expected_label[] = "    expected |";
// The padding makes this label as long as expected_label, 14 characters, which is the length
// describe_row uses to place the marks.
const char actual_label[] = "    actual   |";

// The mask keeps the result to two digits, which with the terminating zero fill the buffer: 11Fh
// gives "1F".
std::string hex_byte(unsigned value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// A cell holds its character in the low byte and its attribute in the high one: 1F41h is character
// 41h with attribute 1Fh.
uint8_t character_of(uint16_t cell) { return uint8_t(cell); }
uint8_t attribute_of(uint16_t cell) { return uint8_t(cell >> 8); }

// The row up to its last visible character; the marks show where blanks changed.
std::string row_text(const screen& shown, uint16_t row) {
    // Kept as one string per cell because a character may take several bytes in UTF-8, so trimming
    // has to count cells, not bytes.
    std::vector<std::string> glyphs;
    for (uint16_t column = 0; column < shown.columns; ++column)
        glyphs.push_back(cp437_to_utf8(character_of(shown.cell(column, row))));
    size_t end = glyphs.size();
    while (end > 0 && glyphs[end - 1] == " ") --end;
    std::string text;
    for (size_t column = 0; column < end; ++column) text += glyphs[column];
    return text;
}

using run = std::vector<const cell_change*>;

// Neighbouring cells of one row that `belongs` picks, as runs.
std::vector<run> runs_of(const std::vector<const cell_change*>& row,
                         const std::function<bool(const cell_change&)>& belongs) {
    // Expects the changes in ascending column order. Columns 4, 5, 6 and 9 give the runs 4-6 and
    // 9; a cell that `belongs` turns down leaves a gap and so splits a run too. No run is ever
    // empty, which columns_of and bytes_of rely on.
    std::vector<run> runs;
    for (const auto* change : row) {
        if (!belongs(*change)) continue;
        // A new run starts with the first cell picked and whenever the column does not directly
        // follow the last one.
        if (runs.empty() || runs.back().back()->column + 1 != change->column) runs.emplace_back();
        runs.back().push_back(change);
    }
    return runs;
}

std::string columns_of(const run& cells) {
    if (cells.size() == 1) return "column " + std::to_string(cells.front()->column);
    return "columns " + std::to_string(cells.front()->column) + "-" + std::to_string(cells.back()->column);
}

// A byte of each cell of the run; once when all of them are the same, as a long run of one colour mostly is.
std::string bytes_of(const run& cells, const std::function<uint8_t(const cell_change&)>& pick) {
    // Every byte is compared with the first: 1F 1F 1F is shortened to "1F", while 07 1F is written
    // out in full.
    const bool one =
        std::all_of(cells.begin(), cells.end(), [&](const auto* c) { return pick(*c) == pick(*cells.front()); });
    std::string text;
    for (const auto* change : cells) {
        text += (text.empty() ? "" : " ") + hex_byte(pick(*change));
        if (one) break;
    }
    return text;
}

// "attribute at columns 4-8: expected 07, actual 1F" for each run.
void name_bytes(std::vector<styled_line>& body, const std::vector<run>& runs, const std::string& what,
                const std::function<uint8_t(uint16_t)>& byte) {
    // Each side is shortened on its own, so a run can read "expected 07, actual 1F 2F" when only
    // the expected bytes are all alike.
    for (const auto& cells : runs)
        body.push_back({{tone::plain, "    " + what + " at " + columns_of(cells) + ": expected "},
                        {tone::expected, bytes_of(cells, [&](const cell_change& c) { return byte(c.expected); })},
                        {tone::plain, ", actual "},
                        {tone::actual, bytes_of(cells, [&](const cell_change& c) { return byte(c.actual); })}});
}

// There is room for one mark per cell, so blocked out comes before text, and text before
// attribute.
char mark_of(const cell_change& change) {
    if (!change.compared) return blocked_out_mark;
    return change.text_differs() ? text_mark : attribute_mark;
}

// Adds the row number, both texts and the marks, then names the bytes that the texts and marks
// leave unclear. The changes must all belong to `row`.
void describe_row(std::vector<styled_line>& body, const screen& expected, const screen& actual, uint16_t row,
                  const std::vector<const cell_change*>& changes) {
    body.push_back({{tone::plain, "  row " + std::to_string(row)}});
    body.push_back({{tone::plain, expected_label}, {tone::expected, row_text(expected, row)}});
    body.push_back({{tone::plain, actual_label}, {tone::actual, row_text(actual, row)}});
    // Starts as wide as the label, so that column 0 of the marks falls under the first cell.
    std::string marks(std::strlen(expected_label), ' ');
    for (const auto* change : changes) {
        // Pads with blanks up to the changed column. With changes in columns 2 and 5 the string
        // grows to 16, takes a mark, grows to 19 and takes the next. Columns out of order would
        // make resize cut off earlier marks.
        marks.resize(std::strlen(expected_label) + change->column, ' ');
        marks += mark_of(*change);
    }
    body.push_back({{tone::plain, marks}});
    // A glyph the eye cannot tell from another (00h, 20h and FFh are all blank) needs its byte named.
    name_bytes(body,
               runs_of(changes,
                       [](const cell_change& c) {
                           const char* expected_glyph = cp437_to_utf8(character_of(c.expected));
                           // Compares the characters as text, since the two pointers may differ
                           // for equal glyphs.
                           return c.compared && c.text_differs() &&
                                  std::strcmp(expected_glyph, cp437_to_utf8(character_of(c.actual))) == 0;
                       }),
               "character", character_of);
    // A cell whose character changed too carries only the text mark, so this line is where its
    // attribute change shows.
    name_bytes(body, runs_of(changes, [](const cell_change& c) { return c.compared && c.attribute_differs(); }),
               "attribute", attribute_of);
    // These cells have their own line because the two lists above leave them out.
    for (const auto& cells : runs_of(changes, [](const cell_change& c) { return !c.compared; }))
        body.push_back({{tone::plain, "    blocked out at " + columns_of(cells) + ", not compared"}});
}

void describe_screen(capture_text& text, const screen& expected, const screen& actual) {
    const screen_difference d = compare_screens(expected, actual);
    for (uint16_t row = 0; row < script::screen_rows; ++row) {
        std::vector<const cell_change*> changes;
        // Picks this row's changes in the order the comparison lists them; the pointers stay valid
        // because `d` is not changed.
        for (const auto& change : d.cells)
            if (change.row == row) changes.push_back(&change);
        // Rows without a change are left out, to keep the output to what differs.
        if (!changes.empty()) describe_row(text.body, expected, actual, row, changes);
    }
    // Cursor and size are described even when every cell agrees, since either can differ on its
    // own.
    text.body.push_back({{tone::plain, "  " + describe_cursor(expected, actual)}});
    text.body.push_back({{tone::plain, "  " + describe_size(expected, actual)}});
    // Empty when both screens are equally wide. Otherwise it starts with a blank so that it can
    // follow " of" or "in": 80 and 40 columns give " the 40 columns both screens have".
    const std::string common =
        expected.columns == actual.columns
            ? ""
            : " the " + std::to_string(std::min(expected.columns, actual.columns)) + " columns both screens have";
    // Speaks of the cells alone; the cursor and size lines above may still report a difference.
    if (d.cells.empty())
        text.body.push_back({{tone::plain, "  every cell" + (common.empty() ? "" : " of" + common) + " as expected"}});
    else if (!common.empty())
        text.body.push_back({{tone::plain, "  cells compared in" + common}});
}

void describe_palette(capture_text& text, const script::palette_capture& expected,
                      const script::palette_capture& actual) {
    // Only the registers that differ are listed, so an empty result needs a sentence of its own.
    const auto changes = compare_palettes(expected, actual);
    for (const auto& change : changes)
        text.body.push_back({{tone::plain, "  register " + std::to_string(change.index) + ": expected "},
                             {tone::expected, hex_byte(change.expected)},
                             {tone::plain, ", actual "},
                             {tone::actual, hex_byte(change.actual)}});
    if (changes.empty()) text.body.push_back({{tone::plain, "  every register as expected"}});
}

// Puts the lines together for both outputs; `show` only decides how a piece looks, so plain and
// terminal text have the same lines.
std::string joined(const capture_text& text, const std::function<std::string(const text_piece&)>& show) {
    std::string out;
    for (const auto& piece : text.heading) out += show(piece);
    out += "\n";
    for (const auto& line : text.body) {
        for (const auto& piece : line) out += show(piece);
        out += "\n";
    }
    return out;
}

}  // namespace

// The kind decides which captures are read, and `expected` must point to the matching record.
capture_text describe_difference(const actual_capture& actual) {
    capture_text text;
    text.heading = {{tone::heading, capture_name(actual.kind, actual.number)}};
    if (actual.kind == script::record_kind::palette)
        describe_palette(text, actual.expected->palette, actual.palette);
    else
        describe_screen(text, actual.expected->shown, actual.shown);
    return text;
}

// Runs the comparison anew instead of searching the text, which has lines even when nothing
// differs. For a screen, another size or cursor is enough.
bool capture_differs(const actual_capture& actual) {
    if (actual.kind == script::record_kind::palette)
        return !compare_palettes(actual.expected->palette, actual.palette).empty();
    const auto d = compare_screens(actual.expected->shown, actual.shown);
    return d.size_differs || d.cursor_differs || !d.cells.empty();
}

std::string plain_text(const capture_text& text) {
    return joined(text, [](const text_piece& piece) { return piece.text; });
}

std::string terminal_text(const capture_text& text) {
    return joined(text, [](const text_piece& piece) {
        switch (piece.kind) {
        // Bold for headings, red for expected and green for actual, as on the report page. Each
        // piece resets the style at its end, so no colour runs into the next one.
        case tone::heading: return "\x1b[1m" + piece.text + "\x1b[0m";
        case tone::expected: return "\x1b[31m" + piece.text + "\x1b[0m";
        case tone::actual: return "\x1b[32m" + piece.text + "\x1b[0m";
        case tone::plain: break;
        }
        return piece.text;
    });
}

}  // namespace qxdtool::report
