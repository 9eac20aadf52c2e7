// Data entry's key loop and the records it writes: typed keys, the Special popup's entries, F11 and F12; insert, delete
// and Go to.
#include "qxdedit/data_entry.h"

#include "qxdedit/display_modes.h"
#include "qxdedit/file_actions.h"
#include "qxdedit/screen_io.h"
#include "qxdedit/status_area.h"
#include "qxdedit/work_area.h"

namespace qxdedit {

data_entry_state entry;

namespace {

using script::script_record;

constexpr uint8_t alt_bit = 0x08;
// Typed keys wait 5 ticks when played; the entries of the popup and the
// menu, and the blank keys of Ins, none.
constexpr uint8_t typed_key_delay = 5;

script_record& current_slot() { return work_area.slots[data_window.line - 1]; }

void show_current_key_status() {
    const script_record& r = current_slot();
    keybd_status(uint16_t(r.bytes[1] << 8 | r.bytes[2]));
}

void suspend_entry() {
    entry.status_pending = false;
    video_s(1);
    cursor_off();
    // The Escape item of the Data bar blinks while entry is suspended.
    set_attributes(2, 2, 6, 0xA1);
}

// A record made by the editor: the keyboard flags read with the key in bytes 1-2.
script_record editor_record(uint8_t kind, uint8_t byte3, uint8_t byte4, uint8_t delay) {
    return {{kind, keyboard.shift_flags, keyboard.extended_shift_flags, byte3, byte4, 0, delay, 0}};
}

// The record goes to the current line, is shown there, and the next line becomes current.
void write_and_advance(const script_record& record) {
    current_slot() = record;
    repaint_cursor_line();
    update_screen();
}

// `key_data`: the key just read, at the current line. The last line takes
// only the entries of the menu and the popup.
void key_data() {
    if (data_window.line >= slot_count) return;
    write_and_advance(editor_record('K', entry.last_key.character, entry.last_key.scan, typed_key_delay));
}

// The keys that move or edit instead of being recorded.
void move_or_edit(uint16_t key) {
    switch (key) {
    case key_home: go_to(1); break;
    case key_up:
    case key_down:
    case key_left:
    case key_right: cursor_motions(key); break;
    case key_page_up: page_up(); break;
    case key_page_down: page_down(); break;
    case key_end:
        while (data_window.line < slot_count && !is_empty(current_slot())) cursor_motions(key_down);
        break;
    case key_insert: insert(); break;
    case key_delete: delete_line(); break;
    default: break;
    }
}

// `ascii_00`: function keys are always recorded, the cursor and editing
// keys only in All-Keys mode.
void ascii_00() {
    const bool function_key =
        entry.last_key.word <= 0x4400 || (entry.last_key.word >= 0x5400 && entry.last_key.word <= 0x7100);
    if (function_key || entry.all_keys)
        key_data();
    else
        move_or_edit(plain_key(entry.last_key.word));
}

// The Special popup's items on row 4: first column and width.
struct popup_item {
    uint8_t column, width;
    char letter;
};
constexpr popup_item popup_items[] = {{11, 9, 'A'}, {22, 7, 'C'}, {31, 5, 'D'},
                                      {38, 4, 'G'}, {44, 6, 'E'}, {52, 7, 'P'}};
constexpr uint16_t popup_item_count = sizeof popup_items / sizeof popup_items[0];
constexpr uint8_t popup_row = 4;
constexpr uint8_t special_hot_letter = 21;

void show_popup_items() {
    for (uint16_t i = 0; i < popup_item_count; ++i) {
        const popup_item& item = popup_items[i];
        const bool highlighted = i + 1 == entry.highlighted_special;
        set_attributes(popup_row, item.column, item.width, highlighted ? 0x21 : 0x07);
        if (!highlighted) set_attributes(popup_row, item.column, 1, 0x0F);
    }
}

// The popup item a key chooses, or 0 for a key that closes the popup.
uint16_t popup_choice(uint16_t key) {
    if (key == key_enter || plain_key(key) == key_down) return entry.highlighted_special;
    if (is_extended(key)) return 0;
    for (uint16_t i = 0; i < popup_item_count; ++i)
        if (upper_letter(key) == popup_items[i].letter) return uint16_t(i + 1);
    return 0;
}

// A menu key and the F11 or F12 record it asks for.
struct function_key_choice {
    uint16_t key;  // the character, or the whole word of an Alt combination
    bool by_word;
    uint8_t scan;
};
constexpr function_key_choice function_key_table[] = {
    {'f', false, 0x85}, {'F', false, 0x87}, {0x06, false, 0x89}, {0x2100, true, 0x8B}, {'!', false, 0x8B},
    {'n', false, 0x86}, {'N', false, 0x88}, {0x0E, false, 0x8A}, {0x3100, true, 0x8C}, {'1', false, 0x8C},
};

}  // namespace

void go_to(uint16_t line) {
    if (line == 0) {
        video_s10(1);
        put_text(4, 11, "Enter Line Number: ", 0x2E);
        fill_cells(4, 30, 30, cell(' ', 0x17));
        line = get_goto_integer(4, 29);
        if (line >= last_top_line) line = last_top_line;
        if (line == 0) line = 1;
        video_s10(0);
        video_s(0);
    }
    show_from_line(line);
}

void DATA() {
    entry.started = 1;
    if (entry.window_built == 0) {
        entry.window_built = 1;
        data_window.row = first_data_row;
        data_window.column = 6;
        entry.status_pending = true;
        go_to(1);
    } else {
        video_s(0);
        entry.status_pending = true;
        show_cursor_line();
        show_current_key_status();
    }
    data_main();
}

uint16_t data_main() {
    for (;;) {
        if (entry.status_pending) {
            status_routine();
            entry.status_pending = false;
        }
        if (auto_save.on)
            while (!key_waiting()) compare_time();
        entry.last_key.word = read_key();
        entry.last_key.character = ascii_of(entry.last_key.word);
        entry.last_key.scan = scan_of(entry.last_key.word);
        get_keyboard_status();
        if (entry.last_key.character == 27) {
            suspend_entry();
            return 0;
        }
        const bool alt_function_key = entry.last_key.word >= 0x6800 && entry.last_key.word <= 0x7100;
        if (is_extended(entry.last_key.word) && (alt_function_key || (keyboard.shift_flags & alt_bit) == 0))
            ascii_00();
        else
            key_data();
    }
}

void insert() {
    if (!is_empty(work_area.slots[slot_count - 1])) {
        beep();
        return;
    }
    for (uint16_t slot = slot_count - 1; slot >= data_window.line; --slot)
        work_area.slots[slot] = work_area.slots[slot - 1];
    current_slot() = {{'K', 0, 0, ' ', 0x39, 0, 0, 0}};
    // The Ins key that asked for this toggles the BIOS's Insert state.
    clear_insert_state();
    update_screen_del_ins();
}

void delete_line() {
    for (uint16_t slot = uint16_t(data_window.line - 1); slot + 1 < slot_count; ++slot)
        work_area.slots[slot] = work_area.slots[slot + 1];
    work_area.slots[slot_count - 1] = {};
    update_screen_del_ins();
}

void special() {
    entry.highlighted_special = 1;
    set_attributes(2, special_hot_letter, 1, 0xA1);
    for (;;) {
        show_popup_items();
        const uint16_t key = read_key();
        get_keyboard_status();
        const uint16_t k = plain_key(key);
        if (k == key_left) {
            entry.highlighted_special =
                entry.highlighted_special == 1 ? popup_item_count : uint16_t(entry.highlighted_special - 1);
            continue;
        }
        if (k == key_right) {
            entry.highlighted_special =
                entry.highlighted_special == popup_item_count ? 1 : uint16_t(entry.highlighted_special + 1);
            continue;
        }
        const uint16_t item = popup_choice(key);
        if (item == 0) break;
        if (item == goto_line) {
            go_to(0);
            // The popup closes over the window as it is now.
            video_s(1);
        } else {
            put_up_special_keys(item);
        }
    }
    set_attributes(2, special_hot_letter, 1, 0x1E);
}

void put_up_special_keys(uint16_t item) {
    struct special_record {
        uint8_t kind, byte3, byte4;
    };
    // By item; Goto (4) writes nothing. The Escape entry's scan byte is 10h.
    static const special_record entries[] = {{'R', 1, 0}, {'S', 2, 0},       {'D', 3, 0},
                                             {0, 0, 0},   {'K', 0x1B, 0x10}, {'P', 6, 0}};
    const special_record& e = entries[item - 1];
    if (e.kind == 0) return;
    video_s(0);
    write_and_advance(editor_record(e.kind, e.byte3, e.byte4, 0));
    video_s(1);
}

uint8_t function_key_scan(uint16_t key) {
    for (const function_key_choice& c : function_key_table)
        if (c.by_word ? key == c.key : !is_extended(key) && ascii_of(key) == c.key) return c.scan;
    return 0;
}

void put_up_function_key(uint8_t scan) {
    video_s(0);
    write_and_advance(editor_record('K', 0, scan, 0));
    video_s(1);
}

}  // namespace qxdedit
