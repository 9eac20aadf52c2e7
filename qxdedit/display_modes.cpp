// Records as line text in the three display modes, the cursor motions over the data window and the mode selection.
#include "qxdedit/display_modes.h"

#include "qxdedit/file_actions.h"
#include "qxdedit/screen_io.h"
#include "qxdedit/status_area.h"
#include "qxdedit/work_area.h"
#include "text/format.h"
#include "text/strings.h"

namespace qxdedit {

uint16_t dual_mode = 0;
uint16_t pointer_to = 1;
uint16_t pointer_to_to = 1;
uint16_t first_time = 0;
uint16_t end_colf = 0;
uint16_t end_cols = 0;
uint16_t end_row_col = 0;
uint8_t save_row = first_data_row;
uint8_t save_col = left_line_column;
uint16_t first_line = 1;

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
const char* const cursor_key_names[] = {"Home", "Up", "P Up", " ", "Lt", " ", "Rt", " ", "End", "Dn", "P Dn", "Ins", "Del"};
// Records whose character is an item number and whose scan code is 0.
const char* const special_labels[] = {"Reset", "Capt", "Delay", "", "^[", "Pal", "F11", "F12"};

const char* key_name(uint8_t scan) {
    if (scan >= 0x3B && scan <= 0x44) return function_key_names[scan - 0x3B];
    if (scan >= 0x54 && scan <= 0x71) return function_key_names[(scan - 0x54) % 10];
    if (scan >= 0x85 && scan <= 0x8C) return scan % 2 == 1 ? "F11" : "F12";
    if (scan >= 0x47 && scan <= 0x53) return cursor_key_names[scan - 0x47];
    return nullptr;
}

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

uint8_t line_column() { return dual_mode && end_colf ? right_line_column : left_line_column; }

void mark_cursor_line(uint8_t attribute) { set_attributes(save_row, line_column(), line_cells, attribute); }

// Moves the cursor to another row of the same column.
void move_to_row(uint8_t row) {
    mark_cursor_line(unselected);
    save_row = row;
}

void move_to_column(uint16_t right) {
    mark_cursor_line(unselected);
    end_colf = right;
}

void scroll_to(uint16_t top) {
    pointer_to_to = top;
    go_to_10(pointer_to_to);
}

void finish_motion() {
    show_cursor_line();
    keybd_status(uint16_t(work_area.slots[pointer_to - 1].bytes[1] << 8 | work_area.slots[pointer_to - 1].bytes[2]));
}

void cursor_up() {
    const bool top_row = save_row == first_data_row;
    if (dual_mode && end_colf && top_row) {
        move_to_column(0);
        save_row = last_data_row;
        end_cols = 0;
        --pointer_to;
    } else if (top_row) {
        if (pointer_to > 1) {
            --pointer_to;
            scroll_to(uint16_t(pointer_to_to - 1));
        }
    } else {
        move_to_row(uint8_t(save_row - 1));
        --pointer_to;
        end_row_col = 0;
        end_cols = 0;
    }
}

// The View page's cursor.
uint8_t view_row = first_data_row;
uint8_t view_col = 6;

uint8_t view_text_start(uint8_t row) { return uint8_t(left_line_column + digits(uint16_t(first_line + row - first_data_row)) + 1); }

void mark_view_row(uint8_t attribute) { set_attributes(view_row, left_line_column, view_cells, attribute); }

void view_cursor(uint8_t row, uint8_t column) {
    mark_view_row(unselected);
    view_row = row;
    view_col = column;
    mark_view_row(view_highlight);
    cursor_pos(view_row, view_col);
}

void view_up() {
    if (view_row > first_data_row) {
        view_cursor(uint8_t(view_row - 1), view_col);
    } else if (first_line > 1) {
        go_to_page(uint16_t(first_line - 1));
        view_cursor(view_row, view_col);
    }
}

void view_down() {
    if (view_row < last_data_row) {
        view_cursor(uint8_t(view_row + 1), view_col);
    } else {
        go_to_page(uint16_t(first_line + 1));
        view_cursor(view_row, view_col);
    }
}

void view_page(uint16_t first) {
    go_to_page(first);
    view_cursor(first_data_row, view_text_start(first_data_row));
}

void view_key(uint16_t key) {
    switch (key) {
    case key_home: view_page(1); view_cursor(first_data_row, left_line_column); break;
    case key_up: view_up(); break;
    case key_down: view_down(); break;
    case key_left:
        if (view_col > view_text_start(view_row)) view_cursor(view_row, uint8_t(view_col - 1));
        break;
    case key_right: {
        const script_record& current = work_area.slots[pointer_to - 1];
        if (view_col < view_last_column && !is_empty(current) && current.bytes[3] != 0)
            view_cursor(view_row, uint8_t(view_col + 1));
        break;
    }
    case key_page_up: view_page(first_line > 10 ? uint16_t(first_line - 10) : 1); break;
    case key_page_down: view_page(first_line <= slot_count ? uint16_t(first_line + 10) : first_line); break;
    case key_end: {
        uint16_t slot = pointer_to;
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
constexpr setup_item setup_items[] = {{41, "Single"}, {49, "Dual"}, {55, "View"}};
constexpr uint8_t setup_row = 4;

void show_setup(uint8_t selected) {
    for (uint8_t i = 0; i < 3; ++i) {
        const setup_item& item = setup_items[i];
        put_text(setup_row, item.column, item.name, i == selected ? 0x21 : unselected);
        if (i != selected) set_attributes(setup_row, item.column, 1, 0x0F);
    }
    put_text(6, 45, dual_mode ? " Dual  Mode" : "Single Mode", background);
}

}  // namespace

char alt_character(uint8_t scan) {
    for (const alt_key& k : alt_table)
        if (k.scan == scan) return k.character;
    return 0;
}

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

uint16_t view_line(uint16_t slot, char (&out)[view_text_size]) {
    out[0] = 0;
    if (slot >= slot_count) return slot;
    if (const char* label = kind_label(work_area.slots[slot])) {
        text::copy_string(out, label);
        return uint16_t(slot + 1);
    }
    if (is_empty(work_area.slots[slot])) return uint16_t(slot + 1);
    uint16_t length = 0;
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

uint16_t view_line_start(uint16_t line) {
    uint16_t slot = 0;
    char discarded[view_text_size];
    for (uint16_t n = 1; n < line && slot < slot_count; ++n) slot = view_line(slot, discarded);
    return slot;
}

void repaint_s(uint8_t row, uint8_t column, uint16_t line) {
    fill_cells(row, column, line_cells, cell(' ', unselected));
    if (line < 1 || line > slot_count) return;
    char text[18];
    line_text(line, text);
    put_chars(row, column, text);
}

void go_to_10(uint16_t first) {
    if (first >= slot_count) return;
    for (uint8_t i = 0; i < data_rows; ++i) {
        repaint_s(uint8_t(first_data_row + i), left_line_column, uint16_t(first + i));
        if (dual_mode) repaint_s(uint8_t(first_data_row + i), right_line_column, uint16_t(first + data_rows + i));
    }
    mark_cursor_line(background);
}

void show_cursor_line() {
    mark_cursor_line(background);
    save_col = uint8_t(line_column() + digits(pointer_to) + 1);
    cursor_pos(save_row, save_col);
}

void repaint_cursor_line() {
    repaint_s(save_row, line_column(), pointer_to);
    show_cursor_line();
}

void update_screen_del_ins() {
    const uint8_t column = line_column();
    for (uint8_t row = save_row; row <= last_data_row; ++row)
        repaint_s(row, column, uint16_t(pointer_to + row - save_row));
    // Every line of the right column comes after the cursor's in the left one.
    if (dual_mode && !end_colf)
        for (uint8_t i = 0; i < data_rows; ++i)
            repaint_s(uint8_t(first_data_row + i), right_line_column, uint16_t(pointer_to_to + data_rows + i));
    finish_motion();
}

void show_from_line(uint16_t line) {
    if (line < 1) line = 1;
    if (line > last_top_line) line = last_top_line;
    end_colf = end_cols = end_row_col = 0;
    save_row = first_data_row;
    pointer_to = line;
    pointer_to_to = line;
    go_to_10(line);
    finish_motion();
}

void update_screen() {
    if (pointer_to >= slot_count) return;
    ++pointer_to;
    const bool bottom_row = save_row == last_data_row;
    if (dual_mode && !end_colf && bottom_row) {
        move_to_column(1);
        save_row = first_data_row;
    } else if (bottom_row) {
        if (dual_mode)
            end_cols = 1;
        else
            end_row_col = 1;
        scroll_to(uint16_t(pointer_to_to + 1));
    } else {
        move_to_row(uint8_t(save_row + 1));
    }
    finish_motion();
}

void cursor_motions(uint16_t key) {
    switch (key) {
    case key_up: cursor_up(); break;
    case key_down: update_screen(); return;
    case key_left:
        if (!dual_mode || !end_colf) return;
        move_to_column(0);
        end_cols = 0;
        pointer_to = uint16_t(pointer_to - data_rows);
        break;
    case key_right:
        if (!dual_mode || end_colf || pointer_to + data_rows > slot_count) return;
        move_to_column(1);
        pointer_to = uint16_t(pointer_to + data_rows);
        break;
    default: return;
    }
    finish_motion();
}

void page_down() {
    if (dual_mode && !end_colf) cursor_motions(key_right);
    for (uint8_t i = 0; i < data_rows; ++i) cursor_motions(key_down);
}

void page_up() {
    if (dual_mode && end_colf) cursor_motions(key_left);
    for (uint8_t i = 0; i < data_rows; ++i) cursor_motions(key_up);
}

void setup() {
    first_time = 0;
    uint8_t selected = 0;
    for (;;) {
        show_setup(selected);
        const uint16_t key = plain_key(read_key());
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
        if (chosen == 2) {
            page_update();
            return;
        }
        if (chosen != 0xFF) {
            // A mode changes how the records are shown, never which are kept.
            home_display();
            dual_mode = chosen;
        }
    }
}

void page_update() {
    put_up_window_data(view_window, cell(0xDB, 0x07));
    put_up_shade_data(view_window, cell(0xDB, 0x00));
    put_up_box_data(view_window, 0x7F);
    first_line = 1;
    go_to_page(first_line);
    view_row = first_data_row;
    view_col = 6;
    view_cursor(view_row, view_col);
    for (uint16_t key; (key = read_key()) != key_escape;)
        if (is_extended(key)) view_key(plain_key(key));
}

void go_to_page(uint16_t first) {
    first_line = first;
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
        if (column + text::string_length(clipped) > view_last_column + 1) clipped[view_last_column + 1 - column] = 0;
        put_chars(row, column, clipped);
    }
    status_routine();
}

}  // namespace qxdedit
