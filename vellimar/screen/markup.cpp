// The markup interpreter: runs of text between backquote codes.
#include "vellimar/screen/markup.h"

#include "platform/image.h"
#include "platform/pc.h"
#include "vellimar/screen/screen.h"
#include "vellimar/screen/video_memory.h"

namespace screen {

namespace {

constexpr char code_mark = '`';

// What one call of draw_markup keeps besides the logical cursor.
struct pen {
    int16_t left_margin;
    int16_t right_margin = -1;
    int16_t saved_column = -1;
    int16_t saved_row = 0;
    const char* repeat_start;
    uint8_t repeat_count = 0;
    cell_position* next_position;
};

// A run or fill may pass the last column and go on in the next row's cells,
// but the logical column never counts beyond the row.
OPTIONAL_RESIDENT void advance_column(int32_t cells) {
    const int32_t column = display_state.column + cells;
    display_state.column = int16_t(column > display_state.columns ? display_state.columns : column);
}

OPTIONAL_RESIDENT void put_run(const char* run, uint16_t length) {
    write_chars(offset_of_cell(display_state.column, display_state.row), length, run, display_state.attribute);
    advance_column(length);
}

OPTIONAL_RESIDENT void put_copies(uint8_t character, int32_t count) {
    if (count <= 0) return;
    fill_cells(offset_of_cell(display_state.column, display_state.row), uint16_t(count),
               uint16_t(display_state.attribute << 8 | character));
    advance_column(count);
}

void fill_to_column(uint8_t character, int32_t target) { put_copies(character, target - display_state.column); }

// Scrolls rows 0 to the current row up by one, the new line in the current
// attribute, so that a text never runs below the last row.
OPTIONAL_RESIDENT void scroll_screen_up() {
    platform::biosregs r;
    platform::initregs(r);
    r.ax = 0x0601;  // INT 10h AH=06h: scroll up one line
    r.bh = display_state.attribute;
    r.cx = 0;
    r.dh = uint8_t(display_state.row);
    r.dl = uint8_t(display_state.columns - 1);
    call_video(r);
}

OPTIONAL_RESIDENT void go_to_saved_position(const pen& p) {
    if (p.saved_column < 0) return;
    display_state.column = p.saved_column;
    display_state.row = p.saved_row;
}

OPTIONAL_RESIDENT void start_new_line(pen& p, int16_t column) {
    if (p.right_margin < 0) p.right_margin = display_state.column;
    display_state.column = column;
    if (display_state.row + 1 >= display_state.rows)
        scroll_screen_up();
    else
        ++display_state.row;
}

// Acts on one code byte. Returns where drawing goes on and whether the next
// run begins with a byte that is written even if it is a backquote.
OPTIONAL_RESIDENT const char* act_on_code(pen& p, const char* after_code, uint8_t code, uint8_t preceding,
                                          const uint8_t* attributes, bool& literal_next) {
    if (code == uint8_t(code_mark)) {
        literal_next = true;
        return after_code - 1;
    }
    if (code >= '0' && code <= '9') {
        if (attributes) display_state.attribute = attributes[code - '0'];
        return after_code;
    }
    if (code >= 'A' && code <= 'Z') {
        // The stretch since the repeat start is drawn count + 1 times in all.
        if (p.repeat_count == 0) {
            p.repeat_count = uint8_t(code - 'A' + 1);
            return p.repeat_start;
        }
        if (--p.repeat_count != 0) return p.repeat_start;
        p.repeat_start = after_code;
        return after_code;
    }
    if (code >= 0x01 && code <= 0x2F) {
        put_copies(' ', code);
        return after_code;
    }
    if (code >= 0x80 && code <= 0xCF) {
        put_copies(preceding, code - 0x80);
        return after_code;
    }
    if (code >= 0xD0) {
        fill_to_column(preceding, display_state.columns - (code - 0xD0));
        return after_code;
    }
    switch (code) {
    case 'm': start_new_line(p, p.left_margin); break;
    case 'n': start_new_line(p, 0); break;
    case 'w':
        fill_to_column(preceding, p.right_margin);
        start_new_line(p, p.left_margin);
        break;
    case 'e': fill_to_column(preceding, display_state.columns); break;
    case 'r': fill_to_column(preceding, p.right_margin); break;
    case '[': p.left_margin = display_state.column; break;
    case ']': p.right_margin = display_state.column; break;
    case 'c':
        p.saved_column = display_state.column;
        p.saved_row = display_state.row;
        break;
    case 'g': go_to_saved_position(p); break;
    case 'p':
        if (p.next_position) *p.next_position++ = {display_state.column, display_state.row};
        break;
    case '\\': literal_next = true; break;
    case '@':
        p.repeat_start = after_code;
        p.repeat_count = 0;
        break;
    default: break;  // includes ':' to '?', which would index past the tables
    }
    return after_code;
}

}  // namespace

OPTIONAL_RESIDENT void draw_markup(const char* text, const uint8_t* attributes, cell_position* positions) {
    pen p;
    p.left_margin = display_state.column;
    p.repeat_start = text;
    p.next_position = positions;
    const char* at = text;
    bool literal_next = false;
    for (;;) {
        const char* run = at;
        if (literal_next && *at) ++at;
        literal_next = false;
        while (*at && *at != code_mark) ++at;
        put_run(run, uint16_t(at - run));
        // A backquote just before the terminator ends the text too, rather
        // than reading on past it.
        if (*at == 0 || at[1] == 0) break;
        // A code at the very start has no byte before it; fills then use blanks.
        const uint8_t preceding = at > text ? uint8_t(at[-1]) : uint8_t(' ');
        at = act_on_code(p, at + 2, uint8_t(at[1]), preceding, attributes, literal_next);
    }
    go_to_saved_position(p);
}

}  // namespace screen
