// PSF console fonts through zlib, which reads compressed and plain files alike.
#include "tools/qxdtool/report/console_font.h"

#include <zlib.h>

#include <map>

#include "tools/qxdtool/host/cp437.h"

namespace qxdtool::report {

// Loads a PSF console font and picks out the 256 glyph bitmaps of code page 437. load_console_font
// reads the whole file into memory, read_layout checks the header and works out where glyphs and
// table lie, and read_unicode_table turns the table into a map from code point to glyph number.
// Each code page byte is then looked up by its Unicode character and its bitmap copied. The steps
// depend on their order, since the later ones index the data with offsets that read_layout has
// checked.
const char* const default_console_font = QXDTOOL_CONSOLE_FONT;

namespace {

// 4 MiB, counted after decompression, so a small compressed file cannot fill the memory.
constexpr size_t font_size_limit = 4 << 20;

bool read_gzip_file(const std::string& path, std::vector<uint8_t>& data, std::string& error) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": cannot read the console font";
        return false;
    }
    uint8_t buffer[16384];
    int got;
    // The size is tested after each block, so the data can pass the limit by at most one buffer
    // before reading stops.
    while ((got = gzread(file, buffer, sizeof buffer)) > 0 && data.size() <= font_size_limit)
        data.insert(data.end(), buffer, buffer + got);
    // Zero means the end was reached; a negative count is a read error, a positive one means that
    // the size limit ended the loop.
    bool ok = got == 0;
    gzclose(file);
    if (!ok || data.size() > font_size_limit) error = path + ": cannot read the console font";
    return ok && data.size() <= font_size_limit;
}

// The caller must make sure that four bytes exist from `at` on. Bytes 72 B5 4A 86 give 864AB572h.
uint32_t little_endian(const std::vector<uint8_t>& data, size_t at) {
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
           uint32_t(data[at + 3]) << 24;
}

// Decodes only the first character and expects well-formed text. E2 96 88 gives 2000h + 580h + 8 =
// 2588h.
uint32_t decode_utf8(const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    if (s[0] < 0x80) return s[0];
    if (s[0] < 0xE0) return (s[0] & 0x1F) << 6 | (s[1] & 0x3F);
    if (s[0] < 0xF0) return (s[0] & 0x0F) << 12 | (s[1] & 0x3F) << 6 | (s[2] & 0x3F);
    return (s[0] & 0x07) << 18 | (s[1] & 0x3F) << 12 | (s[2] & 0x3F) << 6 | (s[3] & 0x3F);
}

// Reads one UTF-8 character of a version 2 Unicode table; false on a malformed one.
bool next_utf8(const std::vector<uint8_t>& data, size_t& at, uint32_t& code) {
    uint8_t lead = data[at];
    size_t length = lead < 0x80                   ? 1
                    : lead >= 0xC0 && lead < 0xE0 ? 2
                    : lead >= 0xE0 && lead < 0xF0 ? 3
                    : lead >= 0xF0 && lead < 0xF8 ? 4
                                                  : 0;
    // A stray continuation byte (80h to BFh) or a lead from F8h up has length 0; a character cut
    // off by the end of the data fails too, with `at` unmoved.
    if (length == 0 || at + length > data.size()) return false;
    char text[5] = {};
    for (size_t i = 0; i < length; ++i) text[i] = char(data[at + i]);
    code = decode_utf8(text);
    at += length;
    return true;
}

struct font_layout {
    unsigned width, height, glyph_count, glyph_bytes;
    size_t glyphs_at, table_at;
    bool version_2, has_table;
};

bool read_layout(const std::vector<uint8_t>& data, font_layout& layout) {
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
        // Version 1 glyphs are always 8 pixels wide, so a glyph has as many bytes as rows and
        // data[3] serves as both.
        layout = {8, data[3], (data[2] & 1) ? 512u : 256u, data[3], 4, 0, false, (data[2] & 6) != 0};
    } else if (data.size() >= 32 && little_endian(data, 0) == 0x864AB572) {
        layout = {little_endian(data, 28),
                  little_endian(data, 24),
                  little_endian(data, 16),
                  little_endian(data, 20),
                  little_endian(data, 8),
                  0,
                  true,
                  (little_endian(data, 12) & 1) != 0};
        // Rows are padded to whole bytes: a 9 by 16 glyph needs 2 * 16 = 32 bytes.
        if (layout.width == 0 || layout.width > 32 || layout.height == 0 || layout.height > 64 ||
            layout.glyph_bytes != layout.height * ((layout.width + 7) / 8) || layout.glyph_count > 65536)
            return false;
    } else {
        return false;
    }
    if (layout.height == 0) return false;
    // The table follows the last glyph: 256 glyphs of 16 bytes from offset 4 end at 4100. As this
    // must lie within the data, glyphs can later be copied without another bounds check.
    layout.table_at = layout.glyphs_at + size_t(layout.glyph_count) * layout.glyph_bytes;
    return layout.table_at <= data.size();
}

// The first glyph that the table gives each code point, single characters
// only: a sequence (a base with combining marks) is never what a cell shows.
bool read_unicode_table(const std::vector<uint8_t>& data, const font_layout& layout,
                        std::map<uint32_t, unsigned>& glyph_of) {
    size_t at = layout.table_at;
    for (unsigned glyph = 0; glyph < layout.glyph_count; ++glyph) {
        bool in_sequence = false;
        for (;;) {
            if (layout.version_2) {
                if (at >= data.size()) return false;
                // FFh and FEh never occur in UTF-8, so they can end a glyph's list or start a
                // sequence; they must be tested before next_utf8, which would reject them.
                if (data[at] == 0xFF) {
                    ++at;
                    break;
                }
                if (data[at] == 0xFE) {
                    ++at;
                    in_sequence = true;
                    continue;
                }
                uint32_t code;
                if (!next_utf8(data, at, code)) return false;
                // emplace leaves an existing entry alone, which is what lets the first glyph win.
                if (!in_sequence) glyph_of.emplace(code, glyph);
            } else {
                if (at + 2 > data.size()) return false;
                uint32_t code = data[at] | data[at + 1] << 8;
                at += 2;
                if (code == 0xFFFF) break;
                if (code == 0xFFFE) {
                    in_sequence = true;
                    continue;
                }
                if (!in_sequence) glyph_of.emplace(code, glyph);
            }
        }
    }
    return true;
}

}  // namespace

bool load_console_font(const std::string& path, console_font& font, std::string& error) {
    std::vector<uint8_t> data;
    if (!read_gzip_file(path, data, error)) return false;
    font_layout layout;
    if (!read_layout(data, layout)) {
        error = path + ": not a PSF console font";
        return false;
    }
    std::map<uint32_t, unsigned> glyph_of;
    if (!layout.has_table || !read_unicode_table(data, layout, glyph_of)) {
        error = path + ": the console font has no readable Unicode table";
        return false;
    }
    // From here on `font` is being filled, so after a missing glyph it is left incomplete and must
    // not be used.
    font.width = layout.width;
    font.height = layout.height;
    font.row_bytes = (layout.width + 7) / 8;
    for (unsigned character = 0; character < 256; ++character) {
        auto found = glyph_of.find(decode_utf8(cp437_to_utf8(uint8_t(character))));
        if (found == glyph_of.end()) {
            error = path + ": the console font has no glyph for code page 437 character " + std::to_string(character);
            return false;
        }
        auto start = data.begin() + long(layout.glyphs_at + size_t(found->second) * layout.glyph_bytes);
        font.glyphs[character].assign(start, start + layout.glyph_bytes);
    }
    return true;
}

}  // namespace qxdtool::report
