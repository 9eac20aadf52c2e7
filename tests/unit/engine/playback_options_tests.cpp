// The options of a headless run: the actual-screens file and the settling comparison.
#include "vellimar/engine/playback_options.h"

#include <string>
#include <vector>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "script/actual_screens.h"
#include "script/cell_packing.h"
#include "tests/unit/engine/engine_fixture.h"
#include "vellimar/engine/player.h"
#include "vellimar/kernel/hooks.h"
#include "vellimar/kernel/tasks.h"
#include "vellimar/kernel/timed_event.h"

namespace {

using namespace engine_test;
using platform::sim::pc;
using script::make_end_record;
using script::make_key_record;

// One capture read back from an actual-screens file.
struct actual_capture {
    // Decides which of the other fields hold data: a screen capture fills mask, cells and tail, a
    // palette capture fills tail and registers. The rest stay empty or zero.
    bool palette;
    script::blockout_mask mask;
    std::vector<uint16_t> cells;
    script::script_record tail;
    uint8_t registers[17];
};

class playback_options : public engine_fixture {
protected:
    // The two globals must be set before use_playback_options() is called, as it sets up
    // engine::playback_options from them. Tests call this ahead of start(), so that the start
    // already knows the options and can remove an old actual-screens file.
    void use(uint16_t settle, bool actual) {
        engine::settle_ticks = settle;
        engine::keep_actual_screens = actual;
        engine::use_playback_options();
    }
    // The options are globals and would outlive the fixture, so a later test would play with them.
    // The looping tests also call TearDown() and SetUp() by hand, to give each case a fresh
    // machine.
    void TearDown() override {
        engine::settle_ticks = 0;
        engine::keep_actual_screens = false;
        engine::playback_options = nullptr;
        engine_fixture::TearDown();
    }
    // Reads the captures in the order the test expects them: `kinds` holds
    // 'S' and 'P'.
    std::vector<actual_capture> read_actuals(const std::string& name, const std::string& kinds, uint16_t columns = 80) {
        const std::string bytes = read_host(name);
        std::vector<actual_capture> captures;
        size_t at = 0;
        for (char kind : kinds) {
            actual_capture c{};
            c.palette = kind == 'P';
            if (c.palette) {
                // A non-fatal check, since an ASSERT cannot be used in a function that returns a
                // value. The break after it is what keeps the copy inside `bytes` when the file is
                // too short.
                EXPECT_LE(at + script::palette_capture_size, bytes.size());
                if (at + script::palette_capture_size > bytes.size()) break;
                uint8_t block[script::palette_capture_size];
                for (uint16_t i = 0; i < script::palette_capture_size; ++i) block[i] = uint8_t(bytes[at + i]);
                for (uint16_t i = 0; i < 17; ++i) c.registers[i] = block[i];
                c.tail = script::actual_palette_tail(block);
                at += script::palette_capture_size;
            } else {
                // A screen capture is a mask block followed by packed cells. The tail record sits
                // inside the mask block itself, from actual_screen_tail_offset on, so it is taken
                // from the mask and adds nothing to `at`.
                EXPECT_LE(at + script::mask_size, bytes.size());
                if (at + script::mask_size > bytes.size()) break;
                for (uint16_t i = 0; i < script::mask_size; ++i) c.mask.bytes[i] = uint8_t(bytes[at + i]);
                c.tail = script::actual_screen_tail(c.mask);
                at += script::mask_size;
                // The source runs to the end of the file, not of this capture, because the packed
                // length is known only once the cells are unpacked.
                script::memory_source memory{reinterpret_cast<const uint8_t*>(bytes.data()) + at, bytes.size() - at, 0};
                script::cell_unpacker unpacker;
                start_unpacking(unpacker, script::make_byte_source(memory));
                for (int i = 0; i < 25 * columns; ++i) {
                    uint16_t cell = 0;
                    EXPECT_EQ(unpack_cell(unpacker, cell), script::unpack_status::ok);
                    c.cells.push_back(cell);
                }
                EXPECT_EQ(check_end_of_cells(unpacker), script::unpack_status::ok);
                // Packed cells take up whole blocks. Stepping by the blocks read, not by the bytes
                // used, skips the fill behind the last cell and lands on the next capture.
                at += unpacker.blocks_read * script::block_size;
            }
            captures.push_back(c);
        }
        // Catches a capture too many, for example one kept for a comparison that passed, which the
        // loop over `kinds` alone would not notice.
        EXPECT_EQ(at, bytes.size()) << "nothing follows the captures";
        return captures;
    }
};

// Row by row, the order in which cells are unpacked, so the two vectors compare directly: cell
// (10, 3) is at index 3 * 80 + 10 = 250.
std::vector<uint16_t> live_cells() {
    std::vector<uint16_t> cells;
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column) cells.push_back(live_cell(column, row));
    return cells;
}

