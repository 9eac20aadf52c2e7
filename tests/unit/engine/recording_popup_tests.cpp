// The recording popup drawn over the program and taken away, its keys and items, the capture menu, Time Delay and Reset
// Timer, and a recording played back.
#include "vellimar/engine/recording_popup.h"

#include <string>
#include <vector>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "tests/unit/engine/recorder_fixture.h"
#include "vellimar/engine/comparison.h"
#include "vellimar/engine/live_screen.h"
#include "vellimar/engine/player.h"
#include "vellimar/screen/screen.h"

namespace {

using namespace engine_test;
using platform::sim::pc;
using script::delay_of;

// Opens the recording popup over a live text screen with prepared keys, then checks what it draws,
// what it puts back, and which records and captures it leaves. popup() supplies the keys, and
// watch_key_reads lets a test look at the screen or pass time at the moment the popup reads one.
// whole_screen lists the 2,000 cells row by row, so cell (column, row) is at row * 80 + column,
// the same index that put() uses. Captures are checked against a screen file written from the live
// screen or palette before the popup opened. The last test plays a finished recording back.
std::vector<uint16_t> whole_screen() {
    std::vector<uint16_t> cells;
    for (int i = 0; i < 80 * 25; ++i) cells.push_back(live_cell(i % 80, i / 80));
    return cells;
}

void place_bios_cursor(int column, int row) {
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x02;  // INT 10h AH=02h: set cursor position, page 0
    r.dh = uint8_t(row);
    r.dl = uint8_t(column);
    platform::intcall(0x10, r, r);
}

class recording_popup : public recorder_fixture {
protected:
    // The screen as the popup's first key read finds it.
    std::vector<uint16_t> popup_as_drawn(const std::vector<uint16_t>& keys) {
        std::vector<uint16_t> seen;
        watch_key_reads([&] {
            // The first key read finds the popup just drawn. Later reads must not replace that
            // picture, as the keys may have changed the screen by then.
            if (seen.empty()) seen = whole_screen();
        });
        popup(keys);
        return seen;
    }
    // Some popup items end the recording themselves. Asking recording_ended first keeps it from
    // being ended a second time, and the records then include the end record.
    std::vector<script::script_record> finish() {
        if (!engine::recording_ended()) engine::exit_recording();
        return records();
    }
};

// What the popup is expected to put on the 80 x 25 screen `cells`.
void put(std::vector<uint16_t>& cells, int column, int row, const std::string& text, uint8_t attribute) {
    // A cell is the attribute in the high byte and the character in the low one: 0xC9 in attribute
    // 0x17 gives 0x17C9. The cast to uint8_t keeps characters above 0x7F from being sign-extended
    // over the attribute. Nothing is clipped here, so the text must fit on the 80 x 25 screen.
    for (size_t i = 0; i < text.size(); ++i)
        cells[size_t(row * 80 + column) + i] = uint16_t(attribute << 8 | uint8_t(text[i]));
}

TEST_F(recording_popup, is_drawn_cell_exact_over_the_program_and_leaves_no_trace_after_esc) {
    // Puts the cursor where it can be recognised, so that a popup that leaves it elsewhere is
    // noticed.
    place_bios_cursor(7, 3);
    const std::vector<uint16_t> before = whole_screen();
    const uint16_t cursor_before = engine::read_cursor_position();
    const std::vector<uint16_t> drawn = popup_as_drawn({key_esc});

    std::vector<uint16_t> expected = before;
    // The popup first clears a field of 36 columns and 15 rows, columns 20 to 55 of rows 7 to 21,
    // which is larger than the menu box inside it.
    for (int row = 7; row < 22; ++row) put(expected, 20, row, std::string(36, ' '), 0x70);
    const uint8_t frame = 0x17, letter_attribute = 0x1E, shadow = 0x18;
    put(expected, 25, 9, "\xC9" + std::string(20, '\xCD') + "\xBB", frame);
    const char* const items[] = {" Capture Screen     ", " Capture Palette    ", " Exit Recording     ",
                                 " Suspend Recording  ", " Resume Recording   ", " Time Delay         ",
                                 " Warm Boot          ", " Reset Timer        "};
    // Where each item's choosing letter stands in its text. It is not the first letter when
    // another item already uses that one: Capture Palette has its P at 9, since C belongs to
    // Capture Screen, and Resume Recording has its u at 4, since R belongs to Reset Timer.
    const int letter_at[] = {1, 9, 1, 1, 4, 1, 1, 1};
    for (int i = 0; i < 8; ++i) {
        put(expected, 25, 10 + i, "\xBA" + std::string(items[i]) + "\xBA", frame);
        // The frame is in column 25, so an item's text begins in column 26, and the lit letter
        // lies letter_at columns further on.
        put(expected, 26 + letter_at[i], 10 + i, std::string(1, items[i][letter_at[i]]), letter_attribute);
        put(expected, 47, 10 + i, "\xDB", shadow);
    }
    put(expected, 25, 18, "\xC8" + std::string(20, '\xCD') + "\xBC", frame);
    put(expected, 47, 18, "\xDB", shadow);
    // The shadow lies one column right of the box and one row below it. The box covers columns 25
    // to 46, so the bottom shadow covers 26 to 47.
    put(expected, 26, 19, std::string(22, '\xDB'), shadow);
    // The bar on the first item.
    for (int column = 26; column < 46; ++column) expected[size_t(10 * 80 + column)] ^= 0x3E00;

    // If the popup read no key, drawn is empty. Stopping here keeps the loop from indexing into
    // it.
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(drawn[i], expected[i]) << "column " << i % 80 << " row " << i / 80;
    EXPECT_EQ(whole_screen(), before);
    EXPECT_EQ(engine::read_cursor_position(), cursor_before);
    EXPECT_EQ(engine::cursor_position, cursor_before) << "read when the popup opened";
    // Opening the popup and leaving it with Esc adds no record of its own.
    EXPECT_EQ(kinds(finish()), "Z");
}

// A text mode set as the program under test sets it, its screen filled with
// cells that differ in character and attribute, and the geometry read again
// as the hot key reads it. The screen's cells as video memory holds them.
std::vector<uint16_t> set_text_mode(uint8_t mode) {
    platform::biosregs r;
    platform::initregs(r);
    r.ax = mode;  // INT 10h AH=00h: set video mode
    platform::intcall(0x10, r, r);
    screen::read_video_state();
    const int columns = screen::display_state.columns;
    for (int i = 0; i < columns * 25; ++i)
        put_live_cell(i % 80, i / 80, uint16_t((0x11 + i % 0x6E) << 8 | ('A' + i % 26)));
    std::vector<uint16_t> cells = whole_screen();
    cells.resize(size_t(columns * 25));
    return cells;
}

// On 40 columns the block of 36 x 15 cannot stand at column 20: it is
// centred at column 2, and each window in it is the 80-column one moved with
// it; nothing outside the block changes, and the screen comes back exactly.
TEST_F(recording_popup, on_40_columns_each_window_is_the_80_column_one_moved_to_column_2) {
    struct window_case {
        const char* what;
        std::vector<uint16_t> keys;
        size_t shown_at_read;  // the key read that finds the window drawn
    };
    const window_case window_case_table[] = {
        {"the popup", {key_esc}, 0},
        {"the popup, the bar on Time Delay", {key_up, key_up, key_up, key_esc}, 3},
        {"the capture menu", {letter('c'), key_esc}, 1},
        {"the Time Delay box", {letter('t'), letter('4'), letter('2'), key_esc}, 3},
    };
    constexpr int block_row = 7, block_width = 36, block_height = 15;
    int n = 0;
    for (const window_case& c : window_case_table) {
        SCOPED_TRACE(c.what);
        auto drawn = [&](uint8_t mode) {
            begin_afresh("W" + std::to_string(n++) + ".QXD");
            const std::vector<uint16_t> before = set_text_mode(mode);
            std::vector<uint16_t> seen;
            size_t reads = 0;
            watch_key_reads([&] {
                if (reads++ == c.shown_at_read) seen = whole_screen();
            });
            popup(c.keys);
            std::vector<uint16_t> after = whole_screen();
            after.resize(before.size());
            EXPECT_EQ(after, before) << "the screen comes back exactly, mode " << int(mode);
            return std::make_pair(before, seen);
        };
        const auto [before_80, at_80] = drawn(3);
        const auto [before_40, at_40] = drawn(1);
        ASSERT_EQ(at_40.size(), 80u * 25);
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 40; ++column) {
                const bool in_block =
                    row >= block_row && row < block_row + block_height && column >= 2 && column < 2 + block_width;
                const uint16_t expected =
                    in_block ? at_80[size_t(row * 80 + column + 18)] : before_40[size_t(row * 40 + column)];
                ASSERT_EQ(at_40[size_t(row * 40 + column)], expected) << "column " << column << " row " << row;
            }
    }
}

