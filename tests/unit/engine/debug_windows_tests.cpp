// The key name table, the names of keys, and the step window drawn over the program and taken away.
#include "vellimar/engine/debug_windows.h"

#include <algorithm>
#include <functional>
#include <string>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "tests/unit/engine/engine_fixture.h"
#include "vellimar/screen/screen.h"

namespace {

using namespace engine_test;

// Checks both directions at once: a listed code must read "Invalid" and an unlisted one must not,
// so a name added, lost or shifted by one entry fails at its own scan code.
TEST(key_name_table, invalid_stands_exactly_at_the_codes_without_a_name) {
    const std::vector<int> invalid = {0x00, 0x02, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                                      0x0D, 0x1D, 0x2A, 0x2B, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x45, 0x46,
                                      0x4A, 0x4C, 0x4E, 0x72, 0x8E, 0x8F, 0x90, 0x96, 0x9A, 0x9C, 0x9E};
    for (int code = 0; code < engine::key_name_count; ++code) {
        const bool listed = std::find(invalid.begin(), invalid.end(), code) != invalid.end();
        EXPECT_EQ(std::string(engine::key_name(uint8_t(code))) == "Invalid", listed) << "scan code " << code;
    }
}

// Spot checks that pin names on either side of the gaps, such as F10 at 0x44 before the unnamed
// 0x45 and Home at 0x47 after 0x46.
TEST(key_name_table, names_stand_at_their_scan_codes) {
    struct name_case {
        int code;
        const char* name;
    };
    const name_case name_case_table[] = {
        {0x01, "Alt Escape"}, {0x03, "Ctrl 2"},      {0x0F, "Shift Tab"}, {0x10, "Alt Q"},    {0x19, "Alt P"},
        {0x1C, "Alt Enter"},  {0x1E, "Alt A"},       {0x29, "Alt `"},     {0x2C, "Alt Z"},    {0x35, "Alt /"},
        {0x3B, "F1"},         {0x44, "F10"},         {0x47, "Home"},      {0x48, "Up Arrow"}, {0x53, "Delete"},
        {0x54, "Shift F1"},   {0x5D, "Shift F10"},   {0x5E, "Ctrl F1"},   {0x68, "Alt F1"},   {0x71, "Alt F10"},
        {0x73, "Ctrl Left"},  {0x77, "Ctrl Home"},   {0x78, "Alt 1"},     {0x80, "Alt 9"},    {0x81, "Alt 0"},
        {0x83, "Alt ="},      {0x84, "Ctrl PgUp"},   {0x86, "F12"},       {0x8C, "Alt F12"},  {0x8D, "Ctrl Up"},
        {0x91, "Ctrl Down"},  {0x95, "Ctrl Gray /"}, {0x97, "Alt Home"},  {0x9F, "Alt End"},  {0xA5, "Alt Tab"},
        {0xA6, "Alt Enter"},
    };
    for (const name_case& c : name_case_table) EXPECT_STREQ(engine::key_name(uint8_t(c.code)), c.name) << c.code;
}

// A key word holds the scan code in its high byte and the character in its low byte. 0x2960 must
// read "`" although code 0x29 is named "Alt `", so there the character wins over the table; 0x1C0D
// gives "^M" because 0x0D + 0x40 is 'M'. With a low byte of 0x00 or 0xE0 the scan code supplies
// the name: 0x48E0 is Up Arrow.
TEST(describe_key, characters_controls_space_and_extended_keys) {
    struct key_case {
        uint16_t key_word;
        const char* text;
    };
    const key_case key_case_table[] = {
        {0x1E61, "a"},       {0x1C0D, "^M"},       {0x0E08, "^H"},         {0x3920, "Space"},
        {0x3B00, "F1"},      {0x48E0, "Up Arrow"}, {0x4BE0, "Left Arrow"}, {0x2960, "`"},
        {0xA700, "Invalid"}, {0xFFE0, "Invalid"},  {0x0000, "Invalid"},
    };
    for (const key_case& c : key_case_table) {
        // Room for two characters and the terminator, which "^M" fills. Longer texts such as "Up
        // Arrow" do not fit here, so the returned pointer, not the buffer, is what gets compared.
        char buffer[3];
        EXPECT_STREQ(engine::describe_key(c.key_word, buffer), c.text) << std::hex << c.key_word;
    }
}

class step_window : public engine_fixture {
protected:
    // The cast to char drops the attribute byte, so only characters are compared: a cell 0x70BA
    // reads as the frame character 0xBA.
    std::string row_text(int row, int column, int length) {
        std::string text;
        for (int c = column; c < column + length; ++c) text += char(live_cell(c, row));
        return text;
    }
    // Walks video memory linearly: live_cell turns i % 80 and i / 80 back into offset i * 2,
    // whatever the text width. On 40 columns the cell at (column, row) is therefore entry row * 40
    // + column, and the entries from 1000 on lie past the visible screen.
    std::vector<uint16_t> live_cells() {
        std::vector<uint16_t> cells;
        for (int i = 0; i < 80 * 25; ++i) cells.push_back(live_cell(i % 80, i / 80));
        return cells;
    }
};

TEST_F(step_window, names_the_record_and_restores_the_screen_after_a_key) {
    struct step_case {
        script::script_record record;
        const char* text;  // from column 27 of row 10, blanks up to the frame
    };
    const step_case step_case_table[] = {
        {script::make_key_record(0, 0, 0x1C0D, 5), "The key = ^M"},
        {script::make_key_record(0, 0, 0x3B00, 5), "The key = F1"},
        {script::make_key_record(0, 0, 0x3920, 5), "The key = Space"},
        {script::make_key_record(0, 0, 0x2960, 5), "The key = `"},
        {script::make_key_record(0, 0, 0x50E0, 5), "The key = Down Arrow"},
        {engine_test::matching_screen_record(), "Action = Capture Screen"},
        {script::make_palette_record(5), "Action = Capture Palette"},
        {script::make_delay_record(5), "Action = Delay"},
        {script::make_reset_record(5), "Action = Reset"},
        {script::make_end_record(5), "End of file"},
        {script::script_record{}, "End of file              "},
        {script::script_record{{'X'}}, "The key =                "},
    };
    // watch_key_reads puts a new handler in front of the current one. Without setting this vector
    // back after each case the handlers would pile up, and the older ones would write through
    // references to locals that are gone.
    const platform::far_ptr bios_keyboard = platform::get_vector(0x16);
    for (const step_case& c : step_case_table) {
        SCOPED_TRACE(c.text);
        const std::vector<uint16_t> before = live_cells();
        // The window waits for this key; the second one is not its to take.
        type_key(0x1E61);
        type_key(0x3062);
        std::string shown, first_line, prompt;
        std::vector<uint16_t> block_edges;
        // The window must be gone when show_step returns, so its cells have to be copied while it
        // waits for the key.
        watch_key_reads([&] {
            shown = row_text(10, 27, 25);
            first_line = row_text(10, 25, 28);
            prompt = row_text(11, 25, 28);
            // (20,7) and (55,21) are opposite corners of a block of 36 by 15 cells; (25,9) and
            // (52,12) are those of the 28 by 4 box inside it.
            block_edges = {live_cell(20, 7), live_cell(55, 21), live_cell(25, 9), live_cell(52, 12)};
        });
        engine::show_step(c.record);
        // 25 cells from column 27 end just before the frame at column 52, so the padding also
        // proves that nothing stands behind a short text.
        EXPECT_EQ(shown, (std::string(c.text) + std::string(25, ' ')).substr(0, 25));
        EXPECT_EQ(first_line.substr(0, 2), "\xBA ");
        EXPECT_EQ(prompt, "\xBA Hit any key to continue  \xBA");
        EXPECT_EQ(block_edges, (std::vector<uint16_t>{0x7020, 0x7020, uint16_t(screen::attr_table[0] << 8 | 0xC9),
                                                      uint16_t(screen::attr_table[0] << 8 | 0xBC)}))
            << "the blanked block and the box corners";
        // take_key reads through INT 16h too, so the watcher runs again here and overwrites shown,
        // prompt and the rest. Checks on them have to stay above this line.
        EXPECT_EQ(take_key(), 0x3062);
        EXPECT_EQ(live_cells(), before);
        platform::set_vector(0x16, bios_keyboard);
    }
}

// The debug windows share the recording popup's block: on 40 columns it is
// centred at column 2, and each window is the 80-column one moved with it.
TEST_F(step_window, on_40_columns_each_window_is_the_80_column_one_moved_to_column_2) {
    struct window_case {
        const char* what;
        std::function<void()> show;
    };
    // Functions rather than ready records, so that matching_screen_record runs after the mode set
    // in drawn and takes the column count of the mode under test.
    const window_case window_case_table[] = {
        {"a key with the longest name", [] { engine::show_step(script::make_key_record(0, 0x04, 0x9500, 5)); }},
        {"a screen record", [] { engine::show_step(engine_test::matching_screen_record()); }},
        {"the widest message box", [] { engine::debug_box(engine::debug_message::size); }},
    };
    for (const window_case& c : window_case_table) {
        SCOPED_TRACE(c.what);
        // The order matters: the mode set clears the screen, so the fill follows it, then the copy
        // in before, and only then the window.
        auto drawn = [&](uint8_t mode) {
            const platform::far_ptr bios_keyboard = platform::get_vector(0x16);
            platform::biosregs r;
            platform::initregs(r);
            r.ax = mode;  // INT 10h AH=00h: set video mode
            platform::intcall(0x10, r, r);
            const int columns = platform::peek16(platform::bios_data::columns);
            // Attributes run from 0x11 to 0x7E and letters from A to Z, so the pair repeats only
            // after 1430 cells, the least common multiple of 110 and 26. No two of the 1000 cells
            // on 40 columns are alike, and one restored in the wrong place shows up.
            for (int i = 0; i < columns * 25; ++i)
                put_live_cell(i % 80, i / 80, uint16_t((0x11 + i % 0x6E) << 8 | ('A' + i % 26)));
            std::vector<uint16_t> before = live_cells(), seen;
            type_key(0x1E61);
            watch_key_reads([&] { seen = live_cells(); });
            c.show();
            EXPECT_EQ(live_cells(), before) << "the screen comes back exactly, mode " << int(mode);
            // The watcher refers to seen, which ends with this call, so it must not stay
            // installed.
            platform::set_vector(0x16, bios_keyboard);
            return std::make_pair(before, seen);
        };
        const auto [before_80, at_80] = drawn(3);
        const auto [before_40, at_40] = drawn(1);
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 40; ++column) {
                const bool in_block = row >= 7 && row < 22 && column >= 2 && column < 38;
                // The block starts at column 20 on 80 columns and at 2 on 40, hence the shift of
                // 18: on row 7, entry 282 must equal entry 580 of the 80-column screen. Outside
                // the block the program's own cells must still show.
                const uint16_t expected =
                    in_block ? at_80[size_t(row * 80 + column + 18)] : before_40[size_t(row * 40 + column)];
                ASSERT_EQ(at_40[size_t(row * 40 + column)], expected) << "column " << column << " row " << row;
            }
    }
}

}  // namespace