void set_palette_register(uint8_t index, uint8_t value) {
    platform::biosregs r;
    platform::initregs(r);
    r.ax = 0x1000;  // INT 10h AX=1000h: set one palette register
    r.bl = index;
    r.bh = value;
    platform::intcall(0x10, r, r);
}

// The BIOS keeps the column in the low byte and the row in the high byte: column 7, row 9 is
// stored as 0x0907.
void move_cursor(uint8_t column, uint8_t row) {
    platform::poke16(platform::bios_data::cursor_position(0), uint16_t(column | row << 8));
}

// One activation acts on one record, so a change made just before the nth activation is what the
// nth record sees. `shown` notes the whole screen at each of those moments, to be held against the
// kept captures.
TEST_F(playback_options, each_comparison_that_did_not_pass_leaves_its_live_screen_numbered_with_its_geometry) {
    write_host("DEMO.ACT", "a stale capture");
    // Expected: the fixture's screen; a capture with a blocked-out cell for
    // screen 4, whose change there passes.
    capture expected = live_screen_capture();
    // A copy, so that the blocked-out cell is in the fourth capture only and the others still
    // compare cell (10, 3).
    capture blocked = expected;
    script::set_cell_compared(blocked.mask, 80, 10, 3, false);
    const capture expected_palette = live_palette_capture();
    write_screen_file("DEMO.SCN", {expected, expected, expected, blocked, expected, expected_palette});
    const script::script_record screen = matching_screen_record(3);
    write_script("DEMO.QXD", {make_key_record(0, 0, 0x1E61, 2), screen, screen, screen, screen, screen,
                              script::make_palette_record(3), make_end_record(0)});
    use(0, true);
    start("DEMO.QXD");
    EXPECT_FALSE(host_exists("DEMO.ACT")) << "the start removes an earlier run's file";

    std::vector<std::vector<uint16_t>> shown;
    const uint16_t cell = live_cell(5, 2);
    // Each screen's change, made after the record before it was acted on.
    activate();  // the key
    take_key();
    // Keeps the attribute in the high byte and replaces the character. The next change does the
    // reverse, and starts from the original `cell`, so it also undoes this one.
    put_live_cell(5, 2, uint16_t((cell & 0xFF00) | 'Z'));  // #1: a changed text
    shown.push_back(live_cells());
    activate();
    put_live_cell(5, 2, uint16_t((cell & 0x00FF) | 0x4E00));  // #2: a changed attribute
    shown.push_back(live_cells());
    activate();
    put_live_cell(5, 2, cell);
    // A misplaced cursor leaves the verdict at Passed and adds a line below it, yet the screen is
    // still kept: the capture depends on more than the verdict.
    move_cursor(7, 9);  // #3: the cursor moved
    shown.push_back(live_cells());
    activate();
    move_cursor(uint8_t(script::cursor_column_of(screen)), uint8_t(script::cursor_row_of(screen)));
    // The fourth capture blocks this cell out, so the comparison passes and leaves no capture. It
    // is put back before screen #5, whose capture does compare it.
    put_live_cell(10, 3, 0x1F21);  // #4: a change under the mask only
    activate();
    put_live_cell(10, 3, expected.cells[3 * 80 + 10]);
    activate();                     // #5 passes
    set_palette_register(2, 0x3F);  // palette #1 differs
    play_to_end();

    EXPECT_EQ(read_host("DEMO.LOG"),
              "\tComparison of screen #1 - Failed\r\n"
              "\tComparison of screen #2 - Failed\r\n"
              "\tComparison of screen #3 - Passed\r\n"
              "\t\tCursor location incorrect\r\n"
              "\tComparison of screen #4 - Passed\r\n"
              "\tComparison of screen #5 - Passed\r\n"
              "\tComparison of palette #1 - Failed\r\n");
    // Screens #4 and #5 passed, so the palette follows screen #3 directly. Palettes are numbered
    // apart from screens, which is why the fourth capture carries number 1.
    const std::vector<actual_capture> actuals = read_actuals("DEMO.ACT", "SSSP");
    ASSERT_EQ(actuals.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        const script::script_record& tail = actuals[i].tail;
        EXPECT_EQ(script::kind_of(tail), script::record_kind::screen);
        EXPECT_EQ(script::actual_number_of(tail), i + 1);
        EXPECT_EQ(script::columns_of(tail), 80);
        EXPECT_EQ(script::page_length_of(tail), script::page_length_of(screen));
        EXPECT_EQ(actuals[i].cells, shown[i]);
        // From this offset on, the mask block holds the tail record instead of mask bytes, so only
        // the part before it can equal the expected mask.
        for (uint16_t b = 0; b < script::actual_screen_tail_offset; ++b)
            ASSERT_EQ(actuals[i].mask.bytes[b], expected.mask.bytes[b]) << "mask byte " << b;
    }
    EXPECT_EQ(script::cursor_column_of(actuals[2].tail), 7);
    EXPECT_EQ(script::cursor_row_of(actuals[2].tail), 9);
    EXPECT_EQ(script::cursor_column_of(actuals[0].tail), script::cursor_column_of(screen));
    EXPECT_EQ(script::kind_of(actuals[3].tail), script::record_kind::palette);
    EXPECT_EQ(script::actual_number_of(actuals[3].tail), 1);
    EXPECT_EQ(actuals[3].registers[2], 0x3F);
    EXPECT_EQ(actuals[3].registers[1], expected_palette.registers[1]);
}