TEST_F(recording_popup, keys_choose_items_by_letter_enter_and_the_wrapping_bar) {
    struct key_case {
        const char* what;
        std::vector<uint16_t> keys;
        std::string kinds;  // records after one key, with the end record
        bool error_tune;
    };
    const key_case key_case_table[] = {
        {"C then F", {letter('c'), letter('f')}, "KSZ", false},
        {"upper case", {letter('C'), letter('F')}, "KSZ", false},
        {"Enter on the first item", {key_enter, key_enter}, "KSZ", false},
        {"Down, Enter: Capture Palette", {key_down, key_enter}, "KPZ", false},
        {"grey Down twice: Exit", {key_grey_down, key_down, key_enter}, "KZ", false},
        {"Up wraps to Reset Timer", {key_up, key_enter}, "KZ", false},
        {"P", {letter('p')}, "KPZ", false},
        {"W: reset record and end", {letter('w')}, "KRZ", false},
        {"E", {letter('e')}, "KZ", false},
        {"Esc", {key_esc}, "KZ", false},
        {"F1 does nothing", {key_f1, key_esc}, "KZ", false},
        {"another key sounds the error tune", {letter('x'), key_esc}, "KZ", true},
        {"Esc in the capture menu", {letter('c'), key_esc}, "KZ", false},
        {"capture menu: Up wraps to Enable Areas, Enter on the mask editor",
         {letter('c'), key_up, key_enter, key_enter},
         "KSZ",
         false},
        {"capture menu: unknown key", {letter('c'), letter('q'), letter('d'), key_esc}, "KZ", true},
    };
    int n = 0;
    for (const key_case& c : key_case_table) {
        SCOPED_TRACE(c.what);
        const std::string name = "P" + std::to_string(n++);
        begin_afresh(name + ".QXD");
        key_after(9, 0x1E61);
        popup(c.keys);
        EXPECT_FALSE(key_waiting()) << "every key is the popup's";
        if (!engine::recording_ended()) engine::exit_recording();
        EXPECT_EQ(kinds(records(name + ".QXD")), c.kinds);
        EXPECT_EQ(error_tune_heard(), c.error_tune);
        const bool captured = c.kinds.find_first_of("SP") != std::string::npos;
        EXPECT_EQ(host_exists(name + ".SCN"), captured);
    }
}

