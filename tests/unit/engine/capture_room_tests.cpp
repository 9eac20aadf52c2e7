// The capture room: the scan of a script or a batch list for its widest screen, the room a start sizes and going
// resident keeps, the busiest packed screen within it, and a capture wider than the room.
#include "vellimar/engine/capture_room.h"

#include <vector>

#include "files/dos_files.h"
#include "script/captures.h"
#include "script/cell_packing.h"
#include "tests/unit/engine/engine_fixture.h"
#include "vellimar/engine/comparison.h"
#include "vellimar/engine/playback_options.h"
#include "vellimar/engine/player.h"
#include "vellimar/engine/recorder.h"
#include "vellimar/engine/settings.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/tasks.h"

namespace {

using namespace engine_test;
using script::make_end_record;
using script::make_key_record;
using script::make_palette_record;
using script::script_record;

script_record screen_of(uint8_t columns) { return script::make_screen_record(columns, 0x1000, 0, 0, 5); }

class capture_room : public engine_fixture {};

TEST_F(capture_room, a_script_counts_its_widest_screen_up_to_its_end) {
    // Enough keys to put what follows into the script's second block.
    const std::vector<script_record> keys(70, make_key_record(0, 0, 0x1E61, 1));
    auto with_keys_before = [&](std::vector<script_record> records) {
        records.insert(records.begin(), keys.begin(), keys.end());
        return records;
    };
    struct scan_case {
        const char* what;
        std::vector<script_record> records;
        uint16_t widest;
        bool palettes;
    };
    const scan_case scan_case_table[] = {
        {"80-column screens and a palette",
         {screen_of(80), make_palette_record(5), screen_of(80), make_end_record(0)},
         80,
         true},
        {"no screen", {make_key_record(0, 0, 0x1E61, 5), make_end_record(0)}, 0, false},
        {"a palette alone", {make_palette_record(5), make_end_record(0)}, 0, true},
        {"40 and 132 columns", {screen_of(40), screen_of(132), screen_of(80), make_end_record(0)}, 132, false},
        {"wider than any compared width", {screen_of(40), screen_of(200), make_end_record(0)}, 132, false},
        {"no usable width: the live one is compared", {screen_of(40), screen_of(0), make_end_record(0)}, 132, false},
        {"a wide screen behind the end record", {screen_of(80), make_end_record(0), screen_of(132)}, 80, false},
        {"a wide screen in the second block", with_keys_before({screen_of(80), screen_of(132), make_end_record(0)}),
         132, false},
        {"the end in the first block, a wide screen after it in the second",
         with_keys_before({make_end_record(0), screen_of(132)}), 0, false},
    };
    for (const scan_case& c : scan_case_table) {
        SCOPED_TRACE(c.what);
        write_script("DEMO.QXD", c.records);
        const engine::screens_found found = engine::find_screens_of_script("DEMO.QXD");
        EXPECT_EQ(found.widest, c.widest);
        EXPECT_EQ(found.palettes, c.palettes);
    }
    const engine::screens_found missing = engine::find_screens_of_script("MISSING.QXD");
    EXPECT_EQ(missing.widest, 0);
    EXPECT_FALSE(missing.palettes);
}

TEST_F(capture_room, a_batch_list_counts_every_script_it_names_that_the_player_would_open) {
    write_script("A.QXD", {screen_of(80), make_end_record(0)});
    write_script("B.QXD", {screen_of(80), make_end_record(0)});
    write_script("WIDE.QXD", {screen_of(132), make_end_record(0)});
    write_script("PAL.QXD", {make_palette_record(5), make_end_record(0)});
    write_host("SUITE.QXB", "A.QXD\r\nMISSING.QXD\r\n\r\nWIDE.QXD\r\nB.QXD\r\n");
    EXPECT_EQ(engine::find_screens_of_batch("SUITE.QXB").widest, 132);
    EXPECT_FALSE(engine::find_screens_of_batch("SUITE.QXB").palettes);
    write_host("SUITE.QXB", "A.QXD\r\nPAL.QXD\r\nB.QXD\r\n");
    EXPECT_EQ(engine::find_screens_of_batch("SUITE.QXB").widest, 80);
    EXPECT_TRUE(engine::find_screens_of_batch("SUITE.QXB").palettes);
    // A pattern names no script the player opens.
    write_host("SUITE.QXB", "A.QXD\r\n*.QXD\r\n");
    EXPECT_EQ(engine::find_screens_of_batch("SUITE.QXB").widest, 80);
    EXPECT_EQ(engine::find_screens_of_batch("MISSING.QXB").widest, 0);
}

TEST_F(capture_room, a_start_sizes_the_room_by_its_scripts_and_going_resident_keeps_only_that) {
    struct sizing_case {
        const char* what;
        std::vector<script_record> records;
        uint16_t columns;
        uint16_t mask_bytes;
        uint16_t cell_bytes;
    };
    const uint16_t palettes_waiting = engine::deferred_comparisons_max * script::palette_registers;
    const sizing_case sizing_case_table[] = {
        // 25 rows of 10 mask bytes; the cells of a busy screen pack into
        // eight blocks, a little more than they take unpacked.
        {"80-column screens", {screen_of(80), screen_of(80), make_end_record(0)}, 80, 250, 4096},
        {"80-column screens and a palette",
         {screen_of(80), make_palette_record(5), make_end_record(0)},
         80,
         250,
         uint16_t(4096 + palettes_waiting)},
        {"no screen", {make_key_record(0, 0, 0x1E61, 5), make_end_record(0)}, 0, 0, 0},
        {"a palette alone", {make_palette_record(5), make_end_record(0)}, 0, 0, palettes_waiting},
        {"132 columns", {screen_of(80), screen_of(132), make_end_record(0)}, 132, 426, 7168},
    };
    for (const sizing_case& c : sizing_case_table) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        write_script("DEMO.QXD", c.records);
        start("DEMO.QXD");
        EXPECT_EQ(engine::capture_room_columns(), c.columns);
        EXPECT_EQ(engine::capture_mask_room(), c.mask_bytes);
        EXPECT_EQ(engine::capture_cell_room(), c.cell_bytes);
        kernel::keep_resident(kernel::task_stack_pool(), kernel::task_pool_bytes, kernel::resident_part::player);
        const kernel::resident_layout layout = kernel::compute_resident_layout();
        // Plain playback keeps no code room it does not use: mask and cells go behind the data.
        EXPECT_EQ(layout.lead_bytes, c.mask_bytes);
        EXPECT_EQ(layout.tail_bytes, c.cell_bytes);
        EXPECT_EQ(layout.lead_start, layout.data_start + layout.moved_data);
        EXPECT_EQ(layout.tail_start, layout.lead_start + layout.lead_bytes);
        EXPECT_EQ(layout.paragraphs, 0x10 + layout.kept_code / 16 + layout.moved_data / 16 +
                                         (layout.lead_bytes + layout.tail_bytes + 15) / 16);
    }
}