TEST_F(playback_options, without_actual_or_without_a_screen_file_no_actual_file_is_written) {
    for (bool actual : {false, true}) {
        SCOPED_TRACE(actual ? "ACTUAL, no screen file" : "SETTLE only");
        TearDown();
        SetUp();
        if (!actual) write_screen_file("DEMO.SCN", {live_screen_capture()});
        write_script("DEMO.QXD", {matching_screen_record(3), make_end_record(0)});
        // Exactly one option is on in each case: one settle tick without ACTUAL, then ACTUAL
        // without settling.
        use(actual ? 0 : 1, actual);
        start("DEMO.QXD");
        put_live_cell(0, 0, 0x0758);
        play_to_end();
        // With no screen file there is no verdict, only the error line, and so no failed
        // comparison whose screen could be kept.
        EXPECT_EQ(read_host("DEMO.LOG"),
                  actual ? "Error opening C:\\DEMO.scn\r\n" : "\tComparison of screen #1 - Failed\r\n");
        EXPECT_FALSE(host_exists("DEMO.ACT"));
    }
}

TEST_F(playback_options, failed_comparisons_inside_a_console_read_keep_the_screens_they_saw_until_dos_is_free) {
    struct read_case {
        const char* what;
        bool first_fails;  // the first comparison, made at once with its capture read ahead
    };
    const read_case read_case_table[] = {
        {"the first waits in memory, the second is kept for later", true},
        {"only the one kept for later fails", false},
    };
    for (const read_case& c : read_case_table) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // A plain screen packs small enough to wait in memory.
        for (int i = 0; i < 80 * 25; ++i) put_live_cell(i % 80, i / 80, i < 12 ? uint16_t(0x7041 + i) : 0x1F20);
        write_screen_file("DEMO.SCN", {live_screen_capture(), live_screen_capture()});
        write_script("DEMO.QXD",
                     {make_key_record(0, 0, 0x1E61, 5), matching_screen_record(7), make_key_record(0, 0, 0x3062, 9),
                      matching_screen_record(7), make_key_record(0, 0, 0x1C0D, 9), make_end_record(0)});
        use(0, true);
        // Started while DOS is still free, so that the script is loaded and the first capture read
        // ahead before file work becomes impossible.
        start("DEMO.QXD");
        kernel::set_up_break_and_dos_busy();
        pc().set_in_dos(1);
        ASSERT_EQ(kernel::wait_for_dos(0), 1) << "the test needs DOS to read as busy";
        activate();
        take_key();
        // Stays on the screen, so the second comparison sees it too. The second fails in both
        // cases anyway, through the change to cell (1, 0).
        if (c.first_fails) put_live_cell(0, 0, 0x0758);
        const std::vector<uint16_t> first = live_cells();
        EXPECT_NE(activate(), engine::retry_delay) << "the first comparison is made inside the read";
        activate();
        take_key();
        put_live_cell(1, 0, 0x0759);
        const std::vector<uint16_t> second = live_cells();
        EXPECT_NE(activate(), engine::retry_delay) << "the second is kept for later";
        EXPECT_FALSE(host_exists("DEMO.ACT")) << "no file work while DOS is busy";
        // If the second screen were read only when the file is written, this cell would turn up in
        // its capture and the check against `second` would fail.
        put_live_cell(2, 0, 0x075A);  // the screen goes on changing before the read ends
        activate();
        take_key();
        // The end of a console read in three steps: DOS becomes free, the timed event is reset,
        // and the player gets a DOS turn in which it can do the file work it put off.
        pc().set_in_dos(0);
        kernel::reset_timed_event();
        engine::player_activation(kernel::dos_turn_argument);
        play_to_end();
        EXPECT_EQ(read_host("DEMO.LOG"), std::string("\tComparison of screen #1 - ") +
                                             (c.first_fails ? "Failed" : "Passed") +
                                             "\r\n\tComparison of screen #2 - Failed\r\n");
        const std::vector<actual_capture> actuals = read_actuals("DEMO.ACT", c.first_fails ? "SS" : "S");
        ASSERT_EQ(actuals.size(), c.first_fails ? 2u : 1u);
        if (c.first_fails) {
            EXPECT_EQ(actuals[0].cells, first);
            EXPECT_EQ(script::actual_number_of(actuals[0].tail), 1);
        }
        EXPECT_EQ(actuals.back().cells, second);
        EXPECT_EQ(script::actual_number_of(actuals.back().tail), 2);
    }
}