TEST_F(recording_popup, a_screen_capture_keeps_geometry_cursor_and_delay_and_the_cells_as_shown) {
    key_after(9, 0x1E61);
    place_bios_cursor(3, 6);
    wait_ticks(40);
    // Taken before the popup covers the screen. The file comparison below thus shows that the
    // capture holds the program's cells and not the popup's.
    const capture shown = live_screen_capture();
    popup({letter('c'), letter('f')});
    const auto written = finish();
    ASSERT_EQ(kinds(written), "KSZ");
    // Holds the 80 columns, the cursor at column 3 and row 6 as placed above, and in the last two
    // bytes the 40 ticks since the key, low byte first.
    const uint8_t expected[8] = {'S', 80, 0x00, 0x10, 3, 6, 40, 0};
    EXPECT_TRUE(std::equal(expected, expected + 8, written[1].bytes));
    write_screen_file("EXPECTED.scn", {shown});
    EXPECT_EQ(read_host("REC.SCN"), read_host("EXPECTED.scn"));
}

TEST_F(recording_popup, a_palette_capture_takes_the_delay_before_it_and_the_live_registers) {
    key_after(12, 0x1E61);
    wait_ticks(50);
    const capture palette = live_palette_capture();
    popup({letter('p')});
    const auto written = finish();
    ASSERT_EQ(kinds(written), "KPZ");
    // The 50 ticks waited before the popup are left out. The record repeats 12, the delay of the
    // key before it.
    EXPECT_EQ(delay_of(written[1]), 12u) << "not measured afresh";
    write_screen_file("EXPECTED.scn", {palette});
    EXPECT_EQ(read_host("REC.SCN"), read_host("EXPECTED.scn"));
}

