// The desktop the menus draw on: boxes at a place, highlight bars, desktop
// spaces over what a box covered, and the help and message boxes that save
// and give back the cells under them.
#pragma once

#include <stdint.h>

namespace frontend {

// Every help box is drawn over this area, whose cells it keeps meanwhile.
constexpr int16_t help_area_column = 20;
constexpr int16_t help_area_row = 7;
constexpr int16_t help_area_width = 59;
constexpr int16_t help_area_height = 18;
// The message boxes of the file dialogs stand in this area, which is saved
// (into the help box's buffer) and cleared before them.
constexpr int16_t message_area_column = 13;
constexpr int16_t message_area_row = 8;
constexpr int16_t message_area_width = 55;
constexpr int16_t message_area_height = 8;
constexpr int16_t message_box_column = 18;
constexpr int16_t message_box_row = 10;

// Spaces in 70h over the whole page: the desktop a start shows while it
// sets up an operation, from the menus or from the command line.
void cover_screen();
// The screen every start hands over when it has set up an operation, and
// Exit leaves: cleared in 07h, the start-up cursor shape at column 0, row 0.
void hand_over_screen();

// A box text in the house style, drawn with the attribute table.
void draw_box(int16_t column, int16_t row, const char* text);
// Plain text (no markup: a name may hold a backquote) in `attribute`.
void write_text_at(int16_t column, int16_t row, const char* text, uint8_t attribute);
void erase_to_desktop(int16_t column, int16_t row, int16_t width, int16_t height);
// One-row highlight bar; the same call switches it on and off.
void toggle_highlight(int16_t column, int16_t row, int16_t width);

// Shows `help_text` until a key is pressed (the key is dropped), then puts
// back what was under it.
void show_help_box(const char* help_text);

void open_message_area();
void close_message_area();
// A message box of the file dialogs with its error beep: the key that
// dismissed it.
uint16_t show_message_box(const char* box_text);

}  // namespace frontend