// A recording keeps the largest room; a headless run keeps its own, and
// conventional memory reserves a recording's, so that the program under test
// finds the memory it found while it was recorded.
TEST_F(capture_room, a_recording_keeps_the_largest_text_mode_and_the_whole_mask_and_a_run_reserves_as_much) {
    const uint16_t handle = files::create_file("REC.QXD", 0);
    ASSERT_EQ(files::dos_error, 0);
    engine::size_capture_room(40, false, 0);
    engine::begin_recording(handle);
    EXPECT_EQ(engine::capture_room_columns(), engine::compared_columns_max);
    EXPECT_EQ(engine::capture_mask_room(), script::mask_size);
    EXPECT_EQ(engine::capture_cell_room(), engine::capture_cell_bytes(engine::compared_columns_max));
    files::close_file(handle);
    const kernel::resident_layout recorded = kernel::compute_resident_layout();
    EXPECT_EQ(recorded.lead_bytes, script::mask_size);
    EXPECT_EQ(recorded.tail_bytes, engine::capture_cell_bytes(engine::compared_columns_max));

    for (const bool actual : {false, true}) {
        SCOPED_TRACE(actual ? "ACTUAL" : "SETTLE");
        engine::settle_ticks = actual ? 0 : 2;
        engine::keep_actual_screens = actual;
        engine::use_playback_options();
        write_script("DEMO.QXD", {screen_of(80), make_end_record(0)});
        start("DEMO.QXD");
        EXPECT_EQ(engine::capture_room_columns(), 80);
        EXPECT_EQ(engine::capture_mask_room(), 250);
        const kernel::resident_layout played = kernel::compute_resident_layout();
        EXPECT_EQ(played.lead_bytes, engine::capture_mask_room());
        EXPECT_EQ(played.tail_bytes, engine::capture_cell_room());
        EXPECT_LT(played.lead_bytes + played.tail_bytes, recorded.lead_bytes + recorded.tail_bytes);
        EXPECT_EQ(played.conventional_paragraphs, recorded.conventional_paragraphs);
        engine::settle_ticks = 0;
        engine::keep_actual_screens = false;
        engine::playback_options = nullptr;
    }
}

