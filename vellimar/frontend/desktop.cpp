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
static_assert(message_area_width * message_area_height <= help_area_width * help_area_height);

}  // namespace

void cover_screen() {
    display_state.attribute = desktop_attribute;
    clear_screen();
}

void hand_over_screen() {
    display_state.attribute = clean_screen_attribute;
    clear_screen();
    set_cursor_shape(display_state.startup_cursor);
    move_pen(0, 0);
    place_cursor(0, 0);
}

void draw_box(int16_t column, int16_t row, const char* text) {
    move_pen(column, row);
    draw_markup(text, attr_table);
}

void write_text_at(int16_t column, int16_t row, const char* text, uint8_t attribute) {
    move_pen(column, row);
    const uint8_t kept = display_state.attribute;
    display_state.attribute = attribute;
    write_text(text);
    display_state.attribute = kept;
}

void erase_to_desktop(int16_t column, int16_t row, int16_t width, int16_t height) {
    // A rectangle that would run past the row's end would wrap into the next rows.
    if (column + width > int16_t(display_state.columns)) width = int16_t(display_state.columns - column);
    move_pen(column, row);
    const uint8_t kept = display_state.attribute;
    display_state.attribute = desktop_attribute;
    fill_block(width, height, ' ');
    display_state.attribute = kept;
}

void toggle_highlight(int16_t column, int16_t row, int16_t width) {
    move_pen(column, row);
    xor_block_attr(width, 1, highlight_mask);
}

void show_help_box(const char* help_text) {
    move_pen(help_area_column, help_area_row);
    save_block(help_area_width, help_area_height, help_save_area);
    draw_box(help_area_column, help_area_row, help_text);
    get_key();
    move_pen(help_area_column, help_area_row);
    restore_block(help_area_width, help_area_height, help_save_area);
}

void open_message_area() {
    move_pen(message_area_column, message_area_row);
    save_block(message_area_width, message_area_height, help_save_area);
    erase_to_desktop(message_area_column, message_area_row, message_area_width, message_area_height);
}

void close_message_area() {
    move_pen(message_area_column, message_area_row);
    restore_block(message_area_width, message_area_height, help_save_area);
}

uint16_t show_message_box(const char* box_text) {
    open_message_area();
    draw_box(message_box_column, message_box_row, box_text);
    error_beep();
    const uint16_t key = get_key();
    close_message_area();
    return key;
}

}  // namespace frontend
