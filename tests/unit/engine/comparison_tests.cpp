// Screen and palette comparison: the mask, attribute checking, the highlight choice, the result and check
// lines, captures that are missing, damaged or of another geometry, the debug flash, and captures written back.
#include "vellimar/engine/comparison.h"

#include <functional>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "script/captures.h"
#include "tests/unit/engine/engine_fixture.h"
#include "text/strings.h"
#include "vellimar/engine/player.h"
#include "vellimar/engine/settings.h"

namespace {

using namespace engine_test;
using script::make_end_record;
using script::make_key_record;

void set_overscan_register(uint8_t value) {
    platform::biosregs r;
    platform::initregs(r);
    r.ax = 0x1001;  // INT 10h AX=1001h: set the overscan register
    r.bh = value;
    platform::intcall(0x10, r, r);
}

class comparison : public engine_fixture {
protected:
    // Plays a script of the given records (after one key) against a screen
    // file of the given captures and returns the log.
    std::string play(
        const std::vector<script::script_record>& records, const std::vector<capture>& captures,
        const std::function<void()>& before_records = [] {}) {
        if (!captures.empty()) write_screen_file("DEMO.SCN", captures);
        std::vector<script::script_record> all = {make_key_record(0, 0, 0x1E61, 5)};
        all.insert(all.end(), records.begin(), records.end());
        all.push_back(make_end_record(0));
        write_script("DEMO.QXD", all);
        start("DEMO.QXD");
        activate();
        take_key();
        before_records();
        play_to_end();
        return read_host("DEMO.LOG");
    }
};

TEST_F(comparison, cells_compare_under_the_mask_and_by_the_attribute_setting) {
    struct cell_case {
        const char* what;
        uint16_t live_change;  // XORed into the live cell at (10, 3)
        bool blocked_out;      // that cell's mask bit cleared
        bool attribute_checking;
        const char* verdict;
    };
    const cell_case cell_case_table[] = {
        {"the same screen", 0x0000, false, true, "Passed"},
        {"another character", 0x0001, false, true, "Failed"},
        {"another colour", 0x0100, false, true, "Failed"},
        {"another colour, attributes not checked", 0x0100, false, false, "Passed"},
        {"another character, attributes not checked", 0x0001, false, false, "Failed"},
        {"another character in a blocked-out cell", 0x0001, true, true, "Passed"},
    };
    for (const cell_case& c : cell_case_table) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        engine::attribute_checking = c.attribute_checking;
        capture recorded = live_screen_capture();
        if (c.blocked_out) script::set_cell_compared(recorded.mask, 80, 10, 3, false);
        const std::string log = play({matching_screen_record()}, {recorded},
                                     [&] { put_live_cell(10, 3, live_cell(10, 3) ^ c.live_change); });
        EXPECT_EQ(log, std::string("\tComparison of screen #1 - ") + c.verdict + "\r\n");
    }
}

TEST_F(comparison, a_mask_with_no_cell_enabled_always_passes) {
    capture recorded = live_screen_capture();
    script::fill_mask(recorded.mask, false);
    // Zeroed cells do not match a screen with characters on it, so the pass can come from the mask
    // alone.
    for (uint16_t& cell : recorded.cells) cell = 0;
    EXPECT_EQ(play({matching_screen_record()}, {recorded}), "\tComparison of screen #1 - Passed\r\n");
}

TEST_F(comparison, the_size_and_cursor_checks_follow_the_verdict_as_lines_of_their_own) {
    script::script_record lower_cursor = matching_screen_record();
    // Raising this one byte of the recorded cursor location leaves the size fields intact, so the
    // cursor line is the sole addition to the first verdict.
    lower_cursor.bytes[5] = uint8_t(lower_cursor.bytes[5] + 1);
    script::script_record other_size = matching_screen_record();
    // The page length is stored low byte first: 0x00 and 0x08 make 0x0800, or 2048. The cells
    // still match, so the verdict stays "Passed" and the size line follows it.
    other_size.bytes[2] = 0x00;
    other_size.bytes[3] = 0x08;  // a page length of 2048
    EXPECT_EQ(play({lower_cursor, other_size}, {live_screen_capture(), live_screen_capture()}),
              "\tComparison of screen #1 - Passed\r\n"
              "\t\tCursor location incorrect\r\n"
              "\tComparison of screen #2 - Passed\r\n"
              "\t\tScreen size incorrect\r\n");
}

