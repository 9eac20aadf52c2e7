// Finding a key word in a table and a character in a string, 1-based so
// that 0 can mean "not found" (and select a menu's default handler).
#pragma once

#include <stdint.h>

namespace screen {

// The position of the first of the first `count` words equal to `word`.
uint16_t find_key(uint16_t word, const uint16_t* list, uint16_t count);
// The position of the first `character` before the terminator.
uint16_t char_position(char character, const char* text);

}  // namespace screen
