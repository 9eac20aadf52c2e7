// Code page 437, the character set of the DOS screens and files, to and from UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qxdtool {

// The character as UTF-8, with the graphic forms the display shows for the control codes.
const char* cp437_to_utf8(uint8_t byte);

// The code page 437 byte of the UTF-8 character that starts at text[at]
// (ASCII stands for itself), advancing `at` past it. False when the bytes
// there are not UTF-8 or the character is not in the code page.
bool utf8_to_cp437(const std::string& text, size_t& at, uint8_t& byte);

// DOS text (a log, a name from a list) as UTF-8, byte by byte; tabs and line
// ends stay themselves, the other control codes become their graphic forms.
std::string dos_text_to_utf8(const std::string& text);

// Text that may be the host's (a path, a message) or DOS's: kept when it is
// UTF-8 without control codes but tabs and line ends, else read as DOS text.
// Either way the result is UTF-8 that XML and HTML can carry.
std::string host_or_dos_text_to_utf8(const std::string& text);

}  // namespace qxdtool