TEST_F(comparison, a_missing_screen_file_is_named_and_the_checks_still_run) {
    script::script_record other_size = matching_screen_record();
    // Byte 1 is the recorded width. With 40 against a live 80 the size line must appear even
    // though there is no verdict to follow. The palette record then names the file again.
    other_size.bytes[1] = 40;
    EXPECT_EQ(play({other_size, script::make_palette_record(5)}, {}),
              "Error opening C:\\DEMO.scn\r\n"
              "\t\tScreen size incorrect\r\n"
              "Error opening C:\\DEMO.scn\r\n");
}

TEST_F(comparison, a_capture_of_another_width_fails_and_the_next_capture_is_still_found) {
    // A 40-column capture; the live screen has 80.
    capture narrow;
    // The capture is whole and valid for 25 rows of 40 cells. It fails for its width, not for
    // damage, so the reader can still step over it.
    script::fill_mask(narrow.mask, true);
    narrow.cells.assign(25 * 40, 0x0720);
    script::script_record narrow_record = matching_screen_record();
    narrow_record.bytes[1] = 40;
    // The captures lie in the file in the order of the records. If the narrow one were skipped by
    // the wrong length, the palette and the second screen would not be found. Screens and palettes
    // are numbered apart, hence palette #1 between screens #1 and #2.
    EXPECT_EQ(play({narrow_record, script::make_palette_record(5), matching_screen_record()},
                   {narrow, live_palette_capture(), live_screen_capture()}),
              "\tComparison of screen #1 - Failed\r\n"
              "\t\tScreen size incorrect\r\n"
              "\tComparison of palette #1 - Passed\r\n"
              "\tComparison of screen #2 - Passed\r\n");
}

TEST_F(comparison, records_beyond_the_last_capture_or_a_damaged_one_fail) {
    // One capture serves three records. The first uses it up; the other two find nothing left and
    // are logged as failed, not as an error opening the file.
    EXPECT_EQ(play({matching_screen_record(), matching_screen_record(), script::make_palette_record(5)},
                   {live_screen_capture()}),
              "\tComparison of screen #1 - Passed\r\n"
              "\tComparison of screen #2 - Failed\r\n"
              "\tComparison of palette #1 - Failed\r\n");

    // The first half left its own script, captures and log behind, so the damaged file is tried on
    // a fresh fixture.
    TearDown();
    SetUp();
    write_screen_file("DEMO.SCN", {live_screen_capture()});
    // Cut into the cell data: the capture cannot be read to its end.
    write_host("DEMO.SCN", read_host("DEMO.SCN").substr(0, 1024 + 300));
    // The empty capture list keeps play from writing DEMO.SCN again over the 1324 bytes left of
    // it.
    EXPECT_EQ(play({matching_screen_record()}, {}), "\tComparison of screen #1 - Failed\r\n");
}

TEST_F(comparison, palettes_compare_up_to_the_overscan_register) {
    // Both captures are in the file before the callback sets the overscan register, and nothing
    // sets it back, so both comparisons fail.
    EXPECT_EQ(play({script::make_palette_record(5), script::make_palette_record(5)},
                   {live_palette_capture(), live_palette_capture()}, [] { set_overscan_register(0x3F); }),
              "\tComparison of palette #1 - Failed\r\n"
              "\tComparison of palette #2 - Failed\r\n");
    TearDown();
    SetUp();
    // The counterpart on a fresh fixture: without the callback the same kind of capture passes, so
    // the failures above come from the overscan value.
    EXPECT_EQ(play({script::make_palette_record(5)}, {live_palette_capture()}),
              "\tComparison of palette #1 - Passed\r\n");
}

