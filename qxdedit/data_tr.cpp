// Data entry's screen and key loop: the window is built or restored, the cursor keys move, Esc suspends.
#include "qxdedit/data_tr.h"

#include "qxdedit/file_tr.h"
#include "qxdedit/page_tr.h"
#include "qxdedit/status_tr.h"
#include "qxdedit/video_tr.h"
#include "qxdedit/work_area.h"

namespace qxdedit {

uint16_t all_keys = 0;
uint16_t entry_started = 0;

namespace {

constexpr uint8_t alt_bit = 0x08;
// The first key after a start or resume repaints the status area.
bool status_pending = false;

void show_current_key_status() {
    const script::script_record& r = input_data[pointer_to - 1];
    keybd_status(uint16_t(r.bytes[1] << 8 | r.bytes[2]));
}

void suspend_entry() {
    status_pending = false;
    video_s(1);
    cursor_off();
    // The Escape item of the Data bar blinks while entry is suspended.
    set_attributes(2, 2, 6, 0xA1);
}

// The keys that move instead of being recorded.
void ascii_00(uint16_t key) {
    if (all_keys) return;
    switch (key) {
    case key_home: go_to(1); break;
    case key_up:
    case key_down:
    case key_left:
    case key_right: cursor_motions(key); break;
    case key_page_up: page_up(); break;
    case key_page_down: page_down(); break;
    case key_end:
        while (pointer_to < slot_count && !is_empty(input_data[pointer_to - 1])) cursor_motions(key_down);
        break;
    default: break;
    }
}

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
    entry_started = 1;
    if (first_time == 0) {
        first_time = 1;
        save_row = first_data_row;
        save_col = 6;
        status_pending = true;
        go_to(1);
    } else {
        video_s(0);
        status_pending = true;
        show_cursor_line();
        show_current_key_status();
    }
    data_main();
}

uint16_t data_main() {
    for (;;) {
        if (status_pending) {
            status_routine();
            status_pending = false;
        }
        if (auto_save)
            while (!key_waiting()) compare_time();
        const uint16_t key = read_key();
        get_keyboard_status();
        if (ascii_of(key) == 27) {
            suspend_entry();
            return 0;
        }
        const bool alt_function_key = key >= 0x6800 && key <= 0x7100;
        if (is_extended(key) && (alt_function_key || (key_flag_417 & alt_bit) == 0)) ascii_00(plain_key(key));
    }
}

}  // namespace qxdedit
