// The File menu's actions: the prompts and listings on screen over the work area's file operations.
#include "qxdedit/file_actions.h"

#include "files/dos_files.h"
#include "platform/pc.h"
#include "qxdedit/data_entry.h"
#include "qxdedit/display_modes.h"
#include "qxdedit/menus.h"
#include "qxdedit/screen_io.h"
#include "text/format.h"
#include "text/strings.h"

namespace qxdedit {

auto_save_state auto_save;
file_menu_fields file_fields;

namespace {

constexpr uint8_t prompt_row = 4;
constexpr uint8_t echo = 0x07;
constexpr uint16_t erased = cell(' ', 0x7F);
constexpr uint8_t description_positions = 69;

bool is_name_character(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '_';
}

bool is_directory_character(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' || c == '\\';
}

enum class field_verdict : uint8_t { take, ends, refused };
// What a field does with the character c typed after `length` others.
using field_rule = field_verdict (*)(const char* typed, uint16_t length, uint8_t c);

// A base name of at most 8 characters and, when a dot is typed, an
// extension of at most 3; one more ends the entry as Enter does.
field_verdict name_rule(const char* typed, uint16_t length, uint8_t c) {
    // dot == length stands for "no dot yet"; this is how a second dot is told from a first one.
    uint16_t dot = length;
    for (uint16_t i = 0; i < length; ++i)
        if (typed[i] == '.') dot = i;
    if (c == '.') return dot < length || length == 0 ? field_verdict::refused : field_verdict::take;
    if (!is_name_character(c)) return field_verdict::refused;
    // With "abc.qxd" length - dot is 7 - 3 = 4, the dot and three characters, so the next
    // character ends the entry; without a dot that happens after eight.
    const bool full = dot < length ? length - dot == 4 : length == 8;
    return full ? field_verdict::ends : field_verdict::take;
}

constexpr uint16_t directory_limit = 59;

field_verdict directory_rule(const char*, uint16_t length, uint8_t c) {
    return is_directory_character(c) && length < directory_limit ? field_verdict::take : field_verdict::refused;
}

// A line of text typed at (row, column) as `rule` lets it through.
// Returns the length, or -1 when cancelled.
int16_t read_field(uint8_t row, uint8_t column, char* out, field_rule rule) {
    // The rule alone limits the length, so out needs room for the longest text it lets through and
    // a terminator. out is terminated after each change, so Enter can return at once; an empty
    // entry gives 0, which differs from the -1 of Esc and the Up key.
    uint16_t length = 0;
    out[0] = 0;
    for (;;) {
        cursor_pos(row, uint8_t(column + length));
        const uint16_t key = read_key();
        const uint8_t c = ascii_of(key);
        if (c == '\r') return int16_t(length);
        if (c == 27) return -1;
        if (is_extended(key)) {
            if (scan_of(key) == scan_of(key_up)) return -1;
            beep();
        } else if (c == 8) {
            if (length > 0) {
                out[--length] = 0;
                put_cell(row, uint8_t(column + length), erased);
            }
        } else {
            const field_verdict verdict = rule(out, length, c);
            if (verdict == field_verdict::ends) return int16_t(length);
            if (verdict == field_verdict::refused) {
                beep();
                continue;
            }
            put_cell(row, uint8_t(column + length), cell(c, echo));
            out[length++] = char(c);
            out[length] = 0;
        }
    }
}

void wait_for_key() { read_key(); }

void reset_display_state() {
    entry.window_built = 0;
    data_window.line = 1;
    data_window.top_line = 1;
    data_window.right_at_last_row = 0;
    data_window.in_right_column = 0;
}

uint8_t minutes_now() {
    platform::biosregs r = platform::service_registers(0x2C00);  // INT 21h AH=2Ch: time, minutes in CL
    platform::intcall(0x21, r, r);
    return r.cl;
}

bool save_and_tell() {
    const file_result result = write_work_area();
    warn(result, open_script.name, true);
    return result == file_result::ok;
}

// The name typed, as DOS gets it; false, after a warning, for one that names no script.
bool checked_name(uint16_t length, bool pattern, char (&name)[name_size]) {
    const name_check check = which_file(file_fields.name, length, pattern, name);
    if (check == name_check::ok) return true;
    char message[60];
    text::format_text(
        message, sizeof message,
        check == name_check::wild_card ? "%s holds a wild card: name one file" : "%s: a script's name ends in .qxd",
        file_fields.name);
    warning_box(message);
    return false;
}

// After a failed save on Close, the way out: another name, or closing
// without saving once the tester has said so. True when the script is
// closed.
bool closed_after_failed_save() {
    // A bad name or another failed save leads back to the name prompt. An empty or cancelled name
    // brings the question instead, and a key other than Y leaves the script open. The new name is
    // bound before saving because save_and_tell takes none.
    for (;;) {
        const uint8_t field = open_box("Save under another name:");
        const uint16_t length = get_name_of_file(10, uint8_t(field + 1));
        close_box();
        char name[name_size];
        if (length == 0) {
            open_box("Close without saving (Y/N)?");
            const bool yes = upper_letter(read_key()) == 'Y';
            close_box();
            return yes;
        }
        if (!checked_name(length, false, name)) continue;
        bind_script(name);
        if (save_and_tell()) return true;
    }
}

// The listing of File > List, six names at a time.
struct listing {
    uint8_t row = 8;
    files::find_result found;
};

void clear_list_area() {
    for (uint8_t row = 8; row <= 13; ++row) fill_cells(row, 12, 23, cell(' ', 0x07));
}

// "Press <Enter> to Continue:" and a key: true for Enter.
bool confirm_more() {
    put_chars(15, 12, "Press <Enter> to Continue:");
    beep();
    if (ascii_of(read_key()) != '\r') return false;
    fill_cells(15, 12, 26, cell(' ', 0x07));
    return true;
}

}  // namespace

bool ask_for_name(char (&name)[name_size], bool pattern) {
    const uint8_t field = set_query_to_wind_color(prompt_row, menu.prompt_column);
    const uint16_t length = get_name_of_file(prompt_row, field);
    return length != 0 && checked_name(length, pattern, name);
}

// Cancelling and an empty entry both become 0. The text stays in file_fields.name, where
// checked_name picks it up.
uint16_t get_name_of_file(uint8_t row, uint8_t column) {
    const int16_t length = read_field(row, column, file_fields.name, name_rule);
    return length < 0 ? 0 : uint16_t(length);
}

// ok returns without a box, so callers may pass on a result unchecked. A new file_result needs a
// case here, or format reaches format_text as null.
void warn(file_result result, const char* name, bool saving) {
    const char* format = nullptr;
    switch (result) {
    case file_result::ok: return;
    case file_result::cut_short: format = "%s is cut short: its complete records were read"; break;
    case file_result::work_area_full: format = "Work area full: %s merged up to line 2048"; break;
    case file_result::cannot_open: format = saving ? "Cannot save %s" : "Cannot open %s"; break;
    case file_result::is_device: format = "%s is a device, not a file"; break;
    case file_result::not_a_script: format = "%s is not a script"; break;
    case file_result::bad_revision: format = "File %s is not compatible with this revision"; break;
    case file_result::too_many_records: format = "%s holds more than 2048 records"; break;
    case file_result::read_only: format = "%s is read-only: not saved"; break;
    case file_result::disk_full: format = "Disk full: %s not saved"; break;
    case file_result::not_replaced: format = "%s not replaced: the work is in its .$$$ file"; break;
    }
    char message[60];
    text::format_text(message, sizeof message, format, name);
    warning_box(message);
}

uint16_t open_file() {
    put_chars(6, 5, "Opened File:");
    if (open_script.is_open) {
        char message[48];
        text::format_text(message, sizeof message, "File: %s is Opened! Close First", open_script.name);
        put_chars(5, 5, message);
        beep();
        wait_for_key();
        return 0;
    }
    put_chars(6, 17, " None!");
    char name[name_size];
    if (!ask_for_name(name, false)) return 0;
    const file_result result = read_script(name);
    // A script cut short counts as opened, since its complete records were read. Binding waits
    // until the read has succeeded.
    if (result == file_result::ok || result == file_result::cut_short) {
        bind_script(name);
        reset_display_state();
    }
    warn(result, name, false);
    return 0;
}

uint16_t merge_file() {
    char name[name_size];
    if (!ask_for_name(name, false)) return 0;
    const file_result result = merge_script(name);
    if (result == file_result::ok || result == file_result::cut_short || result == file_result::work_area_full)
        reset_display_state();
    warn(result, name, false);
    return 0;
}

uint16_t close_file() {
    const uint8_t after = set_query_to_wind_color(prompt_row, menu.prompt_column);
    put_chars(prompt_row, after, open_script.is_open ? open_script.name : "None Open");
    if (ascii_of(read_key()) != '\r' || !open_script.is_open) return 0;
    // Set before save_and_tell, so that the header already holds it when the work area is written.
    work_area.header.bytes[script::revision_offset] = uint8_t(script::supported_revision);
    // A script whose save failed stays open, so that leaving still warns,
    // unless the tester saves it elsewhere or lets it go.
    if (save_and_tell() || closed_after_failed_save()) open_script.is_open = 0;
    return 0;
}

uint16_t header_file() {
    set_query_to_wind_color(prompt_row, menu.prompt_column);
    for (uint8_t i = 0; i < description_positions; ++i) {
        const uint8_t c = work_area.header.bytes[i];
        put_cell(6, uint8_t(3 + i), cell(c == 0 ? ' ' : c, 0x7F));
    }
    // Typing goes straight into the header, with no copy to fall back on: Enter and the extended
    // keys keep what is there, and Esc sets the first byte to zero instead of restoring the text.
    uint8_t position = 0;
    for (;;) {
        cursor_pos(6, uint8_t(3 + position));
        const uint16_t key = read_key();
        const uint8_t c = ascii_of(key);
        if (c == '\r' || is_extended(key)) return 0;
        if (c == 27) {
            work_area.header.bytes[0] = 0;
            return 0;
        }
        if (c == 8) {
            if (position > 0) {
                --position;
                work_area.header.bytes[position] = ' ';
                put_cell(6, uint8_t(3 + position), erased);
            }
        } else if (c >= 0x20 && c <= 0x7E) {
            // With all 69 positions filled, one more character ends the entry and is dropped.
            if (position == description_positions) return 0;
            work_area.header.bytes[position] = c;
            put_cell(6, uint8_t(3 + position), cell(c, echo));
            ++position;
        }
    }
}

uint16_t delete_file() {
    char name[name_size];
    // With pattern false a wild card is turned away, so the call is made for one named file.
    if (ask_for_name(name, false)) files::delete_file(name);
    return 0;
}

uint16_t directory() {
    put_chars(8, 37, "Opened File:");
    put_chars(9, 37, open_script.is_open ? open_script.name : "None!");
    char pattern[name_size];
    if (!ask_for_name(pattern, true)) return 0;
    listing list;
    files::find_first(pattern, 0, &list.found);
    if (files::dos_error != 0) {
        put_chars(6, 12, "No files!");
        return 0;
    }
    put_chars(6, 12, "File Name");
    put_chars(6, 24, "File Length");
    clear_list_area();
    // find_next runs before the prompt, so it is known whether names remain. With exactly six
    // names the user is asked once, at the end; with seven the sixth fills row 13, row becomes 14,
    // and after Enter the seventh starts over in row 8.
    for (;;) {
        char size[12];
        text::format_text(size, sizeof size, "%ld", long(list.found.size));
        put_chars(list.row, 12, list.found.name);
        put_chars(list.row, 28, size);
        ++list.row;
        files::find_next(&list.found);
        const bool more = files::dos_error == 0;
        // 1 only when the whole list was shown and Enter pressed.
        if (!more) return confirm_more() ? 1 : 0;
        if (list.row == 14) {
            if (!confirm_more()) return 0;
            clear_list_area();
            list.row = 8;
        }
    }
}

uint16_t directory_file() {
    char typed[directory_limit + 1];
    const int16_t length = read_field(6, 6, typed, directory_rule);
    if (length < 0) return 0;
    // Remembered because the drive is switched before change_directory can fail.
    const char drive = files::current_drive();
    if (typed[0] != 0 && typed[1] == ':') files::select_drive(typed[0]);
    files::change_directory(typed);
    // Copied at once, since the select_drive call below may set dos_error anew.
    const uint16_t error = files::dos_error;
    if (error != 0) {
        // A failed change leaves the drive and the directory shown as they were.
        files::select_drive(drive);
        return error;
    }
    text::copy_string(file_fields.directory, typed);
    return 0;
}

void get_direct() {
    // The row is blanked first, as a shorter text would leave the end of the old one standing; the
    // directory's row is treated the same way.
    fill_cells(10, 10, 65, cell(' ', 0x17));
    if (open_script.is_open) {
        char line[32];
        text::format_text(line, sizeof line, "Opened File:  %s", open_script.name);
        put_chars(10, 10, line);
    }
    fill_cells(12, 10, 65, cell(' ', 0x17));
    char line[104];
    text::format_text(line, sizeof line, "Current Directory:  %s", file_fields.directory);
    put_chars(12, 10, line);
}

void save_time() { auto_save.minute = minutes_now(); }

// Saves once the minute of the hour is five or more away from the last save's: 10 to 15 is enough,
// 10 to 14 is not. The smaller is taken from the larger because an unsigned difference would wrap
// below zero.
void compare_time() {
    if (!open_script.is_open) return;
    const uint16_t now = minutes_now();
    const uint16_t distance =
        now > auto_save.minute ? uint16_t(now - auto_save.minute) : uint16_t(auto_save.minute - now);
    if (distance < 5) return;
    auto_file();
}

void auto_file() {
    const file_result result = write_work_area();
    // The time is noted after a failed save too, so the next try waits for the minutes to pass
    // again and does not come on the next check.
    save_time();
    if (result == file_result::ok)
        beep();
    else
        warn(result, open_script.name, true);
}

// Changes state only; drawing is left to the caller, which may still change dual first, as setup
// does.
void home_display() {
    data_window.line = 1;
    data_window.top_line = 1;
    data_window.row = first_data_row;
    data_window.column = left_line_column;
    data_window.in_right_column = data_window.right_at_last_row = data_window.at_last_row = 0;
}

void initialize() {
    home_display();
    if (!open_script.is_open) clear_work_area();
}

}  // namespace qxdedit