TEST_F(comparison, the_highlight_is_the_first_background_absent_from_the_screen) {
    struct highlight_case {
        std::vector<uint8_t> backgrounds;
        uint8_t attribute, shadow;
    };
    // Backgrounds are tried from 7 downwards. With 0 to 3 on the screen 7 is free and gives 0x70;
    // with 7 and 6 taken it is 5, giving 0x52; with 7 to 1 taken it is 0, giving 0x07. When all
    // eight are in use the fallback is 0x8F, with 0xF0 for the shadow.
    const highlight_case highlight_case_table[] = {
        {{0, 1, 2, 3}, 0x70, 0x00},
        {{7, 6}, 0x52, 0x02},
        {{7, 6, 5, 4, 3, 2, 1}, 0x07, 0x07},
        {{0, 1, 2, 3, 4, 5, 6, 7}, 0x8F, 0xF0},
    };
    for (const highlight_case& c : highlight_case_table) {
        // Deals the backgrounds out in turn over all 2000 cells. The background goes into the top
        // four bits above the character 0x41, so 7 gives 0x7041.
        for (int i = 0; i < 80 * 25; ++i)
            put_live_cell(i % 80, i / 80, uint16_t(c.backgrounds[i % c.backgrounds.size()] << 12 | 0x0041));
        // The choice is made from the screen as it stands at this call and left in two engine
        // variables, so the cells must be filled first.
        engine::read_highlight_copy(80);
        EXPECT_EQ(engine::highlight_attribute, c.attribute) << "first background " << int(c.backgrounds[0]);
        EXPECT_EQ(engine::highlight_shadow_attribute, c.shadow);
    }
}

TEST_F(comparison, in_debug_mode_a_difference_flashes_until_space_and_leaves_the_screen_as_it_was) {
    write_screen_file("DEMO.SCN", {live_screen_capture()});
    text::copy_string(engine::screen_file_name, "C:DEMO.scn");
    engine::reset_captures();
    engine::debug_flash = true;
    put_live_cell(5, 5, 0x1F7A);
    const uint16_t cursor_before = platform::peek16(platform::bios_data::cursor_position(0));
    type_key(0x1E61);  // discarded, does not end the flashing
    type_key(0x3920);  // Space
    type_key(0x3062);  // stays for the program under test
    EXPECT_EQ(engine::compare_screen(matching_screen_record()).found, engine::capture_found::compared);
    EXPECT_EQ(live_cell(5, 5), 0x1F7A) << "the program's cell is back";
    EXPECT_EQ(take_key(), 0x3062) << "exactly the keys up to Space were consumed";
    EXPECT_EQ(platform::peek16(platform::bios_data::cursor_position(0)), cursor_before) << "the cursor is put back";
}

// One flash period shows each differing cell in the highlight, then as the
// program wrote it, before the keyboard is looked at; the highlight is chosen
// from the screen as it is, here with every background in use.
TEST_F(comparison, in_debug_mode_the_differing_cell_flashes_in_a_highlight_no_background_uses) {
    // Puts background 7 on the screen. Without it the highlight would be 0x70, as in the test of
    // swapped cells below. It is written before the capture, so this cell itself matches.
    put_live_cell(0, 0, 0x7041);
    write_screen_file("DEMO.SCN", {live_screen_capture()});
    text::copy_string(engine::screen_file_name, "C:DEMO.scn");
    engine::reset_captures();
    engine::debug_flash = true;
    put_live_cell(5, 5, 0x1F7A);
    std::vector<uint16_t> written;  // attribute and character of every INT 10h AH=09h
    // The old vector is needed twice: the hook passes each call on to it, so the cells are really
    // written, and it is put back after the comparison.
    const platform::far_ptr bios = platform::get_vector(0x10);
    platform::set_vector(0x10, platform::sim::pc().install_code([&](platform::biosregs& r) {
        if (r.ah == 0x09) written.push_back(uint16_t(r.bl << 8 | r.al));
        platform::sim::pc().call_far(bios, r);
    }));
    type_key(0x3920);  // Space
    EXPECT_TRUE(engine::compare_screen(matching_screen_record()).failed);
    // The hook refers to local variables of this test, so it has to be out of the vector before
    // they go out of scope.
    platform::set_vector(0x10, bios);
    EXPECT_EQ(engine::highlight_attribute, 0x8F);
    // Space is already waiting, so one period is enough: character 0x7A first in the highlight
    // 0x8F, then in its own attribute 0x1F.
    EXPECT_EQ(written, (std::vector<uint16_t>{0x8F7A, 0x1F7A}));
}

