// The current drive and directory, noted and shown.
#include "vellimar/frontend/directory_line.h"

#include "files/dos_files.h"
#include "text/strings.h"
#include "vellimar/engine/settings.h"
#include "vellimar/frontend/desktop.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/screen/screen.h"

namespace frontend {

namespace {

// The note keeps the full path for directory_line(), while the screen shows at most 31 characters
// of it. The place is remembered beside it, so that a directory change can rewrite the line
// without knowing which dialog is open.
char line_text[engine::path_capacity];
int16_t line_column = 0;
int16_t line_row = 0;

}  // namespace

void note_current_directory(char* out, uint16_t capacity) {
    char directory[kernel::current_directory_size];
    char* end = kernel::current_directory(0, directory);
    // Without its closing backslash; the root is the drive alone.
    if (end - directory > 1 && end[-1] == '\\') end[-1] = 0;
    const char* path = directory[1] == 0 ? "" : directory;
    out[0] = 0;
    if (capacity < 3) return;
    out[0] = files::current_drive();
    out[1] = ':';
    out[2] = 0;
    text::append_string_limited(out, path, int16_t(capacity - 3));
}

void show_directory_line(int16_t column, int16_t row) {
    line_column = column;
    line_row = row;
    show_directory_line();
}

void show_directory_line() {
    note_current_directory(line_text, sizeof line_text);
    char shown[directory_line_width + 1];
    text::copy_string_padded(shown, line_text, directory_line_width);
    shown[directory_line_width] = 0;
    for (int16_t i = 0; i < directory_line_width; ++i)
        if (shown[i] == 0) shown[i] = ' ';
    write_text_at(line_column, line_row, shown, screen::attr_table[0]);
}

const char* directory_line() { return line_text; }

}  // namespace frontend
