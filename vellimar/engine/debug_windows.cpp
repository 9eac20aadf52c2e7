// The step window, the debug message boxes and the key name table.
#include "vellimar/engine/debug_windows.h"

#include "platform/image.h"
#include "text/string_pack.h"
#include "vellimar/engine/highlight.h"
#include "vellimar/engine/popup_window.h"
#include "vellimar/screen/blocks.h"
#include "vellimar/screen/keyboard.h"
#include "vellimar/screen/markup.h"
#include "vellimar/screen/screen.h"

namespace engine {

namespace {

constexpr const char* key_name_texts[key_name_count] = {
    "Invalid",    "Alt Escape", "Invalid",     "Ctrl 2",      "Invalid",    "Invalid",     "Invalid",
    "Invalid",  // 00-07
    "Invalid",    "Invalid",    "Invalid",     "Invalid",     "Invalid",    "Invalid",     "Alt Backspace",
    "Shift Tab",  // 08-0F
    "Alt Q",      "Alt W",      "Alt E",       "Alt R",       "Alt T",      "Alt Y",       "Alt U",
    "Alt I",  // 10-17
    "Alt O",      "Alt P",      "Alt [",       "Alt ]",       "Alt Enter",  "Invalid",     "Alt A",
    "Alt S",  // 18-1F
    "Alt D",      "Alt F",      "Alt G",       "Alt H",       "Alt J",      "Alt K",       "Alt L",
    "Alt ;",  // 20-27
    "Alt '",      "Alt `",      "Invalid",     "Invalid",     "Alt Z",      "Alt X",       "Alt C",
    "Alt V",  // 28-2F
    "Alt B",      "Alt N",      "Alt M",       "Alt ,",       "Alt .",      "Alt /",       "Invalid",
    "Invalid",  // 30-37
    "Invalid",    "Invalid",    "Invalid",     "F1",          "F2",         "F3",          "F4",
    "F5",  // 38-3F
    "F6",         "F7",         "F8",          "F9",          "F10",        "Invalid",     "Invalid",
    "Home",  // 40-47
    "Up Arrow",   "Page Up",    "Invalid",     "Left Arrow",  "Invalid",    "Right Arrow", "Invalid",
    "End",  // 48-4F
    "Down Arrow", "Page Down",  "Insert",      "Delete",      "Shift F1",   "Shift F2",    "Shift F3",
    "Shift F4",  // 50-57
    "Shift F5",   "Shift F6",   "Shift F7",    "Shift F8",    "Shift F9",   "Shift F10",   "Ctrl F1",
    "Ctrl F2",  // 58-5F
    "Ctrl F3",    "Ctrl F4",    "Ctrl F5",     "Ctrl F6",     "Ctrl F7",    "Ctrl F8",     "Ctrl F9",
    "Ctrl F10",  // 60-67
    "Alt F1",     "Alt F2",     "Alt F3",      "Alt F4",      "Alt F5",     "Alt F6",      "Alt F7",
    "Alt F8",  // 68-6F
    "Alt F9",     "Alt F10",    "Invalid",     "Ctrl Left",   "Ctrl Right", "Ctrl End",    "Ctrl PgDn",
    "Ctrl Home",  // 70-77
    "Alt 1",      "Alt 2",      "Alt 3",       "Alt 4",       "Alt 5",      "Alt 6",       "Alt 7",
    "Alt 8",  // 78-7F
    "Alt 9",      "Alt 0",      "Alt -",       "Alt =",       "Ctrl PgUp",  "F11",         "F12",
    "Shift F11",  // 80-87
    "Shift F12",  "Ctrl F11",   "Ctrl F12",    "Alt F11",     "Alt F12",    "Ctrl Up",     "Invalid",
    "Invalid",  // 88-8F
    "Invalid",    "Ctrl Down",  "Ctrl Insert", "Ctrl Delete", "Ctrl Tab",   "Ctrl Gray /", "Invalid",
    "Alt Home",  // 90-97
    "Alt Up",     "Alt PgUp",   "Invalid",     "Alt Left",    "Invalid",    "Alt Right",   "Invalid",
    "Alt End",                                                                                           // 98-9F
    "Alt Down",   "Alt PgDn",   "Alt Insert",  "Alt Delete",  "Alt Gray /", "Alt Tab",     "Alt Enter",  // A0-A6
};
DEBUG_WINDOWS_TABLE constexpr auto key_names = text::pack_strings<text::packed_bytes(key_name_texts)>(key_name_texts);

// Where the step window's first inner line is overwritten, and where the
// key's name goes after "The key = ".
constexpr int16_t step_text_column = 27;
constexpr int16_t step_text_row = 10;
constexpr int16_t key_name_column = 37;

// A double-line box with shadow, 28 columns wide, around two inner lines.
#define BOX_TOP "`0\xC9\xCD`\x99\xBB`m"
#define BOX_LINE(text) "\xBA" text "\xBA`6\xDB`0`m"
#define BOX_BOTTOM "\xC8\xCD`\x99\xBC`6\xDB`0`m`7 `6\xDB`\x9B`n`0"

DEBUG_WINDOWS_TABLE const char step_window[] =
    BOX_TOP BOX_LINE(" The key =                ") BOX_LINE(" Hit any key to continue  ") BOX_BOTTOM;

// The message boxes are as wide as their texts.
constexpr const char* debug_box_texts[] = {
    "`0\xC9\xCD`\x98\xBB`m\xBA`1 Palette compare error   `0\xBA`6\xDB`0`m"
    "\xBA`1 Hit any key to continue `0\xBA`6\xDB`0`m"
    "\xC8\xCD`\x98\xBC`6\xDB`0`m`7 `6\xDB`\x9A`n`0",
    "`0\xC9\xCD`\x9A\xBB`m\xBA`1 Screen size error         `0\xBA`6\xDB`0`m"
    "\xBA`1 Hit any key to continue   `0\xBA`6\xDB`0`m"
    "\xC8\xCD`\x9A\xBC`6\xDB`0`m`7 `6\xDB`\x9C`n`0",
    "`0\xC9\xCD`\x99\xBB`m\xBA`1 Cursor position error    `0\xBA`6\xDB`0`m"
    "\xBA`1 Hit any key to continue  `0\xBA`6\xDB`0`m"
    "\xC8\xCD`\x99\xBC`6\xDB`0`m`7 `6\xDB`\x9B`n`0",
    "`0\xC9\xCD`\x99\xBB`m\xBA`1 Missing screen file      `0\xBA`6\xDB`0`m"
    "\xBA`1 Hit any key to continue  `0\xBA`6\xDB`0`m"
    "\xC8\xCD`\x99\xBC`6\xDB`0`m`7 `6\xDB`\x9B`n`0",
};
DEBUG_WINDOWS_TABLE constexpr auto debug_boxes =
    text::pack_strings<text::packed_bytes(debug_box_texts)>(debug_box_texts);

// The step window's first line by the kind of the record shown.
DEBUG_WINDOWS_TABLE constexpr script::record_kind step_text_kinds[] = {
    script::record_kind::key,   script::record_kind::screen, script::record_kind::delay, script::record_kind::palette,
    script::record_kind::reset, script::record_kind::end,    script::record_kind::none,
};
constexpr const char* step_texts[] = {
    "The key =               ", "Action = Capture Screen ", "Action = Delay          ", "Action = Capture Palette",
    "Action = Reset          ", "End of file             ", "End of file             ",
};
DEBUG_WINDOWS_TABLE constexpr auto step_lines = text::pack_strings<text::packed_bytes(step_texts)>(step_texts);

// The program under test may have changed mode or page since the last
// window, and its cursor must come back as it was.
DEBUG_WINDOWS_CODE void open_window(const char* box) {
    screen::read_video_state();
    screen::push_cursor();
    screen::hide_cursor();
    save_popup_block();
    show_in_popup_block(box);
}

// The key that closes a window is the tester's, never the program's.
DEBUG_WINDOWS_CODE void close_window_after_key() {
    screen::get_key();
    restore_popup_block();
    screen::pop_cursor();
}

}  // namespace

// Scan code 0 has no name: its entry reads "Invalid".
DEBUG_WINDOWS_CODE const char* key_name(uint8_t scan_code) {
    return key_names[scan_code < key_name_count ? scan_code : 0];
}

DEBUG_WINDOWS_CODE const char* describe_key(uint16_t key_word, char (&out)[3]) {
    const uint8_t character = uint8_t(key_word);
    const uint8_t scan = uint8_t(key_word >> 8);
    if (character == 0 || character == 0xE0) return key_name(scan);
    if (character == ' ') return "Space";
    if (character < 0x20) {
        out[0] = '^';
        out[1] = char(character + 0x40);
        out[2] = 0;
    } else {
        out[0] = char(character);
        out[1] = 0;
    }
    return out;
}

DEBUG_WINDOWS_CODE void show_step(const script::script_record& record) {
    open_window(step_window);
    const script::record_kind kind = script::kind_of(record);
    for (uint16_t entry = 0; entry < sizeof step_text_kinds; ++entry) {
        if (step_text_kinds[entry] != kind) continue;
        // Plain text rather than markup, so that a backquote key shows as itself.
        const uint8_t attribute = screen::display_state.attribute;
        screen::display_state.attribute = screen::attr_table[0];
        move_in_popup(step_text_column, step_text_row);
        screen::write_text(step_lines[entry]);
        if (kind == script::record_kind::key) {
            char text[3];
            move_in_popup(key_name_column, step_text_row);
            screen::write_text(describe_key(script::key_word_of(record), text));
        }
        screen::display_state.attribute = attribute;
        break;
    }
    close_window_after_key();
}

DEBUG_WINDOWS_CODE void debug_box(debug_message which) {
    open_window(debug_boxes[uint8_t(which)]);
    close_window_after_key();
}

debug_display_routines debug_display;

DEBUG_WINDOWS_STARTUP void use_debug_display() {
    // Before any of it runs; from here the start-up calls no optional code
    // that only recording and the menus use.
    platform::load_debug_windows_code();
    // One store each: an aggregate would be copied from a table in the
    // core's data, which would refer to this part.
    debug_display.show_step = show_step;
    debug_display.show_box = debug_box;
    debug_display.flash_until_space = flash_until_space;
}

}  // namespace engine
