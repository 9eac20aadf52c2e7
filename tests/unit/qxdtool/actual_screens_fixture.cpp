// The fixture's files, written with the script library as the recorder and playback write them.
#include "tests/unit/qxdtool/actual_screens_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <iterator>

#include "script/actual_screens.h"
#include "script/script_file.h"

namespace qxdtool::testing {

// The code builds a small script, the screen file that belongs to it, and altered live screens
// that stand for a playback with differences. A test_screen starts with every cell compared and a
// pattern of letters that shifts by one per row. The suite's constructor derives the live screens
// from the expected ones and writes the script and screen file, while the actual file appears only
// when a test calls write_actual. The capture builders return bytes, so a test can both write them
// and compare against them.
test_screen::test_screen() : cells(size_t(columns) * script::screen_rows) {
    script::fill_mask(mask, true);
    for (uint16_t row = 0; row < script::screen_rows; ++row)
        for (uint16_t column = 0; column < columns; ++column)
            put(column, row, uint8_t('a' + (row + column) % 26), 0x07);
}

suite::suite(const std::string& name) {
    // Each test runs in a process of its own, several at once.
    dir = std::filesystem::path(::testing::TempDir()) / ("qxdtool-" + name + "-" + std::to_string(::getpid()));
    // A process number can come round again, so files left by an earlier run are removed first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    script_path = dir / (name + ".QXD");
    screen_path = dir / (name + ".SCN");
    actual_path = dir / (name + ".ACT");

    for (auto& s : expected) s = test_screen();
    // This blocks out 20 cells of screen #3, two rows of ten.
    for (uint16_t row = 10; row <= 11; ++row)
        for (uint16_t column = 30; column <= 39; ++column)
            script::set_cell_compared(expected[2].mask, 80, column, row, false);
    expected[2].cursor_column = 2, expected[2].cursor_row = 1;
    expected[3].put(0, 0, '#', 0x1F);
    // The copies are taken after the expected screens are finished, so only the edits below
    // differ. Screen #4 gets no live copy: it is the one that passes.
    for (int i = 0; i < 3; ++i) live[i] = expected[i];
    // Each live screen differs in its own way: #1 in a character, #2 only in an attribute, and #3
    // in its cursor. The character changed in #3 at column 33, row 10 is blocked out, so it must
    // not count as a difference.
    live[0].put(10, 3, 'Z', 0x07);
    live[1].put(20, 5, uint8_t(expected[1].at(20, 5)), 0x4E);
    live[2].cursor_column = 7, live[2].cursor_row = 9;
    live[2].put(33, 10, '!', 0x07);
    // The first 16 registers hold their own number and the rest hold 0.
    for (uint8_t i = 0; i < script::palette_registers; ++i) expected_palette.registers[i] = i < 16 ? i : 0;
    live_palette = expected_palette;
    live_palette.registers[3] = 0x3B;

    script::script_writer writer;
    script::script_header header;
    script::init_header(header, "report fixture");
    script::create_script(writer, make_vector_sink(script), header);
    script::write_record(writer, script::make_key_record(0, 0, 0x1C0D, 5));
    // Each screen record and its capture are added in the same pass, which keeps the two files in
    // the same order.
    for (const auto& s : expected) {
        script::write_record(
            writer, script::make_screen_record(uint8_t(s.columns), s.page_length, s.cursor_column, s.cursor_row, 7));
        const bytes capture = screen_capture(s, s.mask);
        screen_file.insert(screen_file.end(), capture.begin(), capture.end());
    }
    script::write_record(writer, script::make_palette_record(9));
    script::write_palette_capture(make_vector_sink(screen_file), expected_palette);
    script::write_record(writer, script::make_end_record(0));
    // The writer has to be flushed before the vector is saved, or records still held in it could
    // be missing from the file.
    script::flush_script(writer);
    EXPECT_EQ(0, write_file(script_path.string(), script));
    EXPECT_EQ(0, write_file(screen_path.string(), screen_file));
}

suite::~suite() { std::filesystem::remove_all(dir); }

// The mask is a parameter of its own, because an actual capture is packed with an altered copy and
// not with the screen's own mask.
bytes suite::screen_capture(const test_screen& shown, const script::blockout_mask& mask) {
    bytes out;
    script::cell_packer packer;
    EXPECT_TRUE(script::write_screen_capture(packer, make_vector_sink(out), mask, shown.cells.data(), shown.columns));
    return out;
}

bytes suite::actual_screen(uint16_t number, const test_screen& shown) const {
    // A number the script has no screen for keeps the shown screen's mask.
    const bool in_script = number >= 1 && number <= std::size(expected);
    script::blockout_mask mask = in_script ? expected[number - 1].mask : shown.mask;
    // The tail overwrites part of the local copy, so the expected screen's mask stays intact for
    // later comparisons.
    script::set_actual_screen_tail(
        mask, script::make_actual_screen_tail(uint8_t(shown.columns), shown.page_length, shown.cursor_column,
                                              shown.cursor_row, number));
    return screen_capture(shown, mask);
}

bytes suite::actual_palette(uint16_t number, const script::palette_capture& palette) const {
    bytes out;
    EXPECT_TRUE(script::write_actual_palette_capture(make_vector_sink(out), palette, number));
    return out;
}

// Screens come first and the palette last, in script order. Screen #4 is left out, as only
// captures that differ are stored.
bytes suite::every_actual() const {
    bytes out;
    for (uint16_t n = 1; n <= 3; ++n) {
        const bytes capture = actual_screen(n, live[n - 1]);
        out.insert(out.end(), capture.begin(), capture.end());
    }
    const bytes palette = actual_palette(1, live_palette);
    out.insert(out.end(), palette.begin(), palette.end());
    return out;
}

// A failed assertion returns from this function only; the calling test carries on.
void suite::write_actual(const bytes& data) const { ASSERT_EQ(0, write_file(actual_path.string(), data)); }

// A failed read is reported with its path and does not stop the test, so a comparison after it may
// fail too.
bytes suite::read(const std::filesystem::path& path) const {
    bytes data;
    EXPECT_EQ(0, read_file(path.string(), data)) << path;
    return data;
}

}  // namespace qxdtool::testing
