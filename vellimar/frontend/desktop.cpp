// Boxes, highlights, desktop spaces, and the help and message boxes.
#include "vellimar/frontend/desktop.h"

#include "vellimar/screen/blocks.h"
#include "vellimar/screen/keyboard.h"
#include "vellimar/screen/markup.h"
#include "vellimar/screen/screen.h"
#include "vellimar/screen/sound.h"

namespace frontend {

namespace {

// Shared by every help box and the message area, which are never shown at once.
uint16_t help_save_area[help_area_width * help_area_height];
// The one buffer has to hold the larger of the two areas: a help box takes 59 * 18 = 1062 cells,
// the message area 55 * 8 = 440.
static_assert(message_area_width * message_area_height <= help_area_width * help_area_height);

}  // namespace

void cover_screen() {
    screen::display_state.attribute = screen::desktop_attribute;
    screen::clear_screen();
}

void hand_over_screen() {
    screen::display_state.attribute = screen::clean_screen_attribute;
    screen::clear_screen();
    screen::set_cursor_shape(screen::display_state.startup_cursor);
    screen::move_pen(0, 0);
    screen::place_cursor(0, 0);
}

void draw_box(int16_t column, int16_t row, const char* text) {
    screen::move_pen(column, row);
    screen::draw_markup(text, screen::attr_table);
}

void write_text_at(int16_t column, int16_t row, const char* text, uint8_t attribute) {
    screen::move_pen(column, row);
    const uint8_t kept = screen::display_state.attribute;
    screen::display_state.attribute = attribute;
    screen::write_text(text);
    screen::display_state.attribute = kept;
}

void erase_to_desktop(int16_t column, int16_t row, int16_t width, int16_t height) {
    // A rectangle that would run past the row's end would wrap into the next rows.
    if (column + width > int16_t(screen::display_state.columns))
        width = int16_t(screen::display_state.columns - column);
    screen::move_pen(column, row);
    const uint8_t kept = screen::display_state.attribute;
    screen::display_state.attribute = screen::desktop_attribute;
    screen::fill_block(width, height, ' ');
    screen::display_state.attribute = kept;
}

void toggle_highlight(int16_t column, int16_t row, int16_t width) {
    screen::move_pen(column, row);
    screen::xor_block_attr(width, 1, screen::highlight_mask);
}

void show_help_box(const char* help_text) {
    screen::move_pen(help_area_column, help_area_row);
    screen::save_block(help_area_width, help_area_height, help_save_area);
    draw_box(help_area_column, help_area_row, help_text);
    screen::get_key();
    screen::move_pen(help_area_column, help_area_row);
    screen::restore_block(help_area_width, help_area_height, help_save_area);
}

void open_message_area() {
    screen::move_pen(message_area_column, message_area_row);
    screen::save_block(message_area_width, message_area_height, help_save_area);
    erase_to_desktop(message_area_column, message_area_row, message_area_width, message_area_height);
}

void close_message_area() {
    screen::move_pen(message_area_column, message_area_row);
    screen::restore_block(message_area_width, message_area_height, help_save_area);
}

uint16_t show_message_box(const char* box_text) {
    open_message_area();
    draw_box(message_box_column, message_box_row, box_text);
    screen::error_beep();
    const uint16_t key = screen::get_key();
    close_message_area();
    return key;
}

}  // namespace frontend
