// Loading, editing and saving a batch list.
#include "vellimar/frontend/batch_list_editor.h"

#include "script/batch_list.h"
#include "text/strings.h"
#include "vellimar/engine/settings.h"
#include "vellimar/frontend/batch_lines.h"
#include "vellimar/frontend/desktop.h"
#include "vellimar/frontend/directory_line.h"
#include "vellimar/frontend/file_dialogs.h"
#include "vellimar/frontend/help_texts.h"
#include "vellimar/frontend/keys.h"
#include "vellimar/frontend/menus.h"
#include "vellimar/frontend/pick_box.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/screen/keyboard.h"
#include "vellimar/screen/screen.h"
#include "vellimar/screen/sound.h"

namespace frontend {

namespace {

const char batch_editor_box[] =
    "`0\xC9\xCD`\xC5\xBB`m"
    "\xBA   Current Directory:                                                 \xBA`6\xDB`0`m"
    "\xBA      Pick Box                          Chosen Files                  \xBA`6\xDB`0`m"
    "\xBA   \xC9\xCD`\x8D\xBB      \xC9\xCD`\xA7\xBB   \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0     \xBA                                        \xBA`8\xDB`0  \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0     \xBA                                        \xBA`8\xDB`0  \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0     \xBA                                        \xBA`8\xDB`0  \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0     \xBA                                        \xBA`8\xDB`0  \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0     \xBA                                        \xBA`8\xDB`0  \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0     \xBA                                        \xBA`8\xDB`0  \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0     \xBA                                        \xBA`8\xDB`0  \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0     \xBA                                        \xBA`8\xDB`0  \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0     \xBA                                        \xBA`8\xDB`0  \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0     \xBA                                        \xBA`8\xDB`0  \xBA`6\xDB`0`m"
    "\xBA   \xC8\xCD`\x8D\xBC`8\xDB`0     \xC8\xCD`\xA7\xBC`8\xDB`0  \xBA`6\xDB`0`m"
    "\xBA    `8\xDB`\x8F`0      `8\xDB`\xA8`0   \xBA`6\xDB`0`m"
    "\xBA                                                                      \xBA`6\xDB`0`m"
    "\xBA `1F2`0 - Change Dir   `1F10`0 - Save File   `1Ins`0 - Ins Line   `1Del`0 - Del Line  \xBA`6\xDB`0`m"
    "\xC8\xCD`\xC5\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xC7`n`0";

constexpr int16_t box_column = 5;
constexpr int16_t box_row = 4;
constexpr int16_t box_erase_width = 74;
// The 20 rows are the lines of the box markup, its shadow row included.
constexpr int16_t box_erase_height = 20;

const char too_long_box[] =
    "`0\xC9\xCD`\xAA\xBB`m"
    "\xBA    This list is too long to edit. Hit any \xBA`6\xDB`0`m"
    "\xBA    key to continue.                       \xBA`6\xDB`0`m"
    "\xC8\xCD`\xAA\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xAC`n`0";

// The chosen files' box shows a blank and the first 39 characters of a line.
constexpr int16_t chosen_width = 40;

list_window chosen_window = {32, chosen_width, 0, list_first_row};
bool in_pick_box = true;

void show_chosen_line(int16_t index, int16_t row, uint8_t attribute) {
    char shown[chosen_width + 1];
    const char* text = batch_line_text(uint16_t(index));
    const uint16_t length = batch_line_length(uint16_t(index));
    for (uint16_t i = 0; i < chosen_width; ++i) shown[i] = i >= 1 && i <= length ? text[i - 1] : ' ';
    shown[chosen_width] = 0;
    write_text_at(chosen_window.column, row, shown, attribute);
}

void show_chosen_lines() {
    const int16_t top = top_index(chosen_window);
    for (int16_t i = 0; i < list_rows; ++i)
        show_chosen_line(int16_t(top + i), int16_t(list_first_row + i), screen::attr_table[0]);
}

void highlight(bool on) {
    if (in_pick_box) {
        if (on)
            highlight_pick_entry(false);
        else
            unhighlight_pick_entry(false);
    } else {
        show_chosen_line(chosen_window.index, chosen_window.row, on ? reversed_attribute() : screen::attr_table[0]);
    }
}

list_window& active_window() { return in_pick_box ? pick_window : chosen_window; }
// Signed, so that an empty pick list gives 0 - 1 = -1 in the test for Down and the key is refused.
int16_t active_count() { return in_pick_box ? int16_t(pick_count) : int16_t(batch_line_count); }

// The picked script's full path into the current line: directory,
// backslash, name. A path longer than the batch player takes as one name is
// refused rather than cut into another name.
bool put_picked_script() {
    if (pick_count == 0) return false;
    char path[pick_entry_size + engine::path_capacity + 1];
    text::copy_string(path, directory_line());
    text::append_string(path, "\\");
    const char* entry = pick_list[pick_window.index];
    uint16_t length = text::string_length(path);
    for (uint16_t i = 0; i < pick_entry_size - 1 && entry[i] != ' '; ++i) path[length++] = entry[i];
    if (length > script::batch_name_max) return false;
    return set_batch_line(uint16_t(chosen_window.index), path, length);
}

void grow_count() {
    if (batch_line_count < batch_line_capacity) ++batch_line_count;
}

bool insert_line() {
    if (!insert_batch_line(uint16_t(chosen_window.index))) return false;
    grow_count();
    show_chosen_lines();
    highlight(true);
    return true;
}

void delete_line() {
    delete_batch_line(uint16_t(chosen_window.index));
    if (batch_line_count > 1) --batch_line_count;
    // The highlight stays on a line the cursor may reach.
    if (chosen_window.index >= int16_t(batch_line_count)) {
        --chosen_window.index;
        if (chosen_window.row > list_first_row) --chosen_window.row;
    }
    show_chosen_lines();
    highlight(true);
}

void change_directory_and_rescan() {
    open_message_area();
    change_directory_dialog();
    close_message_area();
    build_pick_list(pick_scripts);
    draw_pick_box(false);
    if (in_pick_box) highlight(true);
}

}  // namespace

void batch_list_editor() {
    draw_box(box_column, box_row, batch_editor_box);
    // A list the editor cannot hold whole is not edited: F10 would lose
    // what it left out.
    if (load_batch_list() == batch_load::too_long) {
        show_message_box(too_long_box);
        erase_to_desktop(box_column, box_row, box_erase_width, box_erase_height);
        redraw_open_menu();
        return;
    }
    show_directory_line(28, 5);
    draw_pick_box(false);
    chosen_window.index = 0;
    chosen_window.row = list_first_row;
    show_chosen_lines();
    in_pick_box = true;
    highlight(true);
    for (;;) {
        screen::hide_cursor();
        const uint16_t key = screen::get_key();
        const uint16_t plain = without_e0(key);
        if (key == key_esc) break;
        if (key == key_f10) {
            if (save_batch_list()) break;
            screen::error_beep();
        } else if (plain == key_tab || plain == key_f3 || plain == key_left || plain == key_right) {
            highlight(false);
            in_pick_box = !in_pick_box;
            highlight(true);
        } else if (key == key_enter && in_pick_box) {
            if (put_picked_script()) {
                grow_count();
                show_chosen_line(chosen_window.index, chosen_window.row, screen::attr_table[0]);
            } else {
                screen::error_beep();
            }
        } else if (plain == key_up) {
            if (active_window().index > 0) {
                highlight(false);
                step_up(active_window());
                highlight(true);
            } else {
                screen::error_beep();
            }
        } else if (plain == key_down) {
            if (active_window().index < active_count() - 1) {
                highlight(false);
                step_down(active_window());
                highlight(true);
            } else {
                screen::error_beep();
            }
        } else if (plain == key_insert && !in_pick_box) {
            if (!insert_line()) screen::error_beep();
        } else if (plain == key_delete && !in_pick_box) {
            delete_line();
        } else if (key == key_f1) {
            show_help_box(pick_dialog_help_text);
        } else if (key == key_f2) {
            change_directory_and_rescan();
        } else {
            screen::error_beep();
        }
    }
    erase_to_desktop(box_column, box_row, box_erase_width, box_erase_height);
    redraw_open_menu();
}

}  // namespace frontend
