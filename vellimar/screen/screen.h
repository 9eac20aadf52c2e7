// The shared screen record, its refresh from the BIOS data area, the
// attribute tables and the cursor primitives.
#pragma once

#include <stdint.h>

#include "platform/pc.h"

namespace screen {

// One record of screen geometry, adapter, logical cursor and cursor shapes,
// shared by the menus and the resident engine. The adapter fields (video
// segment, status port, adapter class, retrace sync, colour) belong to the
// kernel's video initialisation; everything else is kept here.
struct display_info {
    uint16_t video_segment;  // B800h colour, B000h monochrome
    uint16_t page_segment;   // video segment plus the active page's start
    uint16_t status_port;    // CRTC base + 6: 3DAh or 3BAh
    int16_t column;          // logical cursor: where the next cell is drawn
    int16_t row;
    uint8_t attribute;  // given to every character drawn
    uint8_t adapter_class;
    uint16_t insert_cursor;  // shapes: start line high byte, end line low
    uint16_t normal_cursor;
    uint16_t startup_cursor;
    uint16_t found_column;  // BIOS cursor at start-up and each activation
    uint16_t found_row;
    uint16_t bios_cursor_shape;
    uint16_t cells_per_screen;
    uint16_t bytes_per_screen;
    uint8_t rows;
    uint16_t columns;
    uint16_t bytes_per_row;
    uint8_t video_mode;
    uint8_t retrace_sync;  // nonzero: every video access waits for retrace
    uint8_t active_page;
    uint8_t colour;             // nonzero: the colour attribute set applies
    int16_t cursor_save_depth;  // push_cursor nesting; -1 when nothing is saved
    uint16_t saved_cursor_shape;
    uint16_t saved_cursor_position;
    uint16_t saved_crtc_address;
};

extern display_info display_state;

// Moves the logical cursor, where markup and text are drawn next.
inline void move_pen(int16_t column, int16_t row) {
    display_state.column = column;
    display_state.row = row;
}

constexpr int attribute_count = 10;
extern const uint8_t colour_attributes[attribute_count];
extern const uint8_t mono_attributes[attribute_count];
// The table every markup text of the program is drawn with; the adapter
// detection points it at the colour or the monochrome table.
extern const uint8_t* attr_table;

// Attributes used without the table.
constexpr uint8_t desktop_attribute = 0x70;
constexpr uint8_t highlight_mask = 0x3E;
constexpr uint8_t clean_screen_attribute = 0x07;

// Refreshes mode, page, geometry and the BIOS cursor from 0040h, so that a
// popup follows whatever mode the program under test has set.
void read_video_state();

// The byte offset of a cell in the page segment.
uint16_t offset_of_cell(int16_t column, int16_t row);

// INT 10h with `r`, which receives the results: the one way to the video
// BIOS for every layer above.
void call_video(platform::biosregs& r);
void place_cursor(int16_t column, int16_t row);
void sync_cursor();
void hide_cursor();
void set_cursor_shape(uint16_t shape);
void push_cursor();
void pop_cursor();

}  // namespace screen