// The room's bound for a kept live screen holds for the screen that packs
// worst: no two neighbouring cells alike.
TEST_F(capture_room, the_busiest_screen_of_each_width_packs_within_the_room_kept_for_it) {
    for (uint16_t columns : {uint16_t(1), uint16_t(40), uint16_t(80), uint16_t(132)}) {
        SCOPED_TRACE(columns);
        static uint8_t packed[16 * 1024];
        script::memory_sink memory{packed, sizeof packed, 0};
        static script::cell_packer packer;
        start_packing(packer, script::make_byte_sink(memory));
        for (uint16_t i = 0; i < 25 * columns; ++i) ASSERT_TRUE(pack_cell(packer, uint16_t(0x0741 + i % 7)));
        ASSERT_TRUE(finish_packing(packer));
        EXPECT_LE(memory.size, engine::packed_screen_bytes(columns));
        EXPECT_GT(memory.size, engine::packed_screen_bytes(columns) - script::block_size);
    }
}

// The list's second script was widened after the start sized the room by
// the first two: its capture is not compared, nothing is written past the
// room, and the capture behind it is still found.
TEST_F(capture_room, a_capture_wider_than_the_room_fails_with_its_size_and_overruns_nothing) {
    struct widened_case {
        const char* what;
        bool screens_at_start;  // A and B hold a 40-column screen each, else only keys
        uint16_t room_columns;
        const char* log_of_a;
    };
    const widened_case widened_case_table[] = {
        {"a room of 40 columns", true, 40, "\tComparison of screen #1 - Failed\r\n\t\tScreen size incorrect\r\n"},
        {"no room: no screen at the start", false, 0, ""},
    };
    for (const widened_case& c : widened_case_table) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        capture narrow;
        script::fill_mask(narrow.mask, true);
        narrow.cells.assign(25 * 40, 0x0720);
        std::vector<script_record> before = {make_key_record(0, 0, 0x1E61, 5)};
        if (c.screens_at_start) before.push_back(screen_of(40));
        before.push_back(make_end_record(0));
        write_script("A.QXD", before);
        if (c.screens_at_start) write_screen_file("A.SCN", {narrow});
        before[0] = make_key_record(0, 0, 0x3062, 5);
        write_script("B.QXD", before);
        write_host("SUITE.QXB", "A.QXD\r\nB.QXD\r\n");
        start("SUITE.QXB", true);
        ASSERT_EQ(engine::capture_room_columns(), c.room_columns);
        uint8_t* const behind_room = reinterpret_cast<uint8_t*>(engine::capture_cells()) + engine::capture_cell_room();
        const std::vector<uint8_t> guard(256, 0xA5);
        std::copy(guard.begin(), guard.end(), behind_room);

        // B as the live 80-column screen shows it, and a palette behind.
        write_script("B.QXD", {make_key_record(0, 0, 0x3062, 5), matching_screen_record(), make_palette_record(5),
                               make_end_record(0)});
        write_screen_file("B.SCN", {live_screen_capture(), live_palette_capture()});
        play_to_end();
        EXPECT_EQ(read_host("SUITE.LOG"), std::string("\r\nStarting playback of A.QXD.\r\n") + c.log_of_a +
                                              "\r\nStarting playback of B.QXD.\r\n"
                                              "\tComparison of screen #1 - Failed\r\n"
                                              "\t\tScreen size incorrect\r\n"
                                              "\tComparison of palette #1 - Passed\r\n"
                                              "\r\nTesting completed: SUITE.QXB.\r\n");
        EXPECT_EQ(std::vector<uint8_t>(behind_room, behind_room + guard.size()), guard);
    }
}

}  // namespace
