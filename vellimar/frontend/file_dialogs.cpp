// The record dialog, the pick dialog, the new directory box and the
// description of a new script.
#include "vellimar/frontend/file_dialogs.h"

#include "files/dos_files.h"
#include "script/companion_names.h"
#include "text/strings.h"
#include "vellimar/engine/settings.h"
#include "vellimar/frontend/batch_list_editor.h"
#include "vellimar/frontend/desktop.h"
#include "vellimar/frontend/directory_line.h"
#include "vellimar/frontend/help_texts.h"
#include "vellimar/frontend/keys.h"
#include "vellimar/frontend/menus.h"
#include "vellimar/frontend/pick_box.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/screen/entry_field.h"
#include "vellimar/screen/keyboard.h"
#include "vellimar/screen/lookup.h"
#include "vellimar/screen/screen.h"
#include "vellimar/screen/sound.h"

namespace frontend {

// Doubles as the entry buffer of the description field and as the image of the script header,
// which is written from it in one piece.
char test_description[description_size];
// Set by record_dialog once the file has been created, and used first to write the header. The
// handle stays open afterwards, so the recorder goes on behind those 256 bytes.
uint16_t recording_script = 0;

namespace {

const char record_dialog_box[] =
    "`0\xC9\xCD`\xBA\xBB`m"
    "\xBA  Current Directory:                                       \xBA`6\xDB`0`m"
    "\xBA                                                           \xBA`6\xDB`0`m"
    "\xBA                     `1\xDA\xC4 File Name \xC4\xBF`0                       \xBA`6\xDB`0`m"
    "\xBA                     `1\xB3             \xB3`0                       \xBA`6\xDB`0`m"
    "\xBA                     `1\xC0\xC4`\x8C\xD9`0                       \xBA`6\xDB`0`m"
    "\xBA                                                           \xBA`6\xDB`0`m"
    "\xBA            \xC9\xCD`\x8D\xBB  \xC9\xCD`\x8D\xBB             \xBA`6\xDB`0`m"
    "\xBA            \xBA    BEGIN     \xBA`8\xDB`0 \xBA    CANCEL    \xBA`8\xDB`0            \xBA`6\xDB`0`m"
    "\xBA            \xC8\xCD`\x8D\xBC`8\xDB`0 \xC8\xCD`\x8D\xBC`8\xDB`0            \xBA`6\xDB`0`m"
    "\xBA             `8\xDB`\x8F`0  `8\xDB`\x8F`0            \xBA`6\xDB`0`m"
    "\xBA                                                           \xBA`6\xDB`0`m"
    "\xBA                                                           \xBA`6\xDB`0`m"
    "\xBA      First enter the file name. Then select either        \xBA`6\xDB`0`m"
    "\xBA      begin or cancel. You can exit at any time by         \xBA`6\xDB`0`m"
    "\xBA      pressing Esc.                                        \xBA`6\xDB`0`m"
    "\xBA                                                           \xBA`6\xDB`0`m"
    "\xBA     `1F1`0 - Help    `1F2`0 - Change Directory   `1Esc`0 - Exit       \xBA`6\xDB`0`m"
    "\xC8\xCD`\xBA\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xBC`n`0";
const char pick_dialog_box[] =
    "`0\xC9\xCD`\xC5\xBB`m"
    "\xBA   Current Directory:                                                 \xBA`6\xDB`0`m"
    "\xBA                                                                      \xBA`6\xDB`0`m"
    "\xBA   \xC9\xCD`\x8D\xBB             `1\xDA\xC4`\x84 File Name \xC4`\x83\xBF`0                \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0            `1\xB3                    \xB3`0                \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0            `1\xC0\xC4`\x93\xD9`0                \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0                                                  \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0      \xC9\xCD`\x8D\xBB  \xC9\xCD`\x8D\xBB          \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0      \xBA    BEGIN     \xBA`8\xDB`0 \xBA    CANCEL    \xBA`8\xDB`0         "
    "\xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0      \xC8\xCD`\x8D\xBC`8\xDB`0 \xC8\xCD`\x8D\xBC`8\xDB`0         "
    "\xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0       `8\xDB`\x8F`0  `8\xDB`\x8F`0         \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0                                                  \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0                                                  \xBA`6\xDB`0`m"
    "\xBA   \xBA              \xBA`8\xDB`0   First enter the file name. Then select         \xBA`6\xDB`0`m"
    "\xBA   \xC8\xCD`\x8D\xBC`8\xDB`0   either begin or cancel. You can exit at        \xBA`6\xDB`0`m"
    "\xBA    `8\xDB`\x8F`0   any point by pressing Esc.                     \xBA`6\xDB`0`m"
    "\xBA                                                                      \xBA`6\xDB`0`m"
    "\xBA   `1F1`0 - Help   `1F2`0 - Change Directory   `1F3`0 - Swap Boxes   `1Esc`0 - Exit   \xBA`6\xDB`0`m"
    "\xC8\xCD`\xC5\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xC7`n`0";
const char overwrite_question_box[] =
    "`0\xC9\xCD`\xAA\xBB`m"
    "\xBA        This file already exists.          \xBA`6\xDB`0`m"
    "\xBA Do you want to overwrite it (Y or N)? `1N`0   \xBA`6\xDB`0`m"
    "\xC8\xCD`\xAA\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xAC`n`0";
const char invalid_name_box[] =
    "`0\xC9\xCD`\xA3\xBB`m"
    "\xBA   You must enter a valid filename. \xBA`6\xDB`0`m"
    "\xBA   Please hit any key to continue.  \xBA`6\xDB`0`m"
    "\xC8\xCD`\xA3\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA5`n`0";
const char missing_file_box[] =
    "`0\xC9\xCD`\xAA\xBB`m"
    "\xBA    This file doesn't exist. Hit any       \xBA`6\xDB`0`m"
    "\xBA    key to continue.                       \xBA`6\xDB`0`m"
    "\xC8\xCD`\xAA\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xAC`n`0";
const char new_directory_box[] =
    "`0\xC9\xCD`\x88 Enter New Directory \xCD`\x89\xBB`m"
    "\xBA`1                                        `0\xBA`6\xDB`0`m"
    "\xC8\xCD`\xA7\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xA9`n`0";
const char description_box[] =
    "`0\xC9\xCD`\x94 Enter Test File Description \xCD`\x95\xBB`m"
    "\xBA`1                                                                        `0\xBA`6\xDB`0`m"
    "\xC8\xCD`\xC7\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xC9`n`0";

struct button_place {
    int16_t column, row, width;
};

// Screen places, not offsets into the box. They have to agree with the box text: the record box
// starts at row 3 and has its name field on its fifth line, hence name_row 7. Moving a box or
// adding a line to its text means changing these numbers too.
struct dialog_layout {
    int16_t column, row;
    int16_t directory_column, directory_row;
    int16_t name_column, name_row;
    // The places of the highlight bars, not of the button frames. BEGIN has five letters and a bar
    // of 9, CANCEL six and a bar of 10, which leaves two blanks on either side of each word.
    button_place begin, cancel;
    // The size of the whole box text with its shadow, 20 lines in both dialogs; a smaller value
    // would leave remains on the desktop.
    int16_t erase_width, erase_height;
};

constexpr dialog_layout record_layout = {10, 3, 32, 4, 35, 7, {26, 11, 9}, {44, 11, 10}, 62, 20};
constexpr dialog_layout pick_layout = {5, 4, 28, 5, 40, 8, {35, 12, 9}, {53, 12, 10}, 74, 20};
constexpr int16_t name_width = 8;
// The new directory box is drawn at column 18, row 10, so its field lies one row lower and two
// columns in.
constexpr int16_t new_directory_column = 20;
constexpr int16_t new_directory_row = 11;
constexpr int16_t new_directory_width = 37;
constexpr int16_t description_box_column = 2;
constexpr int16_t description_box_row = 10;
constexpr int16_t description_column = 4;
constexpr int16_t description_row = 11;
// The last two bytes of the 256-byte header, 254 and 255.
constexpr uint16_t revision_offset = 254;

enum button : uint8_t { no_button, begin_button, cancel_button };

// Moves between the pick box and the entry field. F3 belongs here but not to is_button_switch_key,
// so in the button phase it ends in a beep.
bool is_swap_key(uint16_t key) {
    key = without_e0(key);
    return key == key_tab || key == key_f3 || key == key_left || key == key_right;
}

bool is_button_switch_key(uint16_t key) {
    key = without_e0(key);
    return key == key_tab || key == key_left || key == key_right;
}

// An entry field in the attribute of input fields.
uint16_t edit_at(char* buffer, int16_t width, int16_t column, int16_t row, int16_t start) {
    screen::move_pen(column, row);
    const uint8_t kept = screen::display_state.attribute;
    screen::display_state.attribute = screen::attr_table[1];
    int16_t index = start;
    const uint16_t key = screen::edit_field(buffer, width, &index, screen::get_key);
    screen::display_state.attribute = kept;
    screen::hide_cursor();
    return key;
}

// Inverts the bar, so it has to be called in pairs for a button. Any value but begin_button means
// CANCEL here, no_button included.
void toggle_button(const dialog_layout& d, uint8_t b) {
    const button_place& p = b == begin_button ? d.begin : d.cancel;
    toggle_highlight(p.column, p.row, p.width);
}

// The button phase: BEGIN or CANCEL chosen with Enter, or no_button after
// Esc. `other_key` answers the keys the phase does not know itself.
uint8_t choose_button(const dialog_layout& d, bool (*other_key)(uint16_t)) {
    uint8_t chosen = begin_button;
    toggle_button(d, chosen);
    for (;;) {
        const uint16_t key = screen::get_key();
        if (is_button_switch_key(key)) {
            toggle_button(d, chosen);
            chosen = chosen == begin_button ? cancel_button : begin_button;
            toggle_button(d, chosen);
        } else if (key == key_esc) {
            return no_button;
        } else if (key == key_enter) {
            return chosen;
        } else if (!other_key(key)) {
            screen::error_beep();
        }
    }
}

// Tab, Right and End let a name be typed behind blanks, which DOS would
// take as part of it.
void drop_surrounding_blanks(char* text) {
    uint16_t first = 0;
    while (text[first] == ' ') ++first;
    uint16_t length = text::string_length(text + first);
    while (length > 0 && text[first + length - 1] == ' ') --length;
    for (uint16_t i = 0; i < length; ++i) text[i] = text[first + i];
    text[length] = 0;
}

// The dialogs take a typed name with the operation's extension; a name
// with a dot of its own is refused by emptying it, and so are an empty
// name and one DOS would take for a pattern or a device.
void give_extension(const char* extension) {
    char* name = engine::file_name;
    drop_surrounding_blanks(name);
    if (name[0] == 0 || screen::char_position('.', name) != 0) {
        name[0] = 0;
        return;
    }
    text::append_string(name, extension);
    if (script::check_playable_name(name) != script::name_problem::none) name[0] = 0;
}

bool file_exists(const char* name) {
    files::find_result found;
    files::find_first(name, 0, &found);
    return files::dos_error == 0;
}

// The message area covers rows 8 to 15, while the directory lines of the dialogs stand on rows 4
// and 5. Giving back the saved cells therefore does not undo the directory line that
// change_directory_dialog has just rewritten.
void change_directory_over_dialog() {
    open_message_area();
    change_directory_dialog();
    close_message_area();
}

// Record dialog.

bool no_other_record_keys(uint16_t) { return false; }

// The name phase: true with file_name set, false after Esc.
bool ask_new_script_name() {
    for (;;) {
        draw_box(record_layout.column, record_layout.row, record_dialog_box);
        show_directory_line(record_layout.directory_column, record_layout.directory_row);
        engine::file_name[0] = 0;
        const uint16_t key =
            edit_at(engine::file_name, name_width, record_layout.name_column, record_layout.name_row, 0);
        if (key == key_esc) return false;
        if (key == key_f1) {
            show_help_box(record_help_text);
            continue;
        }
        if (key == key_f2) {
            change_directory_over_dialog();
            continue;
        }
        give_extension(".qxd");
        if (file_exists(engine::file_name)) {
            // The old script and its companions go only when the recording
            // starts: CANCEL after Y must not have lost them.
            const char answer = char(show_message_box(overwrite_question_box));
            if (answer == 'Y' || answer == 'y') return true;
            continue;
        }
        if (engine::file_name[0] == 0) {
            show_message_box(invalid_name_box);
            continue;
        }
        return true;
    }
}

// The description goes into the header as the script's first 256 bytes: the
// text, a NUL, blanks to byte 69, a NUL at byte 70, zeros, the revision.
void ask_description_and_write_header() {
    draw_box(description_box_column, description_box_row, description_box);
    test_description[description_width] = 0;
    edit_at(test_description, description_width, description_column, description_row, 0);
    test_description[revision_offset] = 1;
    test_description[revision_offset + 1] = 0;
    files::write_file(recording_script, test_description, description_size);
}

// Pick dialog.

bool picking_batch_lists() {
    return engine::menu_mode == engine::operation_mode::editors ||
           (engine::menu_mode == engine::operation_mode::playback && engine::batch_mode == 1);
}

uint8_t kind_after_directory_change() {
    // Debug has to be asked first, because picking_batch_lists is false for it and the list would
    // then hold scripts alone.
    if (engine::menu_mode == engine::operation_mode::debug) return pick_scripts_and_lists;
    return picking_batch_lists() ? pick_batch_lists : pick_scripts;
}

// A debug run plays a batch list when the chosen name is one: the Debug
// dialog lists both kinds after F2.
uint8_t batch_mode_of(const char* name) {
    const uint16_t length = text::string_length(name);
    // Both spellings are needed: give_extension adds ".qxd" in small letters, while DOS lists
    // names in capitals. "DEMO.QXD" gives 0 and "NIGHT.QXB" gives 1.
    return text::find_text(4, ".QXD", length, name) || text::find_text(4, ".qxd", length, name) ? 0 : 1;
}

// Tells pick_name where the next key is read: straight from the keyboard for the pick box, or
// through the entry field.
bool in_pick_box = false;
// Kept apart from engine::file_name, and copied there only when Enter is pressed in the entry
// field. It holds 8 characters and a NUL, without an extension.
char typed_name[name_width + 1];

void start_pick_box() {
    draw_pick_box(true);
    engine::file_name[0] = 0;
    in_pick_box = pick_count > 0;
    if (in_pick_box) highlight_pick_entry(true);
}

// Passed to choose_button by pick_dialog. False leaves the beep to that function, so there is none
// here.
bool pick_button_key(uint16_t key) {
    if (key == key_f1) {
        show_help_box(pick_dialog_help_text);
        return true;
    }
    if (key == key_f2) {
        change_directory_over_dialog();
        return true;
    }
    return false;
}

// The name phase: true once a name is chosen, false after Esc.
bool pick_name() {
    typed_name[0] = 0;
    start_pick_box();
    for (;;) {
        const uint16_t key = in_pick_box
                                 ? screen::get_key()
                                 : edit_at(typed_name, name_width, pick_layout.name_column, pick_layout.name_row, 0);
        screen::hide_cursor();
        const uint16_t plain = without_e0(key);
        if (key == key_esc) return false;
        if (is_swap_key(key)) {
            if (in_pick_box) {
                unhighlight_pick_entry(true);
                typed_name[0] = 0;
                in_pick_box = false;
            } else if (pick_count > 0) {
                in_pick_box = true;
                highlight_pick_entry(true);
            }
        } else if (plain == key_up && in_pick_box && pick_window.index > 0) {
            unhighlight_pick_entry(true);
            step_up(pick_window);
            highlight_pick_entry(true);
        } else if (plain == key_down && in_pick_box && pick_window.index < int16_t(pick_count) - 1) {
            unhighlight_pick_entry(true);
            step_down(pick_window);
            highlight_pick_entry(true);
        } else if (key == key_f1) {
            show_help_box(pick_dialog_help_text);
        } else if (key == key_f2) {
            change_directory_over_dialog();
            build_pick_list(kind_after_directory_change());
            write_text_at(pick_layout.name_column, pick_layout.name_row, "             ", screen::attr_table[1]);
            typed_name[0] = 0;
            start_pick_box();
        } else if (key == key_enter) {
            if (!in_pick_box) {
                text::copy_string(engine::file_name, typed_name);
                give_extension(picking_batch_lists() ? ".qxb" : ".qxd");
                // Only the editor may name a list that does not exist yet, and
                // a refused name is none.
                if (engine::file_name[0] == 0 && engine::menu_mode == engine::operation_mode::editors) {
                    show_message_box(invalid_name_box);
                    continue;
                }
            }
            if (file_exists(engine::file_name) || engine::menu_mode == engine::operation_mode::editors) return true;
            show_message_box(missing_file_box);
        } else {
            screen::error_beep();
        }
    }
}

// Playback and debug only set flags here: the run itself starts after menu_exit has ended the
// menus. The batch list editor runs at once, inside this call, and does not set menu_exit.
void begin_chosen_operation() {
    switch (engine::menu_mode) {
    case engine::operation_mode::playback:
        // Playback leaves batch_mode alone, because the pick list and the extension were already
        // chosen by it. Debug has to work it out from the name.
        engine::debug_flash = false;
        engine::need_block = true;
        close_open_menu();
        menu_exit = true;
        break;
    case engine::operation_mode::debug:
        engine::debug_flash = true;
        engine::need_block = true;
        engine::batch_mode = batch_mode_of(engine::file_name);
        close_open_menu();
        menu_exit = true;
        break;
    case engine::operation_mode::editors:
        // The dialog has been showing batch lists, but the editor needs scripts on its left side,
        // so pick_list is rebuilt before the call.
        build_pick_list(pick_scripts);
        batch_list_editor();
        break;
    // Recording has a dialog of its own, and record_dialog does this work there.
    case engine::operation_mode::record: break;
    }
}

}  // namespace

void delete_companion_files() {
    char name[engine::companion_name_capacity];
    const char* const extensions[] = {script::screen_file_extension, script::log_file_extension};
    for (const char* extension : extensions)
        if (script::make_companion_name(name, sizeof name, engine::file_name, engine::noted_directory, extension))
            files::delete_file(name);
}

uint16_t change_directory_dialog() {
    draw_box(message_box_column, message_box_row, new_directory_box);
    char path[new_directory_width + 1] = {};
    const uint16_t key = edit_at(path, new_directory_width, new_directory_column, new_directory_row, 0);
    if (key == key_enter) {
        drop_surrounding_blanks(path);
        text::upper_case(path);
        if (path[0] != 0 && path[1] == ':') files::select_drive(path[0]);
        if (path[0] != 0) files::change_directory(path);
    }
    show_directory_line();
    return key;
}

void record_dialog() {
    bool began = false;
    while (!began && ask_new_script_name()) {
        if (choose_button(record_layout, no_other_record_keys) != begin_button) break;
        note_current_directory(engine::noted_directory, engine::path_capacity);
        const uint16_t handle = files::create_file(engine::file_name, 0);
        if (files::dos_error != 0) {
            // Nothing to record into: the name is asked again.
            show_message_box(invalid_name_box);
            continue;
        }
        delete_companion_files();
        recording_script = handle;
        engine::batch_mode = 0;
        close_open_menu();
        menu_exit = true;
        began = true;
    }
    erase_to_desktop(record_layout.column, record_layout.row, record_layout.erase_width, record_layout.erase_height);
    redraw_open_menu();
    if (began) ask_description_and_write_header();
}

void pick_dialog() {
    draw_box(pick_layout.column, pick_layout.row, pick_dialog_box);
    show_directory_line(pick_layout.directory_column, pick_layout.directory_row);
    // Esc in the name phase skips the buttons, and the dialog is only taken off the screen.
    if (pick_name()) {
        switch (choose_button(pick_layout, pick_button_key)) {
        case begin_button: begin_chosen_operation(); break;
        // CANCEL also closes the menu the dialog was opened from, while Esc in the button phase
        // leaves it open.
        case cancel_button: close_open_menu(); break;
        default: break;
        }
    }
    // Also runs after the batch list editor has returned, so the menus get their desktop back in
    // that case too.
    erase_to_desktop(pick_layout.column, pick_layout.row, pick_layout.erase_width, pick_layout.erase_height);
    redraw_open_menu();
}

}  // namespace frontend
