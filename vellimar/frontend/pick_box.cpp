// The pick list, its search and sort, and the pick box on screen.
#include "vellimar/frontend/pick_box.h"

#include "files/dos_files.h"
#include "platform/pc.h"
#include "text/strings.h"
#include "vellimar/engine/settings.h"
#include "vellimar/frontend/desktop.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/screen/screen.h"

namespace frontend {

char pick_list[pick_list_capacity][pick_entry_size];
uint16_t pick_count = 0;
bool pick_list_cut = false;
list_window pick_window = {11, 13, 0, list_first_row};

namespace {

// Where a picked name is shown in the pick dialog's name box.
constexpr int16_t name_field_column = 40;
constexpr int16_t name_field_row = 8;

const char* const pattern_table[] = {"*.qxd", "*.qxb", "*.qx?"};

const char blank_entry[pick_entry_size] = "            ";
// Thirteen blanks, one more than an entry shows, to cover the full width of pick_window.
const char blank_line[pick_entry_size + 1] = "             ";

// The line under the pick box, in both boxes that show it.
constexpr int16_t cut_line_column = 9;
constexpr int16_t cut_line_row = 20;
const char cut_with_name_box[] = "More files than listed: type the name.";
const char cut_without_name_box[] = "More files than listed.               ";
const char cut_line_blanks[] = "                                      ";

// Byte by byte as signed characters; a prefix is the smaller.
bool sorts_after(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return static_cast<signed char>(*a) > static_cast<signed char>(*b);
        if (*a == 0) return false;
    }
}

void scroll_window(const list_window& w, bool up) {
    platform::biosregs r;
    platform::initregs(r);
    r.ah = up ? 0x06 : 0x07;  // INT 10h AH=06h/07h: scroll a window up/down
    r.al = 1;
    r.bh = screen::attr_table[0];
    r.ch = uint8_t(list_first_row);
    r.cl = uint8_t(w.column);
    r.dh = uint8_t(list_first_row + list_rows - 1);
    r.dl = uint8_t(w.column + w.width - 1);
    screen::call_video(r);
}

}  // namespace

void build_pick_list(uint8_t kind) {
    for (auto& entry : pick_list) text::copy_string(entry, blank_entry);
    pick_count = 0;
    const char* pattern = pattern_table[kind < 2 ? kind : 2];
    files::find_result found;
    for (files::find_first(pattern, 0, &found); files::dos_error == 0 && pick_count < pick_list_capacity;
         files::find_next(&found)) {
        char* entry = pick_list[pick_count++];
        for (uint16_t i = 0; i < pick_entry_size - 1 && found.name[i]; ++i) entry[i] = found.name[i];
    }
    // The search after the last entry found one more.
    pick_list_cut = files::dos_error == 0;
    // Neighbours exchanged until a pass exchanges nothing.
    for (bool exchanged = pick_count > 1; exchanged;) {
        exchanged = false;
        for (uint16_t i = 1; i < pick_count; ++i)
            if (sorts_after(pick_list[i - 1], pick_list[i])) {
                char kept[pick_entry_size];
                text::copy_string(kept, pick_list[i - 1]);
                text::copy_string(pick_list[i - 1], pick_list[i]);
                text::copy_string(pick_list[i], kept);
                exchanged = true;
            }
    }
}

// Neither step checks the ends of the list; the caller must not step above index 0 or past the
// last entry.
void step_up(list_window& w) {
    if (w.row == list_first_row)
        scroll_window(w, false);
    else
        --w.row;
    --w.index;
}

void step_down(list_window& w) {
    // At index 12 in row 17 the top entry is 3; scrolling keeps the row, the index becomes 13 and
    // the top entry 4.
    if (w.row == list_first_row + list_rows - 1)
        scroll_window(w, true);
    else
        ++w.row;
    ++w.index;
}

uint8_t reversed_attribute() { return uint8_t(screen::attr_table[0] << 4 | screen::attr_table[0] >> 4); }

void draw_pick_box(bool name_box) {
    write_text_at(cut_line_column, cut_line_row,
                  !pick_list_cut ? cut_line_blanks
                  : name_box     ? cut_with_name_box
                                 : cut_without_name_box,
                  screen::attr_table[0]);
    for (int16_t i = 0; i < list_rows; ++i)
        write_text_at(pick_window.column, int16_t(list_first_row + i), blank_line, screen::attr_table[0]);
    for (int16_t i = 0; i < list_rows; ++i)
        write_text_at(pick_window.column, int16_t(list_first_row + i), pick_list[i], screen::attr_table[0]);
    pick_window.index = 0;
    pick_window.row = list_first_row;
}

void highlight_pick_entry(bool name_field) {
    const char* entry = pick_list[pick_window.index];
    write_text_at(pick_window.column, pick_window.row, entry, reversed_attribute());
    if (!name_field) return;
    write_text_at(name_field_column, name_field_row, entry, screen::attr_table[1]);
    // The name without the blanks that pad the entry.
    uint16_t length = 0;
    while (length < pick_entry_size - 1 && entry[length] != ' ' && entry[length]) ++length;
    for (uint16_t i = 0; i < length; ++i) engine::file_name[i] = entry[i];
    engine::file_name[length] = 0;
}

void unhighlight_pick_entry(bool name_field) {
    write_text_at(pick_window.column, pick_window.row, pick_list[pick_window.index], screen::attr_table[0]);
    if (!name_field) return;
    write_text_at(name_field_column, name_field_row, blank_line, screen::attr_table[1]);
    engine::file_name[0] = 0;
}

}  // namespace frontend
