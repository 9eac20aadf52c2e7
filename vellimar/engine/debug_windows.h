// The debug modes' windows over the program under test: the step window and the four message boxes.
#pragma once

#include <stdint.h>

#include "script/blockout_mask.h"
#include "script/records.h"

namespace engine {

// Names of the extended keys (character 0 or E0h) by scan code; "Invalid"
// for a code without a name and for codes from key_name_count on.
constexpr uint16_t key_name_count = 0xA7;
const char* key_name(uint8_t scan_code);

// The text naming a key word: the character itself, "^" and a letter for a
// control character, "Space", or the table entry for an extended key
// ("Invalid" for a scan code the table does not reach). `out` holds at
// least 3 bytes; the result points into it or into the table.
const char* describe_key(uint16_t key_word, char (&out)[3]);

// Names the record about to be acted on and waits for a key.
void show_step(const script::script_record& record);

enum class debug_message : uint8_t { palette, size, cursor, missing };
// Shows one message box and waits for a key.
void debug_box(debug_message which);

// What the debug modes draw over the program under test. It stays resident
// only in the debug modes, over the optional code that only recording uses
// (platform/image.h), so the rest of the engine reaches it through this
// table; its entries are null until use_debug_display copies it in and
// fills them, which the start of a debug playback does.
struct debug_display_routines {
    void (*show_step)(const script::script_record& record);
    void (*show_box)(debug_message which);
    void (*flash_until_space)(const script::blockout_mask& mask, uint16_t columns);
};
extern debug_display_routines debug_display;
void use_debug_display();

}  // namespace engine
