// hotkey.dat: its grammar, reading and writing it, and the hot key dialog.
#include "vellimar/frontend/hot_key_settings.h"

#include "files/dos_files.h"
#include "text/format.h"
#include "text/strings.h"
#include "vellimar/frontend/desktop.h"
#include "vellimar/frontend/keys.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/screen/keyboard.h"
#include "vellimar/screen/lookup.h"
#include "vellimar/screen/screen.h"
#include "vellimar/screen/sound.h"

namespace frontend {

uint16_t hot_key = default_hot_key;
char hot_key_name[hot_key_name_size] = "<Left Ctrl><Left Shift>-T";

namespace {

const char hot_key_box[] =
    "`0\xC9\xCD`\xBB\xBB`m"
    "\xBA   Current Hotkey =                                         \xBA`6\xDB`0`m"
    "\xBA                                                            \xBA`6\xDB`0`m"
    "\xBA  Please type the key you want to be the new hotkey or type \xBA`6\xDB`0`m"
    "\xBA  the ESC key to exit without changing the hotkey.          \xBA`6\xDB`0`m"
    "\xC8\xCD`\xBB\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xBD`n`0";

constexpr int16_t box_column = 7;
constexpr int16_t box_row = 8;
constexpr int16_t name_column = 28;
constexpr int16_t name_row = 9;

// Modifier bits of the BIOS flag byte at 0040:0017.
constexpr uint8_t right_shift = 0x01;
constexpr uint8_t left_shift = 0x02;
constexpr uint8_t ctrl = 0x04;
constexpr uint8_t alt = 0x08;
constexpr uint8_t all_modifiers = 0x0F;
// The whole modifier byte of a right Ctrl and of a right Alt.
constexpr uint8_t right_ctrl_byte = 0x07;
constexpr uint8_t right_alt_byte = 0x0B;
// In the flag byte at 0040:0018.
constexpr uint8_t left_ctrl_down = 0x01;
constexpr uint8_t left_alt_down = 0x02;

struct coded_key {
    char code;
    uint8_t scan;
    uint8_t modifiers;  // added to the modifier byte
};
// Keys without a printable cap, after a backslash.
constexpr coded_key coded_key_table[] = {
    {'R', 0x1C, 0},  {'T', 0x0F, 0},    {'B', 0x0E, 0},    {'E', 0x01, 0}, {'L', 0x3A, 0}, {'F', 0x35, 0},
    {'S', 0x39, 0},  {'1', 0x4F, 0},    {'2', 0x50, 0},    {'3', 0x51, 0}, {'4', 0x4B, 0}, {'5', 0x4C, 0},
    {'6', 0x4D, 0},  {'7', 0x47, 0},    {'8', 0x48, 0},    {'9', 0x49, 0}, {'0', 0x52, 0}, {'.', 0x53, 0},
    {'\\', 0x2B, 0}, {'C', 0x1D, 0x03}, {'A', 0x38, 0x03},
};

constexpr uint8_t f1_scan = 0x3B;
constexpr uint8_t f11_scan = 0x57;

// A text may repeat a modifier letter up to its 16 bytes: the name is cut
// at its buffer rather than run past it.
void add_to_name(char (&name)[hot_key_name_size], const char* part) {
    text::append_string_limited(name, part, int16_t(hot_key_name_size - 1 - text::string_length(name)));
}

// The hot key of `text`, or 0 when the text is invalid.
uint16_t parse_text(const char* text, char (&name)[hot_key_name_size]) {
    name[0] = 0;
    const char* p = text;
    while (*p == ' ') ++p;
    uint8_t modifiers = 0;
    bool right = false;
    bool any = false;
    for (; *p != '-'; ++p) {
        switch (*p) {
        case 'R':
            if (right) return 0;
            right = true;
            break;
        case 'S':
            modifiers |= right ? right_shift : left_shift;
            add_to_name(name, right ? "<Right Shift>" : "<Left Shift>");
            any = true;
            break;
        case 'C':
            if (right && any) return 0;
            modifiers = right ? right_ctrl_byte : uint8_t(modifiers | ctrl);
            add_to_name(name, right ? "<Right Ctrl>" : "<Left Ctrl>");
            any = true;
            break;
        case 'A':
            if (right && any) return 0;
            modifiers = right ? right_alt_byte : uint8_t(modifiers | alt);
            add_to_name(name, right ? "<Right Alt>" : "<Left Alt>");
            any = true;
            break;
        default: return 0;  // another letter, or no "-" before the text ends
        }
    }
    if (any) add_to_name(name, "-");
    ++p;

    uint8_t scan = 0;
    if (p[0] == 'F' && p[1] >= '1' && p[1] <= '9') {
        int16_t number = 0;
        if (!text::parse_signed(p + 1, number) || number < 1 || number > 12) return 0;
        scan = uint8_t(number <= 10 ? f1_scan + number - 1 : f11_scan + number - 11);
        char digits[4];
        text::format_text(digits, sizeof digits, "%d", number);
        add_to_name(name, "F");
        add_to_name(name, digits);
    } else if (p[0] == '\\') {
        for (const coded_key& k : coded_key_table)
            if (k.code == p[1]) {
                scan = k.scan;
                modifiers |= k.modifiers;
            }
        if (scan == 0) return 0;
    } else {
        // A blank is no key, though the caps string has blanks for keys without a cap.
        if (p[0] == ' ') return 0;
        scan = uint8_t(screen::char_position(p[0], key_cap_string));
        if (scan == 0) return 0;
        const char cap[2] = {p[0], 0};
        add_to_name(name, cap);
    }
    // After the key: \C and \A bring modifier bits of their own (AC-\C is all four).
    if (modifiers == all_modifiers) return 0;
    return uint16_t(modifiers << 8 | scan);
}

void write_hot_key_file(const char* text) {
    files::delete_file(hot_key_file);
    const uint16_t handle = files::create_file(hot_key_file, 0);
    if (files::dos_error != 0) return;
    files::write_file(handle, text, text::string_length(text));
    files::close_file(handle);
}

// The function key number of an F-key scan code in any shift state, or 0.
uint8_t function_key_number(uint8_t scan) {
    if (scan >= 0x3B && scan <= 0x44) return uint8_t(scan - 0x3B + 1);
    if (scan >= 0x54 && scan <= 0x71) return uint8_t((scan - 0x54) % 10 + 1);
    if (scan >= 0x85 && scan <= 0x8C) return uint8_t(11 + (scan - 0x85) % 2);
    return 0;
}

// The cap of a main-block key its Alt combination names, or 0.
char alt_key_cap(uint8_t scan) {
    if (scan >= 0x78 && scan <= 0x83) return key_cap_string[scan - 0x78 + 1];
    if ((scan >= 0x10 && scan <= 0x1B) || (scan >= 0x1E && scan <= 0x28) || (scan >= 0x2B && scan <= 0x35))
        return key_cap_string[scan - 1];
    return 0;
}

}  // namespace

uint16_t parse_hot_key(const char* text) {
    char name[hot_key_name_size];
    const uint16_t key = parse_text(text, name);
    if (key == 0) {
        reset_hot_key();
        return hot_key;
    }
    text::copy_string(hot_key_name, name);
    return key;
}

void reset_hot_key() {
    screen::error_beep();
    write_hot_key_file(default_hot_key_text);
    // From the text itself, not the file again: a file that cannot be
    // written must not bring the invalid text back.
    hot_key = parse_text(default_hot_key_text, hot_key_name);
}

void load_hot_key() {
    char text[hot_key_text_limit + 1];
    text::copy_string(text, default_hot_key_text);
    const uint16_t handle = files::open_file_for_reading(hot_key_file);
    if (files::dos_error == 0) {
        const uint16_t count = files::read_file(handle, text, hot_key_text_limit);
        text[files::dos_error == 0 ? count : 0] = 0;
        files::close_file(handle);
    }
    const uint16_t key = parse_hot_key(text);
    hot_key = key != 0 ? key : default_hot_key;
}

bool hot_key_text_for(uint16_t key, uint16_t shifts, char (&text)[hot_key_text_size]) {
    const uint8_t flags = uint8_t(shifts);
    const uint8_t held = uint8_t(shifts >> 8);
    uint8_t modifiers = 0;
    uint8_t right_side = 0;
    char* out = text;
    auto put = [&](const char* part) {
        while (*part) *out++ = *part++;
    };
    if (flags & left_shift) {
        put("S");
        ++modifiers;
    } else if (flags & right_shift) {
        put("RS");
        ++modifiers;
        ++right_side;
    }
    if (flags & ctrl) {
        // Ctrl+T reads as character 14h: the letter comes back with 40h.
        key = uint16_t(key + 0x40);
        if ((held & left_ctrl_down) || right_side) {
            put("C");
        } else {
            put("RC");
            ++right_side;
        }
        ++modifiers;
    }
    if (flags & alt) {
        if ((held & left_alt_down) || right_side) {
            put("A");
        } else {
            put("RA");
            ++right_side;
        }
        ++modifiers;
    }
    if (right_side > 1 || modifiers > 2 || (right_side && modifiers > 1)) return false;
    put("-");
    uint8_t character = uint8_t(key);
    const uint8_t scan = uint8_t(key >> 8);
    if (character != 0 && character != 0xE0) {
        if (modifiers == 0) return false;
        // A control character, refused by the grammar when read back.
        if (character < 0x20) character = uint8_t(character - 0x40);
        *out++ = char(character);
    } else if (const uint8_t number = function_key_number(scan)) {
        put("F");
        if (number >= 10) *out++ = char('0' + number / 10);
        *out++ = char('0' + number % 10);
    } else if (const char cap = alt_key_cap(scan)) {
        *out++ = cap;
    } else {
        return false;
    }
    *out = 0;
    return true;
}

void set_hot_key_dialog() {
    draw_box(box_column, box_row, hot_key_box);
    write_text_at(name_column, name_row, hot_key_name, screen::attr_table[1]);
    const uint16_t key = screen::get_key();
    const uint16_t shifts = screen::shift_state;
    if (key != key_esc && key != key_enter) {
        char text[hot_key_text_size];
        if (!hot_key_text_for(key, shifts, text)) {
            screen::error_beep();
            text::copy_string(text, default_hot_key_text);
        }
        write_hot_key_file(text);
        load_hot_key();
    }
    erase_to_desktop(box_column, box_row, 70, 7);
}

}  // namespace frontend
