// The pick box: the matching files of the current directory, sorted, ten
// at a time, one of them highlighted; and the scrolling list window it
// shares with the batch list editor's list.
#pragma once

#include <stdint.h>

namespace frontend {

constexpr uint16_t pick_list_capacity = 100;
// A name padded with blanks to 12 characters, and its NUL.
constexpr uint16_t pick_entry_size = 13;

enum pick_kind : uint8_t { pick_scripts = 0, pick_batch_lists = 1, pick_scripts_and_lists = 2 };

extern char pick_list[pick_list_capacity][pick_entry_size];
extern uint16_t pick_count;
// More files matched than the list holds.
extern bool pick_list_cut;

// Fills pick_list with the names matching the kind's pattern ("*.qxd",
// "*.qxb", "*.qx?") in byte order. Past capacity, further names are left
// out, and pick_list_cut says so.
void build_pick_list(uint8_t kind);

// A window of ten rows on a list: the highlighted entry's index and row.
struct list_window {
    int16_t column;
    int16_t width;  // the cells that scroll
    int16_t index;
    int16_t row;
};
constexpr int16_t list_first_row = 8;
constexpr int16_t list_rows = 10;

inline int16_t top_index(const list_window& w) { return int16_t(w.index - (w.row - list_first_row)); }
// One entry up or down; at the window's edge the window scrolls instead.
void step_up(list_window& w);
void step_down(list_window& w);

// The attribute of a highlighted entry: entry 0 of the table, its halves exchanged.
uint8_t reversed_attribute();

extern list_window pick_window;

// Ten blank lines, then the first ten entries; the window at entry 0. Under
// the box, a line says when the list is cut, and that a name may be typed
// where there is a name box.
void draw_pick_box(bool name_box);
// The window's entry in the reversed attribute, or back in the box's own.
// With the name field, highlighting also shows the entry there and makes it
// file_name, un-highlighting empties both.
void highlight_pick_entry(bool name_field);
void unhighlight_pick_entry(bool name_field);

}  // namespace frontend
