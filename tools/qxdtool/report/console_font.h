// A Linux console font (PSF 1 or 2, gzip-compressed or not) read as the 256 glyphs of code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qxdtool::report {

// The font the reports draw with unless told otherwise: the console font
// whose glyphs and Unicode table cover the whole code page.
extern const char* const default_console_font;

struct console_font {
    unsigned width, height;
    unsigned row_bytes;  // bytes per glyph row
    // Each code page byte's glyph, `height` rows of `row_bytes`, most significant bit leftmost.
    std::vector<uint8_t> glyphs[256];

    bool pixel(uint8_t character, unsigned x, unsigned y) const {
        return (glyphs[character][y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
    }
};

// Finds each code page 437 character through the font's Unicode table.
// False, with `error` set, when the file cannot be read, is no PSF font, has
// no Unicode table, or lacks a glyph for any of the 256 characters.
bool load_console_font(const std::string& path, console_font& font, std::string& error);

}  // namespace qxdtool::report
