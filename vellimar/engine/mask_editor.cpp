// Marking cells by swapping them with the highlight copy, the help box that keeps out of the cursor's way, and the mask
// that results.
#include "vellimar/engine/mask_editor.h"

#include "platform/bios_data_area.h"
#include "platform/image.h"
#include "platform/pc.h"
#include "text/string_pack.h"
#include "vellimar/engine/capture_room.h"
#include "vellimar/engine/comparison.h"
#include "vellimar/engine/highlight.h"
#include "vellimar/engine/live_screen.h"
#include "vellimar/screen/blocks.h"
#include "vellimar/screen/keyboard.h"
#include "vellimar/screen/screen.h"

namespace engine {

namespace {

constexpr uint8_t key_esc = 0x1B;
constexpr uint8_t key_enter = 0x0D;
constexpr uint8_t key_space = 0x20;
// Each cursor key by its own scan code and the one the BIOS gives it with Ctrl.
constexpr uint8_t scan_home = 0x47, scan_home_2 = 0x71;
constexpr uint8_t scan_end = 0x4F, scan_end_2 = 0x79;
constexpr uint8_t scan_up = 0x48, scan_up_2 = 0x72;
constexpr uint8_t scan_down = 0x50, scan_down_2 = 0x80;
constexpr uint8_t scan_left = 0x4B, scan_left_2 = 0x75;
constexpr uint8_t scan_right = 0x4D, scan_right_2 = 0x77;
// Right and left Shift in the BIOS shift flags, read when the key is acted
// on.
constexpr uint8_t either_shift = 0x03;

// The help box, with a shadow one cell right and below: 54 x 7 around four
// lines where it fits, and on a narrower screen (40 columns) 38 x 8 around
// the same words in six shorter lines.
struct help_layout {
    int16_t width;
    int16_t height;
    uint8_t first_line;
    uint8_t lines;
};
RECORDER_TABLE constexpr help_layout help_layouts[2] = {{54, 7, 0, 4}, {38, 8, 4, 6}};
constexpr int16_t help_text_column = 2;
// The box goes to the top once the cursor is below this row, and back to
// the bottom once the cursor is in the upper half again, so that it never
// covers the cursor.
constexpr int16_t last_row_above_top_move = 12;
constexpr int16_t last_row_of_upper_half = 10;
constexpr const char* help_texts[] = {
    "Define the screen blockout mask.",
    "Use Arrow keys to select position; hold down",
    "Shift while pressing arrow key to toggle blockout.",
    "Press RETURN when done; press ESC to abort.",
    "Define the screen blockout mask.",
    "Use Arrow keys to select position;",
    "hold down Shift while pressing",
    "arrow key to toggle blockout.",
    "Press RETURN when done;",
    "press ESC to abort.",
};
RECORDER_TABLE constexpr auto help_lines = text::pack_strings<text::packed_bytes(help_texts)>(help_texts);
constexpr uint8_t shadow_character = 0xDB;

struct editor_state {
    script::blockout_mask* mask;
    uint16_t columns;
    int16_t column;
    int16_t row;
    const help_layout* help;
    int16_t box_column;
    int16_t box_row;
};

// One row of the box: `left`, the inner cells filled with `fill`, `right`.
RECORDER_CODE void draw_box_row(int16_t width, int16_t column, int16_t row, char left, uint8_t fill, char right) {
    const char end[2][2] = {{left, 0}, {right, 0}};
    screen::move_pen(column, row);
    screen::write_text(end[0]);
    screen::fill_block(int16_t(width - 2), 1, fill);
    screen::move_pen(int16_t(column + width - 1), row);
    screen::write_text(end[1]);
}

RECORDER_CODE void show_help_box(editor_state& editor) {
    const uint8_t attribute = screen::display_state.attribute;
    screen::display_state.attribute = highlight_attribute;
    const help_layout& help = *editor.help;
    const int16_t left = editor.box_column, top = editor.box_row;
    draw_box_row(help.width, left, top, '\xDA', 0xC4, '\xBF');
    for (int16_t line = 1; line < help.height - 1; ++line)
        draw_box_row(help.width, left, int16_t(top + line), '\xB3', ' ', '\xB3');
    draw_box_row(help.width, left, int16_t(top + help.height - 1), '\xC0', 0xC4, '\xD9');
    for (uint8_t line = 0; line < help.lines; ++line) {
        screen::move_pen(int16_t(left + help_text_column), int16_t(top + 1 + line));
        screen::write_text(help_lines[uint8_t(help.first_line + line)]);
    }
    screen::display_state.attribute = highlight_shadow_attribute;
    screen::move_pen(int16_t(left + help.width), int16_t(top + 1));
    screen::fill_block(1, help.height, shadow_character);
    screen::move_pen(int16_t(left + 1), int16_t(top + help.height));
    screen::fill_block(help.width, 1, shadow_character);
    screen::display_state.attribute = attribute;
}

// The cells under the box (shadow included) come back from the copy of the
// screen, each as the mask shows it, at the places in video memory where the
// box was drawn.
RECORDER_CODE void take_help_box_away(const editor_state& editor) {
    const int32_t screen_cells = int32_t(live_rows) * editor.columns;
    for (int16_t row = 0; row <= editor.help->height; ++row)
        for (int16_t column = 0; column <= editor.help->width; ++column) {
            const int32_t at = int32_t(editor.box_row + row) * editor.columns + editor.box_column + column;
            if (at < 0 || at >= screen_cells) continue;
            const uint16_t at_column = uint16_t(at % editor.columns), at_row = uint16_t(at / editor.columns);
            show_cell(at_column, at_row, is_cell_compared(*editor.mask, editor.columns, at_column, at_row));
        }
}

RECORDER_CODE void place_help_box(editor_state& editor, bool at_bottom) {
    editor.box_column = at_bottom ? int16_t(editor.columns - editor.help->width - 1) : 0;
    editor.box_row = at_bottom ? int16_t(live_rows - editor.help->height - 1) : 0;
}

RECORDER_CODE void keep_help_box_from_cursor(editor_state& editor) {
    const bool at_bottom = editor.box_row != 0;
    if (at_bottom ? editor.row <= last_row_above_top_move : editor.row > last_row_of_upper_half) return;
    take_help_box_away(editor);
    place_help_box(editor, !at_bottom);
    show_help_box(editor);
}

RECORDER_CODE void toggle_cell(editor_state& editor) {
    const uint16_t column = uint16_t(editor.column), row = uint16_t(editor.row);
    const bool marked = is_cell_compared(*editor.mask, editor.columns, column, row);
    set_cell_compared(*editor.mask, editor.columns, column, row, !marked);
    show_cell(column, row, !marked);
}

// A step of the cursor, toggling the cell it leaves when a Shift is held;
// nothing at the edge of the screen.
RECORDER_CODE void step(editor_state& editor, int16_t columns, int16_t rows) {
    const int16_t column = int16_t(editor.column + columns), row = int16_t(editor.row + rows);
    if (column < 0 || column >= int16_t(editor.columns) || row < 0 || row >= int16_t(live_rows)) return;
    if ((platform::peek8(platform::bios_data::shift_flags) & either_shift) != 0) toggle_cell(editor);
    editor.column = column;
    editor.row = row;
}

// Acts on one key; false when it ends the editing.
RECORDER_CODE bool act_on_key(editor_state& editor, uint16_t key) {
    const uint8_t character = uint8_t(key);
    if (character == key_esc || character == key_enter) return false;
    if (character == key_space) {
        toggle_cell(editor);
        return true;
    }
    switch (uint8_t(key >> 8)) {
    case scan_home:
    case scan_home_2: editor.column = editor.row = 0; break;
    case scan_end:
    case scan_end_2:
        editor.column = 0;
        editor.row = int16_t(live_rows - 1);
        break;
    case scan_down:
    case scan_down_2: step(editor, 0, 1); break;
    case scan_up:
    case scan_up_2: step(editor, 0, -1); break;
    case scan_right:
    case scan_right_2: step(editor, 1, 0); break;
    case scan_left:
    case scan_left_2: step(editor, -1, 0); break;
    default: break;
    }
    return true;
}

}  // namespace

RECORDER_CODE bool mask_editor(script::blockout_mask& mask, bool enable_areas) {
    const uint16_t columns = read_live_columns();
    if (!script::is_valid_column_count(columns) || columns > capture_room_columns()) return false;
    script::fill_mask(mask, false);
    read_highlight_copy(columns);
    const bool fits = columns > uint16_t(help_layouts[0].width);
    editor_state editor = {&mask, columns, 0, 0, &help_layouts[fits ? 0 : 1], 0, 0};
    place_help_box(editor, true);
    show_help_box(editor);
    screen::set_cursor_shape(screen::display_state.normal_cursor);
    uint16_t key;
    do {
        keep_help_box_from_cursor(editor);
        screen::place_cursor(editor.column, editor.row);
        key = screen::get_key();
    } while (act_on_key(editor, key));
    screen::hide_cursor();
    take_help_box_away(editor);
    show_marked_cells(mask, columns, false);
    if (!enable_areas)
        for (uint8_t& byte : mask.bytes) byte = uint8_t(~byte);
    return uint8_t(key) == key_enter;
}

}  // namespace engine
