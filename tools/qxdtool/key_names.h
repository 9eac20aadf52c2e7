// Key words and keyboard flag bytes as names, both ways, for listing and authoring scripts.
#pragma once

#include <cstdint>
#include <string>

namespace qxdtool {

// A name that parse_key turns back into the same word: a table name
// ("Enter", "Alt+F4", "Ctrl+GreyLeft"), "Alt+X" or "Ctrl+X" for a letter,
// a quoted character ("'a'") when the word is that character on its key
// cap, and "0xSSCC" for every other word.
std::string name_key(uint16_t key_word);

// Accepts a table name (case-insensitive), "Alt+<letter>", "Ctrl+<letter>",
// a single character (optionally quoted as 'c'), or a raw word 0xSSCC.
bool parse_key(const std::string& text, uint16_t& key_word);

// The key word that types byte `c`: its key cap's scan code on a US
// keyboard, or scan code 0 (as Alt and the numeric pad enter it) for a byte
// on no key cap.
uint16_t key_of_character(uint8_t c);

// The set bits of the flag bytes at 0040:0017 and 0040:0018 by name.
std::string describe_shift_flags(uint8_t flags, uint8_t flags_2);

}  // namespace qxdtool
