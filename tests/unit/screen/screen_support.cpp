// Helpers for tests of the screen layer on the simulated PC.
#include "tests/unit/screen/screen_support.h"

#include <cstdio>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/ports.h"
#include "platform/sim/machine.h"
#include "vellimar/screen/entry_field.h"
#include "vellimar/screen/screen.h"

namespace screen_test {

using screen::display_state;

// Works from the outside in: the machine is reset, the row byte is poked, the record gets fixed
// values, and read_video_state then takes the geometry from the BIOS data area. The fill comes
// last because it needs columns, cells_per_screen and page_segment.
void reset_screen(uint8_t bios_last_row, const std::filesystem::path& dos_root) {
    platform::sim::pc().reset(dos_root);
    platform::poke8(platform::bios_data::last_row, bios_last_row);
    display_state.video_segment = platform::sim::colour_video_segment;
    display_state.status_port = platform::ports::colour_status;
    display_state.column = 0;
    display_state.row = 0;
    display_state.attribute = drawing_attribute;
    display_state.adapter_class = 5;
    display_state.insert_cursor = 0x0007;
    display_state.normal_cursor = 0x0607;
    display_state.retrace_sync = 0;
    display_state.colour = 1;
    // Minus one means that no cursor is saved; the first push brings it to 0.
    display_state.cursor_save_depth = -1;
    screen::read_video_state();
    screen::insert_mode = 0;
    const std::vector<uint16_t> screen = background_screen();
    for (size_t i = 0; i < screen.size(); ++i)
        put_cell_at(int(i % display_state.columns), int(i / display_state.columns), screen[i]);
}

// Characters run from 0x21 to 0x7A, so no background cell is a blank. Each row starts three
// characters further on: (30,10) gives 0x21 + 60 = 0x5D, hence the word 0x025D.
uint16_t background_cell(int column, int row) {
    return uint16_t(background_attribute << 8 | (0x21 + (column + row * 3) % 90));
}

// Goes through page_segment, so it reads whichever page the record currently names. A cell takes
// two bytes: at 80 columns (10,5) is cell 410, at offset 820.
uint16_t cell_at(int column, int row) {
    return platform::peek16({uint16_t((row * display_state.columns + column) * 2), display_state.page_segment});
}

void put_cell_at(int column, int row, uint16_t cell) {
    platform::poke16({uint16_t((row * display_state.columns + column) * 2), display_state.page_segment}, cell);
}

std::vector<uint16_t> read_screen() {
    std::vector<uint16_t> screen(display_state.cells_per_screen);
    for (size_t i = 0; i < screen.size(); ++i)
        screen[i] = cell_at(int(i % display_state.columns), int(i / display_state.columns));
    return screen;
}

std::vector<uint16_t> background_screen() {
    std::vector<uint16_t> screen(display_state.cells_per_screen);
    for (size_t i = 0; i < screen.size(); ++i)
        screen[i] = background_cell(int(i % display_state.columns), int(i / display_state.columns));
    return screen;
}

void put_text(std::vector<uint16_t>& screen, int column, int row, const std::string& text, uint8_t attribute) {
    size_t at = size_t(row) * display_state.columns + size_t(column);
    // The cast to uint8_t keeps a character above 0x7F from sign-extending over the attribute, and
    // at() throws rather than writing past the last cell.
    for (char c : text) screen.at(at++) = uint16_t(attribute << 8 | uint8_t(c));
}

::testing::AssertionResult same_screen(const std::vector<uint16_t>& expected, const std::vector<uint16_t>& actual) {
    // The loop below indexes both screens by the length of the first, so the sizes must agree
    // before it runs.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "screen sizes " << expected.size() << " and " << actual.size();
    std::string differences;
    int count = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] == actual[i]) continue;
        // Differences past the eighth are counted but not listed, so the total stays right while
        // the message stays short.
        if (++count <= 8) {
            char line[96];
            std::snprintf(line, sizeof line, "\n  (%zu,%zu): expected %04X, found %04X", i % display_state.columns,
                          i / display_state.columns, expected[i], actual[i]);
            differences += line;
        }
    }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count
                                         << " cells differ (column,row), cell words attribute:char:" << differences;
}

}  // namespace screen_test
