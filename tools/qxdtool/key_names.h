// Key words and keyboard flag bytes as names, both ways, for listing and authoring scripts.
#pragma once

#include <cstdint>
#include <string>

namespace qxdtool {

// "Enter", "F5", "GreyUp", "Alt+X", "Ctrl+C", "'a'" or "key"; never empty.
std::string name_key(uint16_t key_word);

// Accepts a table name (case-insensitive), "Alt+<letter or digit>",
// "Ctrl+<letter>", a single character (optionally quoted as 'c'), or a raw
// word 0xSSCC.
bool parse_key(const std::string& text, uint16_t& key_word);

// The set bits of the flag bytes at 0040:0017 and 0040:0018 by name.
std::string describe_shift_flags(uint8_t flags, uint8_t flags_2);

}  // namespace qxdtool
