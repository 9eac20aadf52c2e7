// The File menu's actions: the prompts and listings on screen over the work area's file operations.
#include "qxdedit/file_tr.h"

#include "files/dos_files.h"
#include "platform/pc.h"
#include "qxdedit/page_tr.h"
#include "qxdedit/video_tr.h"
#include "text/format.h"
#include "text/strings.h"

namespace qxdedit {

// While this is nonzero, data_main calls compare_time over and over until a key is waiting.
uint16_t auto_save = 0;
// Minute of the hour, 0 to 59, from which compare_time measures; the hour is not kept.
uint16_t time_save = 0;
char dir_string[dir_string_size];
// Eight characters and the terminator, matching the limit get_name_of_file passes to read_field.
char typed_name[9];

namespace {

constexpr uint8_t prompt_row = 4;
constexpr uint8_t echo = 0x07;
constexpr uint16_t erased = cell(' ', 0x7F);
constexpr uint8_t description_positions = 69;

// The asterisk is let through so that directory() can take a pattern. A dot is refused with a
// beep, since the extension is added after typing.
bool is_name_character(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '_';
}

bool is_directory_character(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' || c == '\\';
}

// A line of text typed at (row, column) from the characters `accepted`
// lets through. Returns the length, or -1 when cancelled. A character
// typed when `limit` are there ends the entry if `full_ends` is set.
int16_t read_field(uint8_t row, uint8_t column, char* out, uint16_t limit, bool (*accepted)(uint8_t), bool full_ends) {
    uint16_t length = 0;
    out[0] = 0;
    for (;;) {
        cursor_pos(row, uint8_t(column + length));
        const uint16_t key = read_key();
        const uint8_t c = ascii_of(key);
        if (c == '\r') return int16_t(length);
        if (c == 27) return -1;
        if (is_extended(key)) {
            // Up cancels just as Esc does; other extended keys only beep. After a cancel, `out`
            // still holds what was typed, so callers must go by the result.
            if (scan_of(key) == scan_of(key_up)) return -1;
            beep();
        } else if (c == 8) {
            if (length > 0) {
                out[--length] = 0;
                put_cell(row, uint8_t(column + length), erased);
            }
        } else if (accepted(c)) {
            // `out` needs room for limit + 1 bytes. With a limit of 8, the ninth accepted
            // character is dropped: it ends the entry with length 8 if `full_ends` is set,
            // otherwise it beeps and typing goes on.
            if (length == limit) {
                if (full_ends) return int16_t(length);
                beep();
                continue;
            }
            put_cell(row, uint8_t(column + length), cell(c, echo));
            out[length++] = char(c);
            out[length] = 0;
        } else {
            beep();
        }
    }
}

// The name typed at the field after the prompt's "<enter>", with ".qxd".
bool ask_for_name(char (&name)[name_size]) {
    const uint8_t field = set_query_to_wind_color(prompt_row, prompt_column);
    const uint16_t length = get_name_of_file(prompt_row, field);
    // Zero means either a cancel or Enter on an empty field; `name` is not filled in then, so
    // callers must stop.
    if (length == 0) return false;
    which_file(typed_name, length, name);
    return true;
}

void wait_for_key() { read_key(); }

void reset_display_state() {
    first_time = 0;
    pointer_to = 1;
    pointer_to_to = 1;
    end_cols = 0;
    end_colf = 0;
}

uint8_t minutes_now() {
    platform::biosregs r = platform::service_registers(0x2C00);  // INT 21h AH=2Ch: time, minutes in CL
    platform::intcall(0x21, r, r);
    return r.cl;
}

// Returns true only for a complete save; close_file relies on that to decide whether the file may
// be marked closed.
bool save_and_tell() {
    const file_result result = write_work_area();
    warn(result, string, true);
    return result == file_result::ok;
}

// The listing of File > List, six names at a time.
struct listing {
    // Screen row for the next name, 8 to 13; 14 means the six rows are full.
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

uint16_t get_name_of_file(uint8_t row, uint8_t column) {
    const int16_t length = read_field(row, column, typed_name, 8, is_name_character, true);
    return length < 0 ? 0 : uint16_t(length);
}

// A result of ok returns before anything is drawn, so callers can pass every result through here.
// `saving` changes only the wording of cannot_open.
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
    // Paired with video_sw(0) at the end; the key wait has to stay between the two so that the
    // message remains up until it is read.
    video_sw(1);
    const rectangle box{9, 10, 11, 69};
    const uint8_t attribute = color_mode ? 0x4F : 0x70;
    put_up_window_data(box, cell(' ', attribute));
    put_up_box_data(box, attribute);
    put_text(10, 12, message, attribute);
    beep();
    wait_for_key();
    video_sw(0);
}

uint16_t open_file() {
    put_chars(6, 5, "Opened File:");
    if (f_open) {
        char message[48];
        text::format_text(message, sizeof message, "File: %s is Opened! Close First", string);
        put_chars(5, 5, message);
        beep();
        wait_for_key();
        return 0;
    }
    put_chars(6, 17, " None!");
    char name[name_size];
    if (!ask_for_name(name)) return 0;
    const file_result result = read_script(name);
    // A file that was cut short still counts as opened, because its complete records were read;
    // the user is told by warn below.
    if (result == file_result::ok || result == file_result::cut_short) {
        f_open = 1;
        // `string` is the name later saves report, so it changes only once the read has succeeded.
        // The warning below uses `name`, which is right in both cases.
        text::copy_string(string, name);
        reset_display_state();
    }
    warn(result, name, false);
    return 0;
}

uint16_t merge_file() {
    char name[name_size];
    if (!ask_for_name(name)) return 0;
    const file_result result = merge_script(name);
    // A full work area counts as well, since part of the file was merged. f_open and `string` stay
    // as they were: merging does not open the file.
    if (result == file_result::ok || result == file_result::cut_short || result == file_result::work_area_full)
        reset_display_state();
    warn(result, name, false);
    return 0;
}

uint16_t close_file() {
    const uint8_t after = set_query_to_wind_color(prompt_row, prompt_column);
    put_chars(prompt_row, after, f_open ? string : "None Open");
    // The key is read even with nothing open, so that "None Open" can be seen; only Enter with an
    // open file goes on to save.
    if (ascii_of(read_key()) != '\r' || !f_open) return 0;
    header_data.bytes[script::revision_offset] = uint8_t(script::supported_revision);
    // A script whose save failed stays open, so that leaving still warns.
    if (save_and_tell()) f_open = 0;
    return 0;
}

// Edits header_data directly, with no copy to fall back on: leaving with Enter or an extended key
// keeps each change already typed.
uint16_t header_file() {
    set_query_to_wind_color(prompt_row, prompt_column);
    for (uint8_t i = 0; i < description_positions; ++i) {
        const uint8_t c = header_data.bytes[i];
        put_cell(6, uint8_t(3 + i), cell(c == 0 ? ' ' : c, 0x7F));
    }
    uint8_t position = 0;
    for (;;) {
        cursor_pos(6, uint8_t(3 + position));
        const uint16_t key = read_key();
        const uint8_t c = ascii_of(key);
        if (c == '\r' || is_extended(key)) return 0;
        if (c == 27) {
            // Esc zeroes only the first byte; the bytes after it keep their values.
            header_data.bytes[0] = 0;
            return 0;
        }
        if (c == 8) {
            if (position > 0) {
                --position;
                // Backspace stores a space rather than a zero, so the text after this position is
                // not cut off.
                header_data.bytes[position] = ' ';
                put_cell(6, uint8_t(3 + position), erased);
            }
        } else if (c >= 0x20 && c <= 0x7E) {
            if (position == description_positions) return 0;
            header_data.bytes[position] = c;
            put_cell(6, uint8_t(3 + position), cell(c, echo));
            ++position;
        }
    }
}

uint16_t delete_file() {
    char name[name_size];
    if (ask_for_name(name)) files::delete_file(name);
    return 0;
}

// Returns 1 only when the list was shown to its end and Enter was pressed there; a cancel, no
// match or another key gives 0.
uint16_t directory() {
    put_chars(8, 37, "Opened File:");
    put_chars(9, 37, f_open ? string : "None!");
    char pattern[name_size];
    if (!ask_for_name(pattern)) return 0;
    listing list;
    files::find_first(pattern, 0, &list.found);
    if (files::dos_error != 0) {
        put_chars(6, 12, "No files!");
        return 0;
    }
    put_chars(6, 12, "File Name");
    put_chars(6, 24, "File Length");
    clear_list_area();
    for (;;) {
        char size[12];
        text::format_text(size, sizeof size, "%ld", long(list.found.size));
        put_chars(list.row, 12, list.found.name);
        put_chars(list.row, 28, size);
        ++list.row;
        files::find_next(&list.found);
        const bool more = files::dos_error == 0;
        if (!more) return confirm_more() ? 1 : 0;
        // Tested only once another name has been found, so exactly six names bring one prompt.
        // With seven, the sixth moves the row to 14, Enter clears the area and the seventh goes to
        // row 8.
        if (list.row == 14) {
            if (!confirm_more()) return 0;
            clear_list_area();
            list.row = 8;
        }
    }
}

// Returns the DOS error of the change, or 0 on success and also on a cancel.
uint16_t directory_file() {
    char typed[60];
    const int16_t length = read_field(6, 6, typed, 59, is_directory_character, false);
    if (length < 0) return 0;
    const char drive = files::current_drive();
    if (typed[0] != 0 && typed[1] == ':') files::select_drive(typed[0]);
    files::change_directory(typed);
    // Copied before select_drive runs below, so that the value returned is the one from
    // change_directory.
    const uint16_t error = files::dos_error;
    if (error != 0) {
        // A failed change leaves the drive and the directory shown as they were.
        files::select_drive(drive);
        return error;
    }
    text::copy_string(dir_string, typed);
    return 0;
}

void get_direct() {
    fill_cells(10, 10, 65, cell(' ', 0x17));
    if (f_open) {
        char line[32];
        text::format_text(line, sizeof line, "Opened File:  %s", string);
        put_chars(10, 10, line);
    }
    fill_cells(12, 10, 65, cell(' ', 0x17));
    char line[104];
    text::format_text(line, sizeof line, "Current Directory:  %s", dir_string);
    put_chars(12, 10, line);
}

void save_time() { time_save = minutes_now(); }

void compare_time() {
    if (!f_open) return;
    const uint16_t now = minutes_now();
    // The distance is taken without sign because both values are unsigned. Saved at minute 10,
    // nothing happens at 14, and at 15 the distance is 5 and auto_file runs.
    const uint16_t distance = now > time_save ? uint16_t(now - time_save) : uint16_t(time_save - now);
    if (distance < 5) return;
    auto_file();
}

void auto_file() {
    const file_result result = write_work_area();
    // The interval restarts whatever the result, so a failed save is not tried again at once on
    // the next poll.
    save_time();
    if (result == file_result::ok)
        beep();
    else
        warn(result, string, true);
}

void initialize() {
    pointer_to = 1;
    pointer_to_to = 1;
    save_row = first_data_row;
    save_col = left_line_column;
    end_colf = end_cols = end_row_col = 0;
    // The work area is cleared only when no file is open, so the records of an open file survive
    // this call.
    if (!f_open) clear_work_area();
}

}  // namespace qxdedit
