// Display modes of the work area: records as line text, the Single, Dual and View windows, the cursor motions and Data
// > Setup.
#pragma once

#include <stdint.h>

#include "script/records.h"

namespace qxdedit {

constexpr uint8_t first_data_row = 7;
constexpr uint8_t last_data_row = 16;
constexpr uint8_t data_rows = 10;
constexpr uint8_t left_line_column = 4;
constexpr uint8_t right_line_column = 25;
constexpr uint8_t line_cells = 10;
// The highest line Go to puts at the top: 2028 + 19 lines of Dual mode
// stay within the work area.
constexpr uint16_t last_top_line = 2028;

// The data window of Single and Dual mode and where its cursor stands.
struct data_window_state {
    uint16_t dual = 0;               // 1 Dual, 0 Single
    uint16_t line = 1;               // the current line, from 1: slot line - 1
    uint16_t top_line = 1;           // the line on the first data row
    uint16_t in_right_column = 0;    // Dual: the cursor is in the right column
    uint16_t right_at_last_row = 0;  // Dual: the cursor has reached the last row of the right column
    uint16_t at_last_row = 0;        // Single: the cursor has reached the last row
    uint8_t row = first_data_row;    // the cursor's row (7-16) and column
    uint8_t column = left_line_column;
};
extern data_window_state data_window;

// View mode's page: the view line on its first row, and the cursor.
struct view_page_state {
    uint16_t first_line = 1;
    uint8_t row = first_data_row;
    uint8_t column = 6;
};
extern view_page_state view;

// The text after "n:" for a record in Single and Dual mode; `out` holds
// the longest, a key name and three blanks.
void record_text(const script::script_record& record, char (&out)[12]);
// "n:" and the record's text for line n (1-2048).
void line_text(uint16_t line, char (&out)[18]);

// View mode: the text after "n:" of the view line starting at `slot`;
// returns the slot where the next view line starts.
constexpr uint16_t view_text_size = 64;
uint16_t view_line(uint16_t slot, char (&out)[view_text_size]);
// The slot at which view line n (from 1) starts.
uint16_t view_line_start(uint16_t line);

// The letter or digit of an Alt combination by its scan code, 0 for none.
char alt_character(uint8_t scan);

void repaint_s(uint8_t row, uint8_t column, uint16_t line);
// The current line drawn again after its record changed, and highlighted.
void repaint_cursor_line();
// After an insert or delete: the lines from the cursor row on drawn again
// (in the left column of Dual mode the whole right column too), the cursor
// line highlighted and its key status shown.
void update_screen_del_ins();
void go_to_10(uint16_t first);
// Highlights the cursor row's line and puts the cursor after its ":".
void show_cursor_line();
// Line `line` on the first row and current (Go to, Home, the start of data entry).
void show_from_line(uint16_t line);
void update_screen();
void cursor_motions(uint16_t key);
void page_up();
void page_down();
void setup();
void page_update();
void go_to_page(uint16_t first);

}  // namespace qxdedit