// The stored cell is the live one in the highlight attribute: a flash that
// compared again would find the highlighted cell matching and leave it so.
TEST_F(comparison, the_flash_swaps_back_exactly_the_cells_it_swapped) {
    capture stored = live_screen_capture();
    // Index 5 * 80 + 5 = 405 is the cell at column 5, row 5. The live cell 0x3F55 has the same
    // character and differs by its attribute; once highlighted it reads 0x7055, just like the
    // stored one.
    stored.cells[5 * 80 + 5] = 0x7055;
    write_screen_file("DEMO.SCN", {stored});
    text::copy_string(engine::screen_file_name, "C:DEMO.scn");
    engine::reset_captures();
    engine::debug_flash = true;
    put_live_cell(5, 5, 0x3F55);
    // An ordinary difference next to the special one. It differs from its stored cell in the
    // highlight too, so it shows that both kinds are put back.
    put_live_cell(6, 5, 0x1F7A);
    type_key(0x3920);  // Space
    const engine::comparison_result result = engine::compare_screen(matching_screen_record());
    EXPECT_EQ(result.found, engine::capture_found::compared);
    // The test depends on this value: with another highlight the flashed cell would not equal the
    // stored 0x7055 and the case would not arise.
    EXPECT_EQ(engine::highlight_attribute, 0x70);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(live_cell(5, 5), 0x3F55) << "the program's cell is back";
    EXPECT_EQ(live_cell(6, 5), 0x1F7A);
}

// The keyboard is read with the cells restored: then no cell, matching or
// not, may show the highlight, in a row compared whole or in part.
TEST_F(comparison, while_the_flash_waits_for_a_key_the_screen_is_the_programs_own) {
    const capture stored = live_screen_capture();
    capture masked = stored;
    // One blocked-out cell at column 9, row 7 makes that row compared in part. The changed cell at
    // (5, 5) stays under comparison in both rounds.
    script::set_cell_compared(masked.mask, 80, 9, 7, false);
    std::vector<uint16_t> program_screen;
    int reads = 0;
    // Runs at each keyboard read and holds all 2000 cells against the snapshot. It refers to
    // program_screen and reads by reference, so each round refills the one and zeroes the other.
    watch_key_reads([&] {
        ++reads;
        // A failed ASSERT in the callback leaves the callback alone; the test itself runs on to
        // its later checks.
        for (int i = 0; i < 25 * 80; ++i)
            ASSERT_EQ(live_cell(i % 80, i / 80), program_screen[i]) << "cell " << i % 80 << "," << i / 80;
    });
    // The fixture is not renewed between the rounds. Both captures were taken before the live cell
    // changed, so the second round still finds the difference.
    for (const capture& c : {stored, masked}) {
        write_screen_file("DEMO.SCN", {c});
        text::copy_string(engine::screen_file_name, "C:DEMO.scn");
        engine::reset_captures();
        engine::debug_flash = true;
        put_live_cell(5, 5, 0x1F7A);
        program_screen.clear();
        // The snapshot comes after the change to the live cell, since the changed cell is part of
        // what the program wrote.
        for (int i = 0; i < 25 * 80; ++i) program_screen.push_back(live_cell(i % 80, i / 80));
        reads = 0;
        type_key(0x1E61);
        type_key(0x3920);  // Space
        const engine::comparison_result result = engine::compare_screen(matching_screen_record());
        EXPECT_EQ(result.found, engine::capture_found::compared);
        EXPECT_TRUE(result.failed);
        // One read takes the discarded key and one takes Space. A count of zero would mean that
        // the cells were never checked.
        EXPECT_EQ(reads, 2);
    }
}

// A comparison that could not be made must not look clean in Run Until
// Error: the box says why, each closed by a key.
TEST_F(comparison, run_until_error_shows_the_box_of_a_comparison_that_could_not_be_made) {
    engine::debug_flash = true;
    script::script_record narrow_record = matching_screen_record();
    narrow_record.bytes[1] = 40;
    capture narrow;
    script::fill_mask(narrow.mask, true);
    narrow.cells.assign(25 * 40, 0x0720);
    write_screen_file("DEMO.SCN", {narrow});
    text::copy_string(engine::screen_file_name, "C:DEMO.scn");
    engine::reset_captures();
    const uint16_t cursor = platform::peek16(platform::bios_data::cursor_position(0));
    for (uint16_t key : std::initializer_list<uint16_t>{0x1E61, 0x1E62, 0x1E63}) type_key(key);
    for (const script::script_record& record : {narrow_record, matching_screen_record()})
        engine::check_screen_record(record, engine::compare_screen(record), cursor, 1);
    EXPECT_EQ(take_key(), 0x1E63) << "one box for the width, one for the missing capture";
}

