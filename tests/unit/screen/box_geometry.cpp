// The box text geometry check, on a fresh simulated screen.
#include "tests/unit/screen/box_geometry.h"

#include <cstdio>
#include <string>

#include "tests/unit/screen/screen_support.h"
#include "vellimar/screen/markup.h"
#include "vellimar/screen/screen.h"

namespace screen_test {

namespace {

using screen::colour_attributes;
using screen::display_state;

// Where the box is drawn: off the screen's edges so that strays show.
constexpr int box_column = 2;
// Column 2 and row 1 leave two background columns to the left and one background row above, so a
// cell drawn one place too far out changes a background cell and is reported.
constexpr int box_row = 1;

// These three entries are the ones the box text picks with the codes `0, `6 and `7, so a box drawn
// with another digit fails on attribute even when its characters are right.
const uint8_t frame_attribute = colour_attributes[0];
const uint8_t shadow_attribute = colour_attributes[6];
const uint8_t desktop_corner_attribute = colour_attributes[7];
constexpr uint8_t shadow_character = 0xDB;

// The parts are members so that a check can name one by pointer to member and look it up in both
// styles at once.
struct frame_set {
    uint8_t top_left, horizontal, top_right, vertical, bottom_left, bottom_right;
};
// The values are the box drawing characters of code page 437, in the order the members are
// declared.
constexpr frame_set double_frame = {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};
constexpr frame_set single_frame = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};

// The found word is printed whole in hex: the high byte is the attribute and the low byte the
// character.
std::string describe(int column, int row, const char* what, uint16_t found) {
    char text[128];
    std::snprintf(text, sizeof text, "at (%d,%d) expected %s, found cell %04X", column, row, what, found);
    return text;
}

// Empty when the cell holds `character` in `attribute`.
std::string check_cell(int column, int row, uint8_t character, uint8_t attribute, const char* what) {
    const uint16_t found = cell_at(column, row);
    if (found == uint16_t(attribute << 8 | character)) return {};
    return describe(column, row, what, found);
}

// A cell passes with the double or the single form of the part, each cell taken by itself, but the
// attribute must be that of the frame in either case.
std::string check_frame_character(int column, int row, uint8_t frame_set::*part, const char* what) {
    const uint16_t found = cell_at(column, row);
    const uint8_t character = uint8_t(found);
    if ((character == double_frame.*part || character == single_frame.*part) && (found >> 8) == frame_attribute)
        return {};
    return describe(column, row, what, found);
}

// For w = 20 and lines = 2 the right frame is at column 2 + 20 - 1 = 21 and the bottom line at row
// 1 + 2 + 1 = 4. The shadow then reaches column 22 and row 5, and the cursor must end at row 6.
std::string check_geometry(int w, int lines) {
    const int right = box_column + w - 1;
    const int bottom = box_row + lines + 1;
    std::string fault;
    // Only the first fault is kept while the later checks still run, so the order of the checks
    // below decides which fault a caller gets to read.
    auto first = [&](std::string f) {
        if (fault.empty()) fault = std::move(f);
    };
    first(check_frame_character(box_column, box_row, &frame_set::top_left, "the top left corner"));
    for (int c = box_column + 1; c < right; ++c)
        first(check_frame_character(c, box_row, &frame_set::horizontal, "the top frame line"));
    first(check_frame_character(right, box_row, &frame_set::top_right, "the top right corner"));
    // The rows start below the top line because that line has no shadow cell to its right.
    for (int r = box_row + 1; r < bottom; ++r) {
        first(check_frame_character(box_column, r, &frame_set::vertical, "the left frame"));
        first(check_frame_character(right, r, &frame_set::vertical, "the right frame"));
        first(check_cell(right + 1, r, shadow_character, shadow_attribute, "a shadow cell"));
    }
    first(check_frame_character(box_column, bottom, &frame_set::bottom_left, "the bottom left corner"));
    for (int c = box_column + 1; c < right; ++c)
        first(check_frame_character(c, bottom, &frame_set::horizontal, "the bottom frame line"));
    first(check_frame_character(right, bottom, &frame_set::bottom_right, "the bottom right corner"));
    first(check_cell(right + 1, bottom, shadow_character, shadow_attribute, "a shadow cell"));
    // The shadow line is shifted one column to the right: under the left frame stands a space in
    // the desktop attribute, and the shadow runs from there to one column past the right frame.
    first(check_cell(box_column, bottom + 1, ' ', desktop_corner_attribute, "the desktop space of the shadow line"));
    for (int c = box_column + 1; c <= right + 1; ++c)
        first(check_cell(c, bottom + 1, shadow_character, shadow_attribute, "the shadow line"));

    // Everything outside the box and its shadow, the cell right of the top
    // line included, keeps its background.
    for (int r = 0; r < display_state.rows; ++r)
        for (int c = 0; c < display_state.columns; ++c) {
            // The rectangle includes the shadow column and the shadow line; the last term takes
            // out the one cell in it that the box leaves alone.
            const bool inside = r >= box_row && r <= bottom + 1 && c >= box_column && c <= right + 1 &&
                                !(r == box_row && c == right + 1);
            if (!inside && cell_at(c, r) != background_cell(c, r))
                first(describe(c, r, "the background (outside the box)", cell_at(c, r)));
        }
    // This comes last, so a cell that is wrong is named in preference to a cursor that is wrong.
    if (display_state.column != 0 || display_state.row != bottom + 2) {
        char text[96];
        std::snprintf(text, sizeof text, "the cursor at (0,%d) after drawing, found (%d,%d)", bottom + 2,
                      display_state.column, display_state.row);
        first(text);
    }
    return fault;
}

}  // namespace

::testing::AssertionResult draws_box(const char* box_text, int frame_width, int inner_lines) {
    reset_screen();
    // The cursor is set after the reset and before drawing, as the box text carries no position of
    // its own and starts where the cursor stands.
    display_state.column = box_column;
    display_state.row = box_row;
    screen::draw_markup(box_text, colour_attributes);
    const std::string fault = check_geometry(frame_width, inner_lines);
    if (fault.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "box of frame width " << frame_width << " and " << inner_lines
                                         << " inner lines: " << fault;
}

}  // namespace screen_test
