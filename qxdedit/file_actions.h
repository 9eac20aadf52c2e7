// The File menu's actions on the work area, Auto Save, the file-name prompt and the work-area reset.
#pragma once

#include <stdint.h>

#include "qxdedit/work_area.h"

namespace qxdedit {

struct auto_save_state {
    uint16_t on = 0;      // Auto Save mode on (1) or off (0)
    uint16_t minute = 0;  // the minute of the last auto save or of switching it on
};
extern auto_save_state auto_save;

constexpr uint16_t typed_name_size = 8 + 4 + 1;
constexpr uint16_t directory_size = 81;
// The File menu's fields: the name as last typed, and the directory last
// changed to with File > Directory.
struct file_menu_fields {
    char name[typed_name_size] = {};
    char directory[directory_size] = {};
};
extern file_menu_fields file_fields;

// The actions of the File menu; the menu runs an action again while it returns non-zero.
uint16_t open_file();
uint16_t directory();
uint16_t delete_file();
uint16_t merge_file();
uint16_t close_file();
uint16_t header_file();
uint16_t directory_file();
// The open script and the current directory on rows 10 and 12.
void get_direct();

void save_time();
// Auto-saves when a script is open and five minutes have passed.
void compare_time();
// Writes the work area as Close does, but the script stays open and its
// revision byte is left alone.
void auto_file();

// A name typed at (row, column): a base name of letters, digits, "*" and
// "_", at most 8, and after a dot an extension of at most 3. Returns its
// length, 0 when cancelled; the name is in file_fields.name.
uint16_t get_name_of_file(uint8_t row, uint8_t column);
// The name typed in the field after the "<enter>" of the item box's prompt,
// highlighted first, with ".qxd"; false when cancelled or, after a warning,
// when it has a wild card (unless `pattern` allows them) or another extension.
bool ask_for_name(char (&name)[name_size], bool pattern);

// Line 1 current and on top, the cursor on the first data row.
void home_display();
// home_display, and an empty work area unless a script is open.
void initialize();

// Tells what went wrong with `name` in a box of its own, beeps and waits
// for a key; nothing for ok.
void warn(file_result result, const char* name, bool saving);

}  // namespace qxdedit