TEST_F(recording_popup, time_delay_reset_timer_and_resume_set_what_the_next_key_counts_from) {
    struct timing_case {
        const char* what;
        std::vector<uint16_t> keys;
        std::string kinds;
        uint32_t delay_record;   // of the D record, when there is one
        uint32_t palette_delay;  // a palette captured after the item
    };
    const timing_case timing_case_table[] = {
        {"Time Delay of 182", {letter('t'), letter('1'), letter('8'), letter('2'), key_enter}, "KDPKZ", 182, 182},
        {"Time Delay left empty", {letter('t'), key_enter}, "KDPKZ", 0, 0},
        {"Time Delay, non-digits refused and typed over",
         {letter('t'), letter('1'), letter('x'), key_enter, 0x0E08, letter('7'), key_enter},
         "KDPKZ",
         17,
         17},
        {"Time Delay beyond 32 bits refused, then its last digit taken back",
         {letter('t'), letter('4'), letter('2'), letter('9'), letter('4'), letter('9'), letter('6'), letter('7'),
          letter('2'), letter('9'), letter('6'), key_enter, 0x0E08, key_enter},
         "KDPKZ",
         429496729,
         0x9999},  // the palette record keeps 16 bits of it
        {"Time Delay beyond 32 bits refused, then Esc",
         {letter('t'), letter('4'), letter('2'), letter('9'), letter('4'), letter('9'), letter('6'), letter('7'),
          letter('2'), letter('9'), letter('6'), key_enter, key_esc},
         "KPKZ",
         0,
         10},
        {"Reset Timer", {letter('r')}, "KPKZ", 0, 200},
    };
    int n = 0;
    for (const timing_case& c : timing_case_table) {
        SCOPED_TRACE(c.what);
        const std::string name = "T" + std::to_string(n++);
        begin_afresh(name + ".QXD");
        key_after(10, 0x1E61);
        wait_ticks(200);
        popup(c.keys);
        popup({letter('p')});
        key_after(9, 0x3062);
        engine::exit_recording();
        const auto written = records(name + ".QXD");
        ASSERT_EQ(kinds(written), c.kinds);
        if (c.kinds[1] == 'D') {
            EXPECT_EQ(delay_of(written[1]), c.delay_record);
        }
        EXPECT_EQ(delay_of(written[c.kinds.size() - 3]), c.palette_delay) << "the palette record";
        EXPECT_EQ(delay_of(written[c.kinds.size() - 2]), 9u) << "counted from the popup's closing";
    }
}

