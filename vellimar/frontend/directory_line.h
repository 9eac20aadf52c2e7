// The current drive and directory as the dialogs show it and as companion
// names are based on it: "C:" at a root, "C:\SCRIPTS" below it.
#pragma once

#include <stdint.h>

namespace frontend {

// Where the directory line stands in each dialog.
constexpr int16_t directory_line_width = 31;

void note_current_directory(char* out, uint16_t capacity);

// Notes the directory and writes it (plain text, cut to the line's width
// over blanks) at the dialog's place, which later rewrites use too.
void show_directory_line(int16_t column, int16_t row);
void show_directory_line();

// The text the last show_directory_line wrote, uncut.
const char* directory_line();

}  // namespace frontend