TEST_F(comparison, debug_playback_writes_no_log_and_leaves_an_old_one_alone) {
    // The old text must come back unchanged, where a normal playback would have put its own lines
    // in the log.
    write_host("DEMO.LOG", "an earlier run\r\n");
    engine::debug_flash = true;
    // Run Until Error: a passing screen shows nothing and asks for no key.
    EXPECT_EQ(play({matching_screen_record(), script::make_palette_record(5)},
                   {live_screen_capture(), live_palette_capture()}),
              "an earlier run\r\n");
    EXPECT_FALSE(key_waiting());
}

TEST_F(comparison, single_step_shows_the_missing_file_size_and_cursor_boxes_each_closed_by_a_key) {
    engine::debug_flash = true;
    engine::debug_kind = engine::debug_mode::single_step;
    script::script_record wrong = matching_screen_record();
    wrong.bytes[1] = 40;
    wrong.bytes[4] = uint8_t(wrong.bytes[4] + 1);
    text::copy_string(engine::screen_file_name, "C:NONE.scn");
    engine::reset_captures();
    const std::vector<uint16_t> before = [] {
        std::vector<uint16_t> cells;
        for (int i = 0; i < 80 * 25; ++i) cells.push_back(live_cell(i % 80, i / 80));
        return cells;
    }();
    for (uint16_t key : std::initializer_list<uint16_t>{0x1E61, 0x1E62, 0x1E63, 0x1E64}) type_key(key);
    const engine::comparison_result result = engine::compare_screen(wrong);
    EXPECT_EQ(result.found, engine::capture_found::no_screen_file);
    engine::check_screen_record(wrong, result, platform::peek16(platform::bios_data::cursor_position(0)), 1);
    EXPECT_EQ(take_key(), 0x1E64) << "three boxes, three keys";
    for (int i = 0; i < 80 * 25; ++i) ASSERT_EQ(live_cell(i % 80, i / 80), before[size_t(i)]) << "cell " << i;
}

TEST_F(comparison, a_screen_and_a_palette_captured_compare_back_equal) {
    text::copy_string(engine::screen_file_name, "C:REC.scn");
    script::blockout_mask full;
    script::fill_mask(full, true);
    const std::vector<uint16_t> taken = live_screen_capture().cells;
    ASSERT_EQ(engine::take_screen_capture(), 80);
    // The program goes on drawing before DOS can be used: the file holds
    // the screen as it was taken.
    const uint16_t cell = live_cell(3, 4);
    put_live_cell(3, 4, 0x4E2A);
    ASSERT_EQ(engine::write_taken_screen_capture(full, 80), 0);
    put_live_cell(3, 4, cell);
    engine::take_palette_capture();
    ASSERT_EQ(engine::write_taken_palette_capture(), 0);
    ASSERT_EQ(engine::take_screen_capture(), 80);
    ASSERT_EQ(engine::write_taken_screen_capture(full, 80), 0);

    const std::string file = read_host("REC.SCN");
    script::memory_source memory{reinterpret_cast<const uint8_t*>(file.data()), file.size(), 0};
    static script::cell_unpacker unpacker;
    script::blockout_mask mask;
    std::vector<uint16_t> cells(80 * 25);
    const script::screen_capture_result capture =
        script::read_screen_capture(unpacker, script::make_byte_source(memory), 80, mask, cells.data());
    ASSERT_EQ(capture.status, script::capture_status::ok);
    EXPECT_EQ(cells, taken);

    engine::reset_captures();
    for (const auto& record : {matching_screen_record(), script::make_palette_record(5), matching_screen_record()}) {
        const engine::comparison_result result = script::kind_of(record) == script::record_kind::screen
                                                     ? engine::compare_screen(record)
                                                     : engine::compare_palette(record);
        EXPECT_EQ(result.found, engine::capture_found::compared);
        EXPECT_FALSE(result.failed);
    }
}

TEST_F(comparison, a_screen_file_that_cannot_be_created_fails_the_capture) {
    text::copy_string(engine::screen_file_name, "C:\\NODIR\\REC.scn");
    script::blockout_mask full;
    script::fill_mask(full, true);
    ASSERT_EQ(engine::take_screen_capture(), 80);
    EXPECT_EQ(engine::write_taken_screen_capture(full, 80), 1);
    engine::take_palette_capture();
    EXPECT_EQ(engine::write_taken_palette_capture(), 1);
}

}  // namespace