TEST_F(recording_popup, time_spent_in_the_popup_is_not_counted) {
    key_after(10, 0x1E61);
    wait_ticks(30);
    // A read costs 500 ticks here, so the three keys below keep the popup open for at least 1,500.
    watch_key_reads([] { wait_ticks(500); });
    popup({letter('x'), key_f1, key_esc});
    // An empty watcher takes its place, so later key reads cost no time.
    watch_key_reads([] {});
    key_after(6, 0x3062);
    const auto written = finish();
    ASSERT_EQ(kinds(written), "KKZ");
    // Neither the time in the popup nor the 30 ticks before it are included. The count starts when
    // the popup closes.
    EXPECT_EQ(delay_of(written[1]), 6u);
}

TEST_F(recording_popup, suspend_stops_recording_until_resume) {
    key_after(10, 0x1E61);
    popup({letter('s')});
    key_after(10, 0x3062);
    // The popup still opens while recording is suspended, as there would be no other way to choose
    // Resume here. The letter is U, the one lit in that item.
    popup({letter('U')});
    key_after(8, 0x2E63);
    const auto written = finish();
    ASSERT_EQ(kinds(written), "KKZ");
    EXPECT_EQ(script::key_word_of(written[1]), 0x2E63);
    // Counted from the resume: the 10 ticks before the unrecorded key do not appear.
    EXPECT_EQ(delay_of(written[1]), 8u);
}

TEST_F(recording_popup, over_a_graphics_screen_there_is_a_buzz_and_no_popup) {
    pc().write8(platform::bios_data::video_mode, 0x13);
    const std::vector<uint16_t> before = whole_screen();
    popup({letter('e')});
    EXPECT_EQ(tones_heard().size(), 1u);
    EXPECT_NEAR(double(tones_heard()[0]), 100.0, 1.0);
    EXPECT_EQ(whole_screen(), before);
    EXPECT_TRUE(key_waiting()) << "no key read";
    EXPECT_FALSE(engine::recording_ended());
}

// A recording made with the popup is played back by the player against the
// same screen, then against one changed in and outside a blocked-out area.
TEST_F(recording_popup, a_recording_plays_back_passed_and_fails_where_the_screen_changed) {
    struct change_case {
        const char* what;
        int column, row;  // the cell changed before playing, or -1
        const char* log;
    };
    const char passed_twice[] =
        "\tComparison of screen #1 - Passed\r\n\tComparison of screen #2 - Passed\r\n"
        "\tComparison of palette #1 - Passed\r\n";
    const change_case change_case_table[] = {
        {"unchanged", -1, -1, passed_twice},
        {"a cell blocked out in the second capture", 2, 0,
         "\tComparison of screen #1 - Failed\r\n\tComparison of screen #2 - Passed\r\n"
         "\tComparison of palette #1 - Passed\r\n"},
        {"a cell both captures compare", 40, 12,
         "\tComparison of screen #1 - Failed\r\n\tComparison of screen #2 - Failed\r\n"
         "\tComparison of palette #1 - Passed\r\n"},
    };
    key_after(9, 0x1E61);
    popup({letter('c'), letter('f')});
    key_after(7, 0x3062);
    // Disable Areas: columns 0 to 4 of row 0 are blocked out.
    pc().write8(platform::bios_data::shift_flags, 0x02);
    popup({letter('c'), letter('d'), key_right, key_right, key_right, key_right, key_right, key_enter});
    pc().write8(platform::bios_data::shift_flags, 0x00);
    popup({letter('p')});
    engine::exit_recording();
    const std::string script = read_host("REC.QXD"), screens = read_host("REC.SCN");
    const std::vector<uint16_t> recorded = whole_screen();
    for (const change_case& c : change_case_table) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 80 * 25; ++i) put_live_cell(i % 80, i / 80, recorded[size_t(i)]);
        if (c.column >= 0) put_live_cell(c.column, c.row, 0x4F21);
        engine::menu_mode = engine::operation_mode::playback;
        start("REC.QXD");
        const std::vector<uint16_t> keys = play_to_end();
        EXPECT_EQ(keys, (std::vector<uint16_t>{0x1E61, 0x3062}));
        EXPECT_EQ(read_host("REC.LOG"), c.log);
    }
}

}  // namespace
