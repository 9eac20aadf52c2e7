// The text entry field: a fixed-width line edited in place, the text
// scrolling by one place where the cursor would leave the field. The menus
// and the recording popup use it, plain playback does not: it lies in the
// optional part.
#include "vellimar/screen/entry_field.h"

#include "platform/image.h"
#include "vellimar/screen/blocks.h"
#include "vellimar/screen/screen.h"

namespace screen {

OPTIONAL_RESIDENT_DATA uint16_t insert_mode = 0;

namespace {

constexpr uint16_t key_right = 0x4D00;
constexpr uint16_t key_left = 0x4B00;
constexpr uint16_t key_backspace = 0x0E08;
constexpr uint16_t key_delete = 0x5300;
constexpr uint16_t key_insert = 0x5200;
constexpr uint16_t key_home = 0x4700;
constexpr uint16_t key_end = 0x4F00;
constexpr uint16_t key_tab = 0x0F09;
constexpr uint16_t key_shift_tab = 0x0F00;
// Ctrl+G gives character 07h but is typed into the field, not taken as a
// control key.
constexpr uint8_t scan_g = 0x22;
constexpr uint8_t enhanced_cursor_key = 0xE0;

struct field {
    char* text;
    int16_t last;  // the last position, width - 1

    OPTIONAL_RECORDING bool blank_at(int16_t i) const { return text[i] == ' '; }

    // The position after the last non-blank, at most the last position.
    OPTIONAL_RECORDING int16_t end_of_text() const {
        int16_t i = last;
        while (i >= 0 && blank_at(i)) --i;
        return i + 1 > last ? last : int16_t(i + 1);
    }

    OPTIONAL_RECORDING int16_t first_non_blank() const {
        for (int16_t i = 0; i <= last; ++i)
            if (!blank_at(i)) return i;
        return 0;
    }

    // Removes the character at `at`; a blank comes in at the end.
    OPTIONAL_RECORDING void remove_at(int16_t at) {
        for (int16_t i = at; i < last; ++i) text[i] = text[i + 1];
        text[last] = ' ';
    }

    // Opens a blank at `at`; the last character drops out.
    OPTIONAL_RECORDING void open_at(int16_t at) {
        for (int16_t i = last; i > at; --i) text[i] = text[i - 1];
        text[at] = ' ';
    }
};

// Blanks from the terminator to the last position, a terminator after it.
OPTIONAL_RECORDING void pad_with_blanks(char* buffer, int16_t width) {
    int16_t i = 0;
    while (i < width && buffer[i]) ++i;
    for (; i < width; ++i) buffer[i] = ' ';
    buffer[width] = 0;
}

OPTIONAL_RECORDING int16_t move_right(field& f, int16_t c) {
    if (c < f.last) return int16_t(c + 1);
    if (f.blank_at(0)) f.remove_at(0);
    return f.last;
}

OPTIONAL_RECORDING int16_t move_left(field& f, int16_t c) {
    if (c > 0) return int16_t(c - 1);
    if (f.blank_at(f.last)) f.open_at(0);
    return 0;
}

OPTIONAL_RECORDING bool ends_entry(uint16_t key) {
    const uint8_t character = uint8_t(key);
    return (key & 0x8000) != 0 || (character < 0x20 && (key >> 8) != scan_g);
}

OPTIONAL_RECORDING void draw_field(const char* buffer, int16_t c) {
    place_cursor(int16_t(display_state.column + c), display_state.row);
    set_cursor_shape(insert_mode ? display_state.insert_cursor : display_state.normal_cursor);
    const int16_t column = display_state.column;
    write_text(buffer);
    display_state.column = column;
}

}  // namespace

OPTIONAL_RECORDING uint16_t edit_field(char* buffer, int16_t width, int16_t* cursor_index, key_source next_key) {
    if (width < 1) return 0;
    pad_with_blanks(buffer, width);
    field f{buffer, int16_t(width - 1)};

    int16_t c = *cursor_index;
    if (c > f.last)
        c = f.end_of_text();
    else if (c < 0)
        c = f.first_non_blank();

    for (;;) {
        draw_field(buffer, c);
        const int16_t e = f.end_of_text();
        const int16_t first = f.first_non_blank();
        *cursor_index = c;
        uint16_t key = next_key(cursor_index);
        if (uint8_t(key) == enhanced_cursor_key) key &= 0xFF00;

        switch (key) {
        case key_right: c = move_right(f, c); break;
        case key_left: c = move_left(f, c); break;
        case key_backspace:
            // The cursor cannot stand behind the last character of a full
            // field: there, Backspace removes that character.
            if (c == f.last && !f.blank_at(c))
                f.remove_at(c);
            else if (c > 0)
                f.remove_at(--c);
            break;
        case key_delete: f.remove_at(c); break;
        case key_insert: insert_mode = uint16_t(~insert_mode); break;
        case key_home: c = c > first ? first : 0; break;
        case key_end: c = c < e ? e : f.last; break;
        case key_tab: c = c < first ? first : c < e ? e : f.last; break;
        case key_shift_tab: c = c > e ? e : c > first ? first : 0; break;
        default:
            if (ends_entry(key)) {
                *cursor_index = c < e ? c : e;
                if (f.blank_at(e)) buffer[e] = 0;
                return key;
            }
            if (insert_mode) f.open_at(c);
            buffer[c] = char(key);
            c = move_right(f, c);
            break;
        }
    }
}

}  // namespace screen
