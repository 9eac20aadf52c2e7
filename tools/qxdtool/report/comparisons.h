// A script's expected captures beside the actual ones that playback kept for
// the comparisons that did not pass, and what differs between each pair.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "script/captures.h"
#include "script/records.h"
#include "tools/qxdtool/host/host_files.h"

namespace qxdtool::report {

// A whole screen as captured or as it was live: 25 rows of `columns` cells.
struct screen {
    uint16_t columns = 0, page_length = 0;
    uint8_t cursor_column = 0, cursor_row = 0;
    script::blockout_mask mask{};
    std::vector<uint16_t> cells;

    uint16_t cell(uint16_t column, uint16_t row) const { return cells[size_t(row) * columns + column]; }
};

// Screens and palettes are numbered apart, from 1, as the log numbers them.
struct expected_capture {
    script::record_kind kind;
    uint16_t number;
    uint32_t record_offset;  // in the script
    uint32_t offset, size;   // in the screen file
    screen shown;            // a screen's
    script::palette_capture palette;
    const expected_capture* palette_before;  // a screen's: the last palette capture ahead of it, if any
};

struct actual_capture {
    script::record_kind kind;
    uint16_t number;
    uint32_t offset, size;  // in the actual-screens file
    screen shown;           // the live geometry and cursor from the tail; the expected capture's mask
    script::palette_capture palette;
    const expected_capture* expected;
};

struct script_captures {
    std::string script_path, screen_path, actual_path;
    bytes script, screen_file, actual_file;
    bool have_actual = false;
    std::vector<expected_capture> expected;  // script order, up to the end record
    std::vector<actual_capture> actual;      // file order
    uint16_t screens = 0, palettes = 0;

    script_captures() = default;
    script_captures(const script_captures&) = delete;  // the captures point into it

    // The actual capture of an expected one, or null when it passed.
    const actual_capture* actual_of(const expected_capture& capture) const;
};

// "screen #2" or "palette #1", as the log names a comparison.
std::string capture_name(script::record_kind kind, uint16_t number);

// The actual-screens file beside a script, in any letter case.
std::string find_actual_file(const std::string& script_path);

// Reads the script, its screen file and, when there is one, its
// actual-screens file. False, with `error` set, when a file cannot be read,
// a capture cannot be read, or an actual capture names no screen or palette
// of the script, or one already named. The captures point into `out`, which
// must stay where it is.
bool load_script_captures(const std::string& script_path, script_captures& out, std::string& error);

// The two halves of loading, over the files already in `out`: the screen
// file's captures in script order, then the actual-screens file's.
bool read_expected_captures(script_captures& out, std::string& error);
bool read_actual_captures(script_captures& out, std::string& error);

struct cell_change {
    uint16_t column, row;
    uint16_t expected, actual;
    bool compared;  // false for a blocked-out cell, whose change fails nothing
    bool text_differs() const { return uint8_t(expected) != uint8_t(actual); }
    bool attribute_differs() const { return (expected >> 8) != (actual >> 8); }
};

struct screen_difference {
    bool size_differs = false;  // columns or page length
    bool cursor_differs = false;
    // Every cell of the rows and columns both screens have whose word differs, row by row.
    std::vector<cell_change> cells;
    unsigned text = 0, attribute = 0,
             blocked_out = 0;  // compared cells whose text or attribute differs; blocked-out cells that differ

    bool fails() const { return size_differs || cursor_differs || text > 0 || attribute > 0; }
};

screen_difference compare_screens(const screen& expected, const screen& actual);

// "size: 80 x 25, page length 4096, as expected", or both sizes when they differ.
std::string describe_size(const screen& expected, const screen& actual);
// "cursor: row 3, column 5, as expected", or both places when they differ.
std::string describe_cursor(const screen& expected, const screen& actual);

struct register_change {
    uint8_t index, expected, actual;
};
std::vector<register_change> compare_palettes(const script::palette_capture& expected,
                                              const script::palette_capture& actual);

}  // namespace qxdtool::report
