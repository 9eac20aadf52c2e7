// The status area, the key-status rows and the line-number field inside the data window.
#include "qxdedit/status_area.h"

#include "qxdedit/data_entry.h"
#include "qxdedit/display_modes.h"
#include "qxdedit/file_actions.h"
#include "qxdedit/screen_io.h"
#include "qxdedit/work_area.h"
#include "text/format.h"

namespace qxdedit {

namespace {

// Paints the mode and file fields, the shift-flag row and a preview of typed text from the
// editor's shared state, and reads the line number for a jump. status_routine and keybd_status
// only read the data window and work area, and both finish by returning the cursor to the data
// window's position, since drawing elsewhere must not disturb editing. get_goto_integer instead
// runs its own key loop and leaves the cursor in its field.
constexpr uint8_t status_text = 0x7E;
constexpr uint16_t status_blank = cell(' ', 0x77);
constexpr uint8_t key_status_attribute = 0x1E;
constexpr uint8_t typed_row = 18;
constexpr uint8_t typed_column = 3;
constexpr uint8_t typed_cells = 65;

// width counts only when blanking, so it must cover the whole text: "All Keys Mode" needs 13.
void status_field(uint8_t row, uint8_t column, uint8_t width, const char* text, bool shown) {
    if (shown)
        put_text(row, column, text, status_text);
    else
        fill_cells(row, column, width, status_blank);
}

bool is_typed(const script::script_record& r) {
    return script::kind_of(r) == script::record_kind::key && r.bytes[3] >= 0x20 && r.bytes[3] <= 0x7F;
}

}  // namespace

void status_routine() {
    status_field(5, 19, 13, "All Keys Mode", entry.all_keys != 0);
    if (data_window.dual) {
        // "Dual Column" is one character shorter than "Single Entry", whose last letter would
        // otherwise remain.
        fill_cells(4, 19, 12, status_blank);
        put_text(4, 19, "Dual Column", status_text);
    } else {
        put_text(4, 19, "Single Entry", status_text);
    }
    status_field(4, 36, 9, "Auto Save", auto_save.on != 0);
    // Room for the 11 characters of the label, a 12-character name and the NUL.
    char open[24];
    if (open_script.is_open)
        text::format_text(open, sizeof open, "Open File: %s", open_script.name);
    else
        text::format_text(open, sizeof open, "Open File: None");
    put_chars(19, 28, open);
    set_attributes(19, 28, 23, display.highlight);
    cursor_pos(data_window.row, data_window.column);
}

void keybd_status(uint16_t flags) {
    const uint8_t shifts = uint8_t(flags >> 8);
    char row19[23] = "\xDB                    \xDB";
    // Column 5 is row19[0], so the columns given are screen columns. With flags 4200h the shift
    // byte is 42h, bits 6 and 1, which puts "Cl" at column 21 and "S" at column 6.
    auto mark = [&](uint8_t column, uint8_t bit, const char* letters) {
        if (shifts & (1 << bit))
            for (uint8_t i = 0; letters[i]; ++i) row19[column - 5 + i] = letters[i];
    };
    mark(6, 1, "S");
    mark(7, 0, "s");
    mark(9, 2, "C");
    mark(12, 3, "A");
    mark(15, 4, "Sl");
    mark(18, 5, "Nl");
    mark(21, 6, "Cl");
    mark(24, 7, "In");
    put_text(19, 5, row19, key_status_attribute);

    fill_cells(typed_row, typed_column, typed_cells, cell(' ', 0x07));
    uint16_t slot = data_window.line > 1 ? uint16_t(data_window.line - 2) : 0;
    if (is_typed(work_area.slots[slot])) {
        while (slot > 0 && is_typed(work_area.slots[slot - 1])) --slot;
    } else {
        ++slot;
    }
    uint8_t column = typed_column;
    for (; slot < slot_count; ++slot) {
        const script::script_record& r = work_area.slots[slot];
        const uint8_t ascii = r.bytes[3];
        const bool typed = is_typed(r);
        const bool control =
            !typed && !is_empty(r) && script::kind_of(r) == script::record_kind::key && ascii >= 1 && ascii < 0x20;
        const uint8_t width = control ? 2 : 1;
        // The row ends at column 67, so a two-cell control key is not started there.
        if (column + width > typed_column + typed_cells) break;
        if (typed) {
            put_cell(typed_row, column++, cell(ascii, 0x0F));
        } else if (control) {
            put_cell(typed_row, column++, cell('^', 0x0F));
            // Control codes map to their letters by adding 40h: 3 becomes 43h, "C".
            put_cell(typed_row, column++, cell(uint8_t(ascii + 0x40), 0x0F));
        } else {
            // A record that is neither text nor a control key, or an empty slot, ends the run with
            // a lone "^" whose attribute has the high bit set.
            put_cell(typed_row, column++, cell('^', 0x8F));
        }
        if (!typed) break;
    }
    cursor_pos(data_window.row, data_window.column);
}

// The fourth digit ends the input without Enter, which also keeps typed within its 4 characters.
// Enter with no digits gives 0, the same as a cancel, and the value is not checked against the
// number of lines, so up to 9999 can come back.
uint16_t get_goto_integer(uint8_t row, uint8_t column) {
    char typed[4];
    uint8_t count = 0;
    cursor_pos(row, column);
    for (;;) {
        const uint16_t key = read_key();
        const uint8_t c = ascii_of(key);
        if (c >= '0' && c <= '9') {
            typed[count] = char(c);
            put_cell(row, uint8_t(column + count), cell(c, 0x07));
            ++count;
            cursor_pos(row, uint8_t(column + count));
            if (count == 4) break;
        } else if (c == 8) {
            if (count > 0) {
                --count;
                put_cell(row, uint8_t(column + count), cell(' ', 0x57));
                cursor_pos(row, uint8_t(column + count));
            }
        } else if (c == '\r') {
            // Up cancels in both its forms, character 0 or E0h. The keypad 8 with Num Lock on
            // shares its scan code but was already taken as a digit above.
            break;
        } else if (c == 27 || (is_extended(key) && scan_of(key) == scan_of(key_up))) {
            return 0;
        } else {
            beep();
        }
    }
    uint16_t value = 0;
    // Digits 1, 2, 0 build up as 1, 12, 120.
    for (uint8_t i = 0; i < count; ++i) value = uint16_t(value * 10 + (typed[i] - '0'));
    return value;
}

}  // namespace qxdedit
