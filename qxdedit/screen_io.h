// The editor's screen, cursor and keyboard services, rectangles with shade and frame, and the screen save areas.
#pragma once

#include <stdint.h>

namespace qxdedit {

constexpr uint8_t screen_columns = 80;
constexpr uint8_t screen_rows = 25;
constexpr uint16_t screen_cells = screen_columns * screen_rows;

// Colour or mono, set at start-up and by Special > Color.
struct display_state {
    uint8_t in_color = 1;       // 1 colour, 0 mono
    uint8_t highlight = 0x1E;   // the highlight attribute: 1Eh colour, 70h mono
    uint8_t video_mode = 3;     // 3 colour, 7 mono
    uint16_t segment = 0xB800;  // B800h colour, B000h mono
};
extern display_state display;

// Cell words: character low, attribute high.
constexpr uint16_t cell(uint8_t character, uint8_t attribute) { return uint16_t(attribute << 8 | character); }
void put_cell(uint8_t row, uint8_t column, uint16_t word);
uint16_t get_cell(uint8_t row, uint8_t column);
void fill_cells(uint8_t row, uint8_t column, uint16_t count, uint16_t word);
void set_attributes(uint8_t row, uint8_t column, uint16_t count, uint8_t attribute);
// Text with its attribute; returns the column after it. Nothing is drawn
// past the right edge of the screen.
uint8_t put_text(uint8_t row, uint8_t column, const char* text, uint8_t attribute);
// Text as the console writes it: the characters only, each cell keeps its attribute.
uint8_t put_chars(uint8_t row, uint8_t column, const char* text);
// `clear`: the first count + 1 cells of the screen.
void clear(uint16_t count, uint16_t word);

struct rectangle {
    uint8_t top, left, bottom, right;
};
// put_up_window_data, put_up_shade_data, put_up_box_data: the fill, the
// shade one column right and one row below, the double-line frame.
void put_up_window_data(const rectangle& r, uint16_t fill);
void put_up_shade_data(const rectangle& r, uint16_t shade);
void put_up_box_data(const rectangle& r, uint8_t frame_attribute);

// The BIOS cursor of page 0 (INT 10h).
void cursor_pos(uint8_t row, uint8_t column);
void read_cursor_pos(uint8_t& row, uint8_t& column);
uint8_t read_data();  // the character under the cursor
void cursor_off();    // parked off the screen at row 25
void cursor_on();     // row 0, column 0
// count blanks in attribute 7Fh from (row, column), through INT 10h AH=09h.
void clear_prompt_message(uint8_t row, uint8_t column, uint16_t count);
// Highlights a prompt from its first column up to its ">" (attribute 7Fh)
// and returns the column where typed input starts, two after the ">".
uint8_t set_query_to_wind_color(uint8_t row, uint8_t column);
// The column of the first ">" on `row` from `column` on, or 0 when none.
uint8_t get_greater_than_symbol(uint8_t row, uint8_t column);

// Sets the text mode (INT 10h AH=00h) and the mode variables with it.
void set_display(bool mono);
// The BIOS's current video mode (INT 10h AH=0Fh).
uint8_t bios_video_mode();

// Keys: the BIOS key word, scan code high, character low.
constexpr uint16_t key_enter = 0x1C0D;
constexpr uint16_t key_escape = 0x011B;
constexpr uint16_t key_tab = 0x0F09;
constexpr uint16_t key_shift_tab = 0x0F00;
constexpr uint16_t key_space = 0x3920;
constexpr uint16_t key_backspace = 0x0E08;
constexpr uint16_t key_f1 = 0x3B00;
constexpr uint16_t key_home = 0x4700;
constexpr uint16_t key_up = 0x4800;
constexpr uint16_t key_page_up = 0x4900;
constexpr uint16_t key_left = 0x4B00;
constexpr uint16_t key_right = 0x4D00;
constexpr uint16_t key_end = 0x4F00;
constexpr uint16_t key_down = 0x5000;
constexpr uint16_t key_page_down = 0x5100;
constexpr uint16_t key_insert = 0x5200;
constexpr uint16_t key_delete = 0x5300;
inline uint8_t ascii_of(uint16_t key) { return uint8_t(key); }
inline uint8_t scan_of(uint16_t key) { return uint8_t(key >> 8); }
// An extended key has character 0, or E0h for the separate cursor keys.
inline bool is_extended(uint16_t key) { return ascii_of(key) == 0 || (ascii_of(key) == 0xE0 && scan_of(key) != 0); }
// Both forms of a cursor key read as the one with character 0.
inline uint16_t plain_key(uint16_t key) { return is_extended(key) ? uint16_t(key & 0xFF00) : key; }
inline char upper_letter(uint16_t key) {
    const char c = char(ascii_of(key));
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Waits for a key (INT 16h AH=00h).
uint16_t read_key();
// True when a key waits (INT 16h AH=01h).
bool key_waiting();

// The keyboard flags read after a key (INT 16h AH=12h).
struct keyboard_state {
    uint8_t shift_flags = 0;  // the BIOS flag byte 0040:0017
    uint8_t extended_shift_flags = 0;
    // An Ins was acted on and the key may not be up yet.
    bool insert_pending = false;
};
extern keyboard_state keyboard;
void get_keyboard_status();
// Turns the BIOS's Insert state off after an Ins the editor acted on. A
// BIOS may toggle it when the key is let go instead (DOSBox does), after
// the editor has read the key: until the key is up, every keyboard status
// read turns it off again.
void clear_insert_state();

// BEL through the console.
void beep();

// The screen save areas: 1 saves, 0 restores. video_s: the data window
// (rows 7-16, columns 4-67, and row 19, columns 4-29); video_sp: the popup
// region (rows 3-7, columns 10-62); video_s10: the same region for the Go
// to prompt, kept apart.
void video_s(int save);
void video_sp(int save);
void video_s10(int save);
// A warning in a box of its own on rows 9-11, with a beep; the area under
// it is back once a key has been pressed.
void warning_box(const char* message);
// The same box for a question: open_box draws it with `message` and
// returns the column after the text, close_box puts back what it covered.
uint8_t open_box(const char* message);
void close_box();
// The whole visible page into video_buffer and back, around a mode change.
void video_save_1();
void video_save_2();

}  // namespace qxdedit