// A screen that becomes right only a few ticks after its capture point.
TEST_F(playback_options, a_settling_screen_passes_within_its_ticks_and_no_key_is_fed_meanwhile) {
    struct settle_case {
        uint16_t settle;
        int wrong_ticks;  // retries that still see the wrong screen
        const char* log;
        int activations;  // until the key after the screen is fed
    };
    // Traced for {3, 2}: activations 1 and 2 see the wrong screen, 3 sees the right one and
    // passes, 4 feeds the key. For {2, 3}, the first look and both retries see it wrong, so it
    // fails on activation 3 and the key again comes on 4. With settle 0 the first look decides.
    const settle_case settle_case_table[] = {
        {0, 3, "\tComparison of screen #1 - Failed\r\n", 2},
        {3, 2, "\tComparison of screen #1 - Passed\r\n", 4},
        {2, 3, "\tComparison of screen #1 - Failed\r\n", 4},
        {5, 0, "\tComparison of screen #1 - Passed\r\n", 2},
    };
    for (const settle_case& c : settle_case_table) {
        SCOPED_TRACE(c.settle);
        TearDown();
        SetUp();
        const capture right = live_screen_capture();
        write_screen_file("DEMO.SCN", {right, right});
        write_script("DEMO.QXD", {matching_screen_record(3), make_key_record(0, 0, 0x1E61, 5),
                                  matching_screen_record(3), make_end_record(0)});
        use(c.settle, true);
        start("DEMO.QXD");
        const uint16_t cell = live_cell(0, 0);
        if (c.wrong_ticks > 0) put_live_cell(0, 0, 0x0758);
        int activations = 0;
        for (;;) {
            ++activations;
            // The screen turns right before the activation that follows the last wrong one, so
            // exactly `wrong_ticks` activations can see it wrong.
            if (activations > c.wrong_ticks) put_live_cell(0, 0, cell);
            const uint32_t next = activate();
            if (key_waiting()) break;
            ASSERT_LT(activations, 10);
            if (next == 1u) continue;  // a retry a tick later
            ASSERT_EQ(next, 5u) << "the key's own delay once the screen is settled";
        }
        EXPECT_EQ(activations, c.activations);
        // Needed for the first row, where the key is fed on activation 2 while the cell is still
        // wrong. Screen #2 would otherwise fail as well.
        put_live_cell(0, 0, cell);
        take_key();
        play_to_end();
        EXPECT_EQ(read_host("DEMO.LOG"), std::string(c.log) + "\tComparison of screen #2 - Passed\r\n")
            << "the second screen is compared with its own capture";
        EXPECT_EQ(host_exists("DEMO.ACT"), std::string(c.log).find("Failed") != std::string::npos);
    }
}

}  // namespace
