// The popup's eight items and their keys, the capture menu, the Time Delay entry, and the screen kept clean for
// captures.
#include "vellimar/engine/recording_popup.h"

#include "platform/image.h"
#include "vellimar/engine/live_screen.h"
#include "vellimar/engine/player.h"
#include "vellimar/engine/popup_window.h"
#include "vellimar/engine/recorder.h"
#include "vellimar/kernel/hooks.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/video_init.h"
#include "vellimar/screen/blocks.h"
#include "vellimar/screen/entry_field.h"
#include "vellimar/screen/keyboard.h"
#include "vellimar/screen/screen.h"
#include "vellimar/screen/sound.h"

namespace engine {

namespace {

// A double-line box with shadow around lines of 20 columns.
#define MENU_LINE(text) "\xBA" text "\xBA`6\xDB`0`m"
#define MENU_BOTTOM "\xC8\xCD`\x93\xBC`6\xDB`0`m`7 `6\xDB`\x95`n`0"

RECORDER_TABLE const char popup_box[] = "`0\xC9\xCD`\x93\xBB`m" MENU_LINE(" `1C`0apture Screen     ")
    MENU_LINE(" Capture `1P`0alette    ") MENU_LINE(" `1E`0xit Recording     ") MENU_LINE(" `1S`0uspend Recording  ")
        MENU_LINE(" Res`1u`0me Recording   ") MENU_LINE(" `1T`0ime Delay         ")
            MENU_LINE(" `1W`0arm Boot          ") MENU_LINE(" `1R`0eset Timer        ") MENU_BOTTOM;

RECORDER_TABLE const char capture_box[] =
    "`0\xC9\xCD`\x84 Capture \xCD`\x85\xBB`m" MENU_LINE(" `1F`0ull Screen        ")
        MENU_LINE(" `1D`0isable Areas      ") MENU_LINE(" `1E`0nable Areas       ") MENU_BOTTOM;

// A ten-character field in attribute 1 at column 27, row 13.
RECORDER_TABLE const char time_delay_box[] =
    "`0\xC9\xCD Enter Time Delay \xCD\xBB`m" MENU_LINE(" `1`\x0A`0`\x09") MENU_BOTTOM;

constexpr int16_t bar_column = 26;
constexpr int16_t bar_row = 10;
constexpr int16_t bar_width = 20;
constexpr int16_t time_delay_box_row = 12;
constexpr int16_t time_delay_field_column = 27;
constexpr int16_t time_delay_field_row = 13;
constexpr int16_t time_delay_digits = 10;

constexpr uint8_t key_esc = 0x1B;
constexpr uint8_t key_enter = 0x0D;
constexpr uint8_t scan_up = 0x48;
constexpr uint8_t scan_down = 0x50;
constexpr uint8_t scan_f1 = 0x3B;

// The popup's refusal over a graphics screen.
constexpr uint16_t refusal_hz = 100;
constexpr uint16_t refusal_ms = 500;

enum class item : uint8_t {
    capture_screen,
    capture_palette,
    exit_recording,
    suspend,
    resume,
    time_delay,
    warm_boot,
    reset_timer,
};
constexpr char popup_letters[] = "CPESUTWR";
constexpr char capture_letters[] = "FDE";

// What a menu's key asked for.
constexpr int8_t menu_left = -1;

// Upper-case letter of a key, or 0.
RECORDER_CODE char letter_of(uint16_t key) {
    const char c = char(key);
    if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? c : 0;
}

RECORDER_CODE void xor_bar(int8_t choice) {
    move_in_popup(bar_column, int16_t(bar_row + choice));
    screen::xor_block_attr(bar_width, 1, screen::highlight_mask);
}

// A bar over `count` items chosen by their letters, Enter, Up and Down
// (wrapping), left with Esc; F1 does nothing and any other key sounds the
// error tune. The choice, or menu_left.
RECORDER_CODE int8_t choose(const char* letters, int8_t count) {
    int8_t bar = 0;
    xor_bar(bar);
    for (;;) {
        const uint16_t key = screen::get_key();
        const char letter = letter_of(key);
        for (int8_t i = 0; letter && i < count; ++i)
            if (letters[i] == letter) return i;
        const uint8_t character = uint8_t(key), scan = uint8_t(key >> 8);
        const bool cursor_key = character == 0 || character == 0xE0;
        if (character == key_enter) return bar;
        if (character == key_esc) return menu_left;
        if (cursor_key && (scan == scan_up || scan == scan_down)) {
            xor_bar(bar);
            bar = int8_t((bar + (scan == scan_up ? count - 1 : 1)) % count);
            xor_bar(bar);
        } else if (!(character == 0 && scan == scan_f1)) {
            screen::error_beep();
        }
    }
}

// The digits typed, as ticks; false for anything but digits or for a
// number beyond 32 bits.
RECORDER_CODE bool read_ticks_entry(const char* text, uint32_t& ticks) {
    ticks = 0;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9') return false;
        const uint8_t digit = uint8_t(*text - '0');
        if (ticks > (0xFFFFFFFFu - digit) / 10) return false;
        ticks = ticks * 10 + digit;
    }
    return true;
}

// Edits the number of ticks until it is one; false after Esc.
RECORDER_CODE bool enter_time_delay(uint32_t& ticks) {
    show_in_popup_block(time_delay_box, popup_box_column, time_delay_box_row);
    char text[time_delay_digits + 1] = {};
    const uint8_t attribute = screen::display_state.attribute;
    screen::display_state.attribute = screen::attr_table[1];
    bool entered = false;
    for (;;) {
        move_in_popup(time_delay_field_column, time_delay_field_row);
        // After a refusal the text stays, with the cursor behind it.
        int16_t cursor = time_delay_digits;
        if (uint8_t(screen::edit_field(text, time_delay_digits, &cursor, screen::get_key)) == key_esc) break;
        if (read_ticks_entry(text, ticks)) {
            entered = true;
            break;
        }
        screen::error_beep();
    }
    screen::display_state.attribute = attribute;
    screen::hide_cursor();
    return entered;
}

RECORDER_CODE void capture_screen_item() {
    const script::script_record record = prepare_screen_record();
    show_in_popup_block(capture_box);
    const int8_t kind = choose(capture_letters, 3);
    // The capture sees the screen of the program, not the popup.
    restore_popup_block();
    if (kind != menu_left && record_screen_capture(record, capture_kind(kind)) != 0) screen::error_beep();
}

// Runs one item; the popup block is restored afterwards in every case.
RECORDER_CODE void run_item(item chosen) {
    switch (chosen) {
    case item::capture_screen: capture_screen_item(); return;
    case item::capture_palette:
        if (record_palette_capture() != 0) screen::error_beep();
        break;
    case item::exit_recording: exit_recording(); break;
    case item::suspend: suspend_recording(); break;
    case item::resume: resume_recording(); break;
    case item::time_delay: {
        uint32_t ticks;
        if (enter_time_delay(ticks)) record_time_delay(ticks);
        break;
    }
    case item::warm_boot: record_warm_boot(); break;
    case item::reset_timer: reset_timer(); break;
    }
    restore_popup_block();
}

}  // namespace

RECORDER_CODE void special_action_popup() {
    if (recording_ended()) {
        // The copy could not be removed when the recording ended; it may be now.
        if (kernel::can_unload())
            unload_armed = true;
        else
            screen::error_beep();
        return;
    }
    if (kernel::graphics_mode_active() == 1) {
        screen::tone(refusal_hz, refusal_ms);
        return;
    }
    kernel::recording_off();
    cursor_position = read_cursor_position();
    screen::push_cursor();
    screen::hide_cursor();
    save_popup_block();
    show_in_popup_block(popup_box);
    popup_active = true;
    const int8_t chosen = choose(popup_letters, 8);
    if (chosen == menu_left)
        restore_popup_block();
    else
        run_item(item(chosen));
    // The time in the popup is no pause of the program under test.
    last_event_time = screen::read_ticks();
    screen::pop_cursor();
    if (!recording_ended()) kernel::recording_on();
    popup_active = false;
    write_when_dos_allows();
}

}  // namespace engine
