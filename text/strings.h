// String and byte routines over NUL-terminated code page 437 text, for file names and messages.
#pragma once

#include <stdint.h>

namespace text {

// The number of characters before the NUL.
uint16_t string_length(const char* text);
// Copies up to and including the NUL; returns `destination`.
char* copy_string(char* destination, const char* source);
// Copies at most n characters, stopping after the NUL, and fills the rest
// of the n bytes with NUL bytes (so the result is unterminated when the
// source is n characters or longer); nothing when n <= 0.
char* copy_string_padded(char* destination, const char* source, int16_t n);
// Appends `source` at the NUL of `destination`; returns `destination`.
char* append_string(char* destination, const char* source);
// Appends at most n characters and always terminates; nothing when n <= 0.
char* append_string_limited(char* destination, const char* source, int16_t n);
// Source first: copies up to and including the NUL, returns the length
// copied without the NUL.
uint16_t copy_string_measured(const char* source, char* destination);
// Source first: copies `count` bytes; the areas must not overlap.
void copy_bytes(const void* source, void* destination, uint16_t count);
// Source first: copies `count` bytes, correct when the areas overlap.
void move_bytes(const void* source, void* destination, uint16_t count);
// Writes the decimal digits of `value`, a minus sign first when it is
// negative, and a NUL: at most 7 bytes. Returns `destination`.
char* write_decimal(int16_t value, char* destination);
// Changes a to z into A to Z in place; every other byte stays.
char* upper_case(char* text);
// The first occurrence of the needle in the haystack, or nullptr. A needle
// of length 0 or 1 is searched as its first character; one longer than the
// haystack is never found.
const char* find_text(uint16_t needle_length, const char* needle, uint16_t haystack_length, const char* haystack);

}  // namespace text
