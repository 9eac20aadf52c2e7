// A script with four screens and a palette, its screen file, and actual-screens
// files built as playback writes them: the script library's packer and tails.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "script/captures.h"
#include "tools/qxdtool/host/host_files.h"

namespace qxdtool::testing {

struct test_screen {
    uint16_t columns = 80, page_length = 4096;
    uint8_t cursor_column = 0, cursor_row = 0;
    script::blockout_mask mask;
    std::vector<uint16_t> cells;

    test_screen();  // 80 columns of letters in attribute 07, every cell compared, the cursor at 0,0
    void put(uint16_t column, uint16_t row, uint8_t character, uint8_t attribute) {
        cells[size_t(row) * columns + column] = uint16_t(attribute << 8 | character);
    }
    uint16_t at(uint16_t column, uint16_t row) const { return cells[size_t(row) * columns + column]; }
};

// The expected captures of the fixture and the live screens of its failures:
//   screen #1: the text at column 10, row 3 changed ('Z' for the expected letter);
//   screen #2: the attribute at column 20, row 5 changed (07 to 4E);
//   screen #3: the cursor moved from 2,1 to 7,9, and a blocked-out cell
//              (rows 10-11, columns 30-39 are blocked out) changed at 33,10;
//   screen #4: passes, so it has no actual capture;
//   palette #1, after the screens: register 3 changed (03 to 3B).
struct suite {
    std::filesystem::path dir, script_path, screen_path, actual_path;
    test_screen expected[4];
    test_screen live[3];
    script::palette_capture expected_palette, live_palette;
    bytes script, screen_file;

    explicit suite(const std::string& name);  // writes NAME.QXD and NAME.SCN in a fresh folder
    ~suite();

    static bytes screen_capture(const test_screen& shown, const script::blockout_mask& mask);
    // An actual capture as playback appends it: the live cells, the expected mask with the tail.
    bytes actual_screen(uint16_t number, const test_screen& shown) const;
    bytes actual_palette(uint16_t number, const script::palette_capture& palette) const;
    // NAME.ACT with the live captures of screens 1-3 and palette 1, in script order.
    bytes every_actual() const;
    void write_actual(const bytes& data) const;
    bytes read(const std::filesystem::path& path) const;
};

}  // namespace qxdtool::testing
