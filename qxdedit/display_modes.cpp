// Records as line text in the three display modes, the cursor motions over the data window and the mode selection.
#include "qxdedit/display_modes.h"

#include "qxdedit/data_entry.h"
#include "qxdedit/file_actions.h"
#include "qxdedit/screen_io.h"
#include "qxdedit/status_area.h"
#include "qxdedit/work_area.h"
#include "text/format.h"
#include "text/strings.h"

namespace qxdedit {

// Paints the work area's records as text and moves a cursor over them. In Single and Dual mode a
// line shows one record, and data_window holds the current line and its place; a motion changes
// that state, repaints through go_to_10 when the window scrolls, and ends in finish_motion. View
// mode packs runs of keys into one line, so view_line both builds the text and tells where the
// next line begins. State is set before painting, because the highlight goes to the row and column
// it holds.
data_window_state data_window;
view_page_state view;

namespace {

using script::record_kind;
using script::script_record;

constexpr uint8_t unselected = 0x07;
constexpr uint8_t alt_bit = 0x08;

// View mode's window and its highlight.
constexpr rectangle view_window{3, 1, 20, 68};
constexpr uint8_t view_cells = 63;
constexpr uint8_t view_highlight = 0x1E;
constexpr uint8_t view_last_column = 67;
constexpr uint16_t view_records_per_line = 61;

// Alt combinations: scan code to the key's letter or digit.
struct alt_key {
    char character;
    uint8_t scan;
};
constexpr alt_key alt_table[] = {
    {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14}, {'y', 0x15}, {'u', 0x16}, {'i', 0x17},
    {'o', 0x18}, {'p', 0x19}, {'a', 0x1E}, {'s', 0x1F}, {'d', 0x20}, {'f', 0x21}, {'g', 0x22}, {'h', 0x23},
    {'j', 0x24}, {'k', 0x25}, {'l', 0x26}, {'z', 0x2C}, {'x', 0x2D}, {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30},
    {'n', 0x31}, {'m', 0x32}, {'1', 0x78}, {'2', 0x79}, {'3', 0x7A}, {'4', 0x7B}, {'5', 0x7C}, {'6', 0x7D},
    {'7', 0x7E}, {'8', 0x7F}, {'9', 0x80}, {'0', 0x81}, {'-', 0x82}, {'=', 0x83},
};
static_assert(sizeof alt_table / sizeof alt_table[0] == 38);

const char* const function_key_names[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
const char* const cursor_key_names[] = {"Home", "Up",  "P Up", " ",    "Lt",  " ",  "Rt",
                                        " ",    "End", "Dn",   "P Dn", "Ins", "Del"};
// Records whose character is an item number and whose scan code is 0.
const char* const special_labels[] = {"Reset", "Capt", "Delay", "", "^[", "Pal", "F11", "F12"};

// Null when the scan code has no name. The range 0x54-0x71 holds F1 to F10 three times over, for
// Shift, Ctrl and Alt: 0x5F is 11 past the start, 11 % 10 is 1, and the name is F2. From 0x85 to
// 0x8C odd codes are F11 and even ones F12.
const char* key_name(uint8_t scan) {
    if (scan >= 0x3B && scan <= 0x44) return function_key_names[scan - 0x3B];
    if (scan >= 0x54 && scan <= 0x71) return function_key_names[(scan - 0x54) % 10];
    if (scan >= 0x85 && scan <= 0x8C) return scan % 2 == 1 ? "F11" : "F12";
    if (scan >= 0x47 && scan <= 0x53) return cursor_key_names[scan - 0x47];
    return nullptr;
}

// Only the Alt forms of the function keys. Each code accepted here also has a name in key_name,
// which lets put_alt_key copy the result without a null check.
bool is_alt_function_key(uint8_t scan) { return (scan >= 0x68 && scan <= 0x71) || scan == 0x8B || scan == 0x8C; }

const char* kind_label(const script_record& r) {
    switch (script::kind_of(r)) {
    case record_kind::screen: return "Capt";
    case record_kind::delay: return "Delay";
    case record_kind::palette: return "Pal";
    case record_kind::reset: return "Reset";
    default: return nullptr;
    }
}

// Enhanced keyboards report 0xE0 as the character of the grey cursor keys; taking it as 0 lets
// these keys be named by scan code like the others.
uint8_t ascii_of_record(const script_record& r) { return r.bytes[3] == 0xE0 ? 0 : r.bytes[3]; }
uint8_t scan_of_record(const script_record& r) { return r.bytes[4]; }
bool alt_held(const script_record& r) { return (r.bytes[1] & alt_bit) != 0; }

// A key without a name of its own shows its scan code.
void put_unnamed(char* out, uint8_t scan) { text::format_text(out, 4, "#%02X", scan); }

// The name of an extended key, or "#xx".
void put_key_name(char* out, uint8_t scan) {
    const char* name = key_name(scan);
    if (name)
        text::copy_string(out, name);
    else
        put_unnamed(out, scan);
}

// The character or name of a key held with Alt.
void put_alt_key(char* out, uint8_t scan) {
    if (is_alt_function_key(scan)) {
        text::copy_string(out, key_name(scan));
        return;
    }
    const char c = alt_character(scan);
    if (c) {
        out[0] = c;
        out[1] = 0;
    } else {
        put_unnamed(out, scan);
    }
}

uint8_t digits(uint16_t n) { return n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1; }

uint8_t line_column() { return data_window.dual && data_window.in_right_column ? right_line_column : left_line_column; }

void mark_cursor_line(uint8_t attribute) { set_attributes(data_window.row, line_column(), line_cells, attribute); }

// Moves the cursor to another row of the same column.
void move_to_row(uint8_t row) {
    // The highlight comes off first, while data_window still holds the old row; afterwards
    // mark_cursor_line would act on the new one.
    mark_cursor_line(unselected);
    data_window.row = row;
}

void move_to_column(uint16_t right) {
    mark_cursor_line(unselected);
    data_window.in_right_column = right;
}

void scroll_to(uint16_t top) {
    data_window.top_line = top;
    go_to_10(data_window.top_line);
}

// Common end of the motions. The status display gets bytes 1 and 2 of the record, byte 1 as the
// high half. line must be at least 1, as slot line - 1 is read.
void finish_motion() {
    show_cursor_line();
    keybd_status(
        uint16_t(work_area.slots[data_window.line - 1].bytes[1] << 8 | work_area.slots[data_window.line - 1].bytes[2]));
}

void cursor_up() {
    const bool top_row = data_window.row == first_data_row;
    if (data_window.dual && data_window.in_right_column && top_row) {
        move_to_column(0);
        data_window.row = last_data_row;
        data_window.right_at_last_row = 0;
        --data_window.line;
    } else if (top_row) {
        if (data_window.line > 1) {
            --data_window.line;
            scroll_to(uint16_t(data_window.top_line - 1));
        }
    } else {
        move_to_row(uint8_t(data_window.row - 1));
        --data_window.line;
        data_window.at_last_row = 0;
        data_window.right_at_last_row = 0;
    }
}

uint8_t view_text_start(uint8_t row) {
    return uint8_t(left_line_column + digits(uint16_t(view.first_line + row - first_data_row)) + 1);
}

void mark_view_row(uint8_t attribute) { set_attributes(view.row, left_line_column, view_cells, attribute); }

void view_cursor(uint8_t row, uint8_t column) {
    mark_view_row(unselected);
    view.row = row;
    view.column = column;
    mark_view_row(view_highlight);
    cursor_pos(view.row, view.column);
}

void view_up() {
    if (view.row > first_data_row) {
        view_cursor(uint8_t(view.row - 1), view.column);
    } else if (view.first_line > 1) {
        go_to_page(uint16_t(view.first_line - 1));
        view_cursor(view.row, view.column);
    }
}

void view_down() {
    if (view.row < last_data_row) {
        view_cursor(uint8_t(view.row + 1), view.column);
    } else {
        go_to_page(uint16_t(view.first_line + 1));
        view_cursor(view.row, view.column);
    }
}

void view_page(uint16_t first) {
    go_to_page(first);
    view_cursor(first_data_row, view_text_start(first_data_row));
}

void view_key(uint16_t key) {
    switch (key) {
    case key_home:
        view_page(1);
        view_cursor(first_data_row, left_line_column);
        break;
    case key_up: view_up(); break;
    case key_down: view_down(); break;
    case key_left:
        if (view.column > view_text_start(view.row)) view_cursor(view.row, uint8_t(view.column - 1));
        break;
    case key_right: {
        const script_record& current = work_area.slots[data_window.line - 1];
        if (view.column < view_last_column && !is_empty(current) && current.bytes[3] != 0)
            view_cursor(view.row, uint8_t(view.column + 1));
        break;
    }
    case key_page_up: view_page(view.first_line > 10 ? uint16_t(view.first_line - 10) : 1); break;
    case key_page_down:
        view_page(view.first_line <= slot_count ? uint16_t(view.first_line + 10) : view.first_line);
        break;
    case key_end: {
        uint16_t slot = data_window.line;
        while (slot < slot_count && !is_empty(work_area.slots[slot])) {
            view_down();
            ++slot;
        }
        view_down();
        break;
    }
    default: break;
    }
}

// Data > Setup's three items on row 4.
struct setup_item {
    uint8_t column;
    const char* name;
};
// The order is part of the logic: setup stores the index of Single and Dual, 0 and 1, as
// data_window.dual, and index 2 branches to View mode.
constexpr setup_item setup_items[] = {{41, "Single"}, {49, "Dual"}, {55, "View"}};
constexpr uint8_t setup_row = 4;

void show_setup(uint8_t selected) {
    for (uint8_t i = 0; i < 3; ++i) {
        const setup_item& item = setup_items[i];
        put_text(setup_row, item.column, item.name, i == selected ? 0x21 : unselected);
        if (i != selected) set_attributes(setup_row, item.column, 1, 0x0F);
    }
    put_text(6, 45, data_window.dual ? " Dual  Mode" : "Single Mode", display.highlight);
}

}  // namespace

char alt_character(uint8_t scan) {
    for (const alt_key& k : alt_table)
        if (k.scan == scan) return k.character;
    return 0;
}

// The order of the tests decides. Character 3 with scan code 0 is the item "Delay", while 3 with
// the scan code of the C key, 0x2E, becomes "^C" (3 + 0x40 is 'C'). Characters from 0x20 on show
// as themselves, and an empty slot leaves the text empty.
void record_text(const script_record& record, char (&out)[12]) {
    out[0] = 0;
    if (const char* label = kind_label(record)) {
        text::copy_string(out, label);
        return;
    }
    const uint8_t ascii = ascii_of_record(record);
    const uint8_t scan = scan_of_record(record);
    if (ascii >= 0x20) {
        out[0] = char(ascii);
        out[1] = 0;
    } else if (ascii >= 1 && ascii <= 8 && scan == 0) {
        text::copy_string(out, special_labels[ascii - 1]);
    } else if (ascii >= 1) {
        out[0] = '^';
        out[1] = char(ascii + 0x40);
        out[2] = 0;
    } else if (scan == 0) {
        // An empty slot, or a key record without a key.
    } else if (!alt_held(record)) {
        put_key_name(out, scan);
        text::append_string(out, "   ");
    } else {
        put_alt_key(out, scan);
    }
}

void line_text(uint16_t line, char (&out)[18]) {
    char record[12];
    record_text(work_area.slots[line - 1], record);
    text::format_text(out, sizeof out, "%u:%s", line, record);
}

// A labelled record or an empty slot takes a line alone; otherwise plain characters are joined
// until a control or named key, which closes the line: h, i and Enter give "hi^M" and return slot
// + 3. For a valid slot the result is larger than slot, which keeps the walks in view_line_start
// and go_to_page moving.
uint16_t view_line(uint16_t slot, char (&out)[view_text_size]) {
    out[0] = 0;
    if (slot >= slot_count) return slot;
    if (const char* label = kind_label(work_area.slots[slot])) {
        text::copy_string(out, label);
        return uint16_t(slot + 1);
    }
    if (is_empty(work_area.slots[slot])) return uint16_t(slot + 1);
    uint16_t length = 0;
    // Cuts what does not fit and keeps the text terminated: some pieces are longer than one
    // character, so 61 records may need more than 63 places.
    auto append = [&](const char* piece) {
        for (; *piece && length + 1 < view_text_size; ++piece) out[length++] = *piece;
        out[length] = 0;
    };
    for (uint16_t taken = 0; taken < view_records_per_line && slot < slot_count; ++taken) {
        const script_record& r = work_area.slots[slot];
        if (is_empty(r) || kind_label(r)) break;
        ++slot;
        const uint8_t ascii = ascii_of_record(r);
        char piece[8] = {};
        if (ascii >= 0x20) {
            piece[0] = char(ascii);
        } else if (alt_held(r) && ascii == 0) {
            // An Alt combination shows its bare letter or name without '^' and, unlike the control
            // and named keys below, does not end the line.
            put_alt_key(piece, scan_of_record(r));
        } else if (ascii >= 1) {
            piece[0] = '^';
            piece[1] = char(ascii + 0x40);
            append(piece);
            break;
        } else {
            piece[0] = '^';
            put_key_name(piece + 1, scan_of_record(r));
            append(piece);
            break;
        }
        append(piece);
    }
    return slot;
}

// View lines take differing numbers of records, so the start of line n is found by building the n
// - 1 lines before it. Once the slots run out it returns slot_count, which go_to_page shows as
// blank rows.
uint16_t view_line_start(uint16_t line) {
    uint16_t slot = 0;
    char discarded[view_text_size];
    for (uint16_t n = 1; n < line && slot < slot_count; ++n) slot = view_line(slot, discarded);
    return slot;
}

// The field is cleared first because the new text may be shorter than the old. A line outside 1 to
// slot_count just stays blank.
void repaint_s(uint8_t row, uint8_t column, uint16_t line) {
    fill_cells(row, column, line_cells, cell(' ', unselected));
    if (line < 1 || line > slot_count) return;
    char text[18];
    line_text(line, text);
    put_chars(row, column, text);
}

// In Dual mode the next ten lines go to the right: first 21 puts 21-30 left and 31-40 right. A
// first of slot_count or more leaves the screen as it is.
void go_to_10(uint16_t first) {
    if (first >= slot_count) return;
    for (uint8_t i = 0; i < data_rows; ++i) {
        repaint_s(uint8_t(first_data_row + i), left_line_column, uint16_t(first + i));
        if (data_window.dual)
            repaint_s(uint8_t(first_data_row + i), right_line_column, uint16_t(first + data_rows + i));
    }
    mark_cursor_line(display.highlight);
}

void show_cursor_line() {
    mark_cursor_line(display.highlight);
    data_window.column = uint8_t(line_column() + digits(data_window.line) + 1);
    cursor_pos(data_window.row, data_window.column);
}

void repaint_cursor_line() {
    repaint_s(data_window.row, line_column(), data_window.line);
    show_cursor_line();
}

// An insert or delete shifts the records from the current line on, so the rows above the cursor
// are still right and stay untouched.
void update_screen_del_ins() {
    const uint8_t column = line_column();
    for (uint8_t row = data_window.row; row <= last_data_row; ++row)
        repaint_s(row, column, uint16_t(data_window.line + row - data_window.row));
    // Every line of the right column comes after the cursor's in the left one.
    if (data_window.dual && !data_window.in_right_column)
        for (uint8_t i = 0; i < data_rows; ++i)
            repaint_s(uint8_t(first_data_row + i), right_line_column, uint16_t(data_window.top_line + data_rows + i));
    finish_motion();
}

// A line out of range is moved to the nearest allowed one. The window state is complete before
// go_to_10 runs, as that already highlights the row stored there.
void show_from_line(uint16_t line) {
    if (line < 1) line = 1;
    if (line > last_top_line) line = last_top_line;
    data_window.in_right_column = data_window.right_at_last_row = data_window.at_last_row = 0;
    data_window.row = first_data_row;
    data_window.line = line;
    data_window.top_line = line;
    go_to_10(line);
    finish_motion();
}

void update_screen() {
    if (data_window.line >= slot_count) return;
    ++data_window.line;
    const bool bottom_row = data_window.row == last_data_row;
    if (data_window.dual && !data_window.in_right_column && bottom_row) {
        move_to_column(1);
        data_window.row = first_data_row;
    } else if (bottom_row) {
        if (data_window.dual)
            data_window.right_at_last_row = 1;
        else
            data_window.at_last_row = 1;
        scroll_to(uint16_t(data_window.top_line + 1));
    } else {
        move_to_row(uint8_t(data_window.row + 1));
    }
    finish_motion();
}

// Down returns directly, because update_screen calls finish_motion itself. Left and Right work in
// Dual mode only and jump ten lines within the same row; Right is refused when that would pass
// slot_count.
void cursor_motions(uint16_t key) {
    switch (key) {
    case key_up: cursor_up(); break;
    case key_down: update_screen(); return;
    case key_left:
        if (!data_window.dual || !data_window.in_right_column) return;
        move_to_column(0);
        data_window.right_at_last_row = 0;
        data_window.line = uint16_t(data_window.line - data_rows);
        break;
    case key_right:
        if (!data_window.dual || data_window.in_right_column || data_window.line + data_rows > slot_count) return;
        move_to_column(1);
        data_window.line = uint16_t(data_window.line + data_rows);
        break;
    default: return;
    }
    finish_motion();
}

void page_down() {
    if (data_window.dual && !data_window.in_right_column) cursor_motions(key_right);
    for (uint8_t i = 0; i < data_rows; ++i) cursor_motions(key_down);
}

void page_up() {
    if (data_window.dual && data_window.in_right_column) cursor_motions(key_left);
    for (uint8_t i = 0; i < data_rows; ++i) cursor_motions(key_up);
}

void setup() {
    entry.window_built = 0;
    uint8_t selected = 0;
    for (;;) {
        show_setup(selected);
        const uint16_t key = plain_key(read_key());
        // 0xFF means nothing chosen. The arrows move the selection and wrap round (Left from 0
        // gives (0 + 2) % 3 = 2), a letter chooses at once, and a key without a meaning here
        // leaves Setup.
        uint8_t chosen = 0xFF;
        if (key == key_left)
            selected = uint8_t((selected + 2) % 3);
        else if (key == key_right)
            selected = uint8_t((selected + 1) % 3);
        else if (key == key_enter || key == key_down)
            chosen = selected;
        else if (upper_letter(key) == 'S')
            chosen = 0;
        else if (upper_letter(key) == 'D')
            chosen = 1;
        else if (upper_letter(key) == 'V')
            chosen = 2;
        else
            return;
        // View mode runs its own key loop inside page_update and leaves dual alone. After Single
        // or Dual this loop goes on, so that show_setup shows the new mode.
        if (chosen == 2) {
            page_update();
            return;
        }
        if (chosen != 0xFF) {
            // A mode changes how the records are shown, never which are kept.
            home_display();
            data_window.dual = chosen;
        }
    }
}

void page_update() {
    put_up_window_data(view_window, cell(0xDB, 0x07));
    put_up_shade_data(view_window, cell(0xDB, 0x00));
    put_up_box_data(view_window, 0x7F);
    view.first_line = 1;
    go_to_page(view.first_line);
    view.row = first_data_row;
    view.column = 6;
    view_cursor(view.row, view.column);
    for (uint16_t key; (key = read_key()) != key_escape;)
        if (is_extended(key)) view_key(plain_key(key));
}

// The first slot is looked up once; after that each view_line call returns the start of the next
// row's line. Rows past the last slot are cleared and get no number.
void go_to_page(uint16_t first) {
    view.first_line = first;
    uint16_t slot = view_line_start(first);
    for (uint8_t i = 0; i < data_rows; ++i) {
        const uint8_t row = uint8_t(first_data_row + i);
        fill_cells(row, left_line_column, view_cells, cell(' ', unselected));
        if (slot >= slot_count) continue;
        char number[8], text[view_text_size];
        text::format_text(number, sizeof number, "%u:", uint16_t(first + i));
        slot = view_line(slot, text);
        const uint8_t column = put_chars(row, left_line_column, number);
        // The window's frame stands at column 68.
        char clipped[view_text_size];
        text::copy_string(clipped, text);
        // Text may reach column 67. After "12:" it starts in column 7, so the terminator goes to
        // index 68 - 7 = 61 and columns 7 to 67 are used.
        if (column + text::string_length(clipped) > view_last_column + 1) clipped[view_last_column + 1 - column] = 0;
        put_chars(row, column, clipped);
    }
    status_routine();
}

}  // namespace qxdedit
