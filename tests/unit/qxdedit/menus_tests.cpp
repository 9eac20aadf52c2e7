// The editor from start-up to Exit on the simulated PC: display choice, menu bars and boxes, Color, Auto and Exit.
#include "qxdedit/menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <filesystem>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "qxdedit/data_entry.h"
#include "qxdedit/display_modes.h"
#include "qxdedit/file_actions.h"
#include "qxdedit/screen_io.h"
#include "qxdedit/work_area.h"
#include "tests/unit/qxdedit/editor_fixture.h"

using namespace qxdedit;
using namespace qxdedit_test;

namespace {

// Runs the editor from start-up with a queue of keys and checks what is left: the cells on the
// screen, the menu state, the BIOS data area and the script files on the host. Where a run stops
// depends on the keys given; run_editor() returns true in the runs that confirm Exit and false in
// those that do not. Later states are reached by calling reset(), writing the files again and
// replaying the keys from the start. The last test chains opening, merging, viewing and saving in
// this way.
class editor_menus : public editor_fixture {
protected:
    // Reads the mode the BIOS itself has recorded, so the tests see a real mode switch and not
    // just the editor's own display fields. Mode 3 is 80-column colour text and mode 7 is
    // monochrome text.
    uint8_t bios_mode() { return platform::peek8(platform::bios_data::video_mode); }
};

TEST_F(editor_menus, start_up_draws_the_bars_in_colour_or_mono_and_exit_leaves_a_clean_screen) {
    EXPECT_FALSE(run_editor());
    EXPECT_EQ(bios_mode(), 3);
    EXPECT_EQ(row_text(0, 0, 31), "Data  File  Special  Help  Exit");
    EXPECT_EQ(attribute_at(0, 0), 0x21);
    EXPECT_EQ(attribute_at(0, 6), 0x1E);
    // The highlighted letter need not be the first: Exit starts at column 27, so column 28 is its
    // 'x', in 1E, and the 'E' before it has the bar's plain 17.
    EXPECT_EQ(attribute_at(0, 28), 0x1E);
    EXPECT_EQ(attribute_at(0, 27), 0x17);
    EXPECT_EQ(attribute_at(0, 79), 0x17);
    EXPECT_EQ(row_text(24, 0, 33), "   F1 - Help      Vellimar  v1.00");
    EXPECT_EQ(attribute_at(24, 3), 0x1E);
    EXPECT_EQ(attribute_at(24, 5), 0x17);
    EXPECT_EQ(cell_at(5, 5), 0x07DB);

    for (const char* word : {"m", "Mono"}) {
        SCOPED_TRACE(word);
        reset();
        EXPECT_FALSE(run_editor(word));
        EXPECT_EQ(bios_mode(), 7);
        EXPECT_EQ(display.segment, 0xB000);
        EXPECT_EQ(display.highlight, 0x70);
        EXPECT_EQ(row_text(0, 0, 4), "Data");
    }

    reset();
    keys({key_of('x'), key_of('y')});
    EXPECT_TRUE(run_editor());
    EXPECT_EQ(cell_at(0, 0), 0x0720);
    EXPECT_EQ(cell_at(24, 79), 0x0720);
    EXPECT_EQ(platform::peek16(platform::bios_data::cursor_position(0)), 0) << "the cursor is at row 0, column 0";
}

TEST_F(editor_menus, the_main_bar_moves_around_and_chooses_by_letter_or_arrow) {
    // Five items, numbered from 1, make a ring: 1, 2, 3, 4, 5 and back to 1. A single left from
    // item 1 gives 5.
    keys({right, right, right, right, right});
    run_editor();
    EXPECT_EQ(menu.main_item, 1) << "five times right is back at Data";
    EXPECT_EQ(attribute_at(0, 0), 0x21);

    reset();
    keys({left});
    run_editor();
    EXPECT_EQ(menu.main_item, 5);
    EXPECT_EQ(attribute_at(0, 27), 0x21);

    struct {
        uint16_t key;
        uint16_t level;
        const char* bar;  // what row 2 starts with from the bar's column
        int column;
    } cases[] = {
        {key_of('d'), 1, "Escape  All-Keys", 2},
        {key_of('F'), 2, "Open  List", 4},
        {key_of('s'), 3, "Color  Auto", 14},
        {enter, 1, "Escape", 2},
        {down, 1, "Escape", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar);
        reset();
        keys({c.key});
        run_editor();
        EXPECT_EQ(menu.level, c.level);
        EXPECT_EQ(row_text(2, c.column, int(strlen(c.bar))), c.bar);
    }
    reset();
    keys({key_of('f')});
    run_editor();
    EXPECT_EQ(cell_at(1, 1), 0x1FC9) << "the File window's frame";
    EXPECT_EQ(cell_at(18, 75), 0x1FBC);
    // The shade lies one row down and one column right of the frame, whose last corner is at row
    // 18, column 75. It does not reach the frame's top row, so row 1, column 76 keeps the screen's
    // fill.
    EXPECT_EQ(cell_at(19, 76), 0x08DB) << "its shade";
    EXPECT_EQ(cell_at(1, 76), 0x07DB);
    EXPECT_EQ(row_text(12, 10, 18), "Current Directory:");
}

TEST_F(editor_menus, submenu_hot_letters_open_their_boxes_with_their_prompts) {
    struct {
        std::vector<uint16_t> keys;
        int row, column;
        const char* shown;
        uint16_t item;
    } cases[] = {
        {{key_of('f'), key_of('i')}, 4, 3, "Enter Directory name:<enter>", 7},
        {{key_of('f'), key_of('a')}, 4, 3, "Enter Comments 70 characters or less: <enter>", 6},
        {{key_of('f'), key_of('m')}, 4, 24, "Enter File to Merge:<enter>", 4},
        {{key_of('d'), key_of('n')}, 4, 35, "F12 Key", 6},
        {{key_of('d'), key_of('p')}, 4, 11, "Alt-C-Del  Capture  Delay  Goto  Escape  Palette", 3},
        {{key_of('d'), key_of('s')}, 4, 41, "Single  Dual  View", 7},
        {{key_of('s'), key_of('a')}, 4, 21, "Auto Save Mode: Off", 2},
        {{key_of('s'), right, right, enter}, 4, 27, "Enter File to Print <enter>", 3},
        {{key_of('f'), left}, 2, 57, "Help", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        reset();
        for (uint16_t k : c.keys) keys({k});
        run_editor();
        EXPECT_EQ(row_text(c.row, c.column, int(strlen(c.shown))), c.shown);
        EXPECT_EQ(menu.sub_item, c.item);
    }
}

TEST_F(editor_menus, color_switches_the_display_and_keeps_the_screen) {
    keys({key_of('s'), key_of('c')});
    run_editor();
    const auto colour = screen();
    EXPECT_EQ(row_text(4, 14, 12), "Color Mode: ");

    reset();
    keys({key_of('s'), key_of('c'), enter});
    run_editor();
    EXPECT_EQ(bios_mode(), 7);
    EXPECT_EQ(display.in_color, 0);
    EXPECT_EQ(row_text(4, 14, 11), " Mono Mode:");
    auto mono = screen();
    mono[4 * 80 + 14] = colour[4 * 80 + 14];
    // Copies the prompt's 11 cells from the colour screen, so that the comparison covers all the
    // others. A cell's index is row * 80 + column, here 334 to 344. Cells include attributes, so
    // the switch must leave those unchanged as well.
    for (int i = 0; i < 11; ++i) mono[size_t(4 * 80 + 14 + i)] = colour[size_t(4 * 80 + 14 + i)];
    EXPECT_EQ(mono, colour) << "only the prompt differs";

    reset();
    keys({key_of('s'), key_of('c'), enter, enter});
    run_editor();
    EXPECT_EQ(bios_mode(), 3);
    EXPECT_EQ(screen(), colour);
}

TEST_F(editor_menus, exit_asks_and_warns_about_an_open_script_without_saving_it) {
    keys({key_of('x')});
    run_editor();
    // The question takes 21 cells from column 22, up to column 42. The name of an open script
    // would follow at column 43, so the blanks checked next show that none is reported.
    EXPECT_EQ(row_text(2, 22, 21), "Are you sure (Y/N)?  ");
    EXPECT_EQ(row_text(2, 43, 5), std::string(5, ' '));
    EXPECT_EQ(row_text(3, 22, 6), std::string(6, ' '));
    EXPECT_EQ(attribute_at(3, 74), 0x17);

    reset();
    keys({escape, key_of('n')});
    run_editor();
    EXPECT_EQ(menu.level, 0);
    EXPECT_EQ(cell_at(2, 22), 0x07DB);

    // Reset empties the work area of the open script, and leaving does not save it.
    for (bool confirm : {false, true}) {
        reset();
        write_host("OPEN.QXD", script_bytes("open", 1, typed("ab")));
        keys({key_of('f'), key_of('o')});
        type("open");
        // Reset clears the records but leaves the file open, which is why Exit still warns. Saving
        // at this point would replace the script on disk with an empty one, so the file is
        // compared on both the refused and the confirmed path.
        keys({enter, escape, key_of('d'), key_of('r'), key_of('y'), escape, key_of('x')});
        if (confirm) keys({key_of('y')});
        EXPECT_EQ(run_editor(), confirm);
        if (!confirm) {
            EXPECT_EQ(row_text(2, 43, 20), "File Open: open.qxd.");
            EXPECT_EQ(row_text(3, 22, 31), "Please Close or Y (Yes) to Exit");
        }
        EXPECT_EQ(read_host("OPEN.QXD"), script_bytes("open", 1, typed("ab"))) << "leaving never saves";
    }
}

TEST_F(editor_menus, a_beep_with_the_cursor_parked_below_the_screen_moves_nothing) {
    // "Close First", a failed save's warning and a refused key all beep
    // while the cursor is parked on row 25, where the teletype scrolls.
    write_host("DEMO.QXD", script_bytes("demo", 1, typed("ab")));
    keys({key_of('f'), key_of('o')});
    type("demo");
    keys({enter});
    run_editor();
    const std::vector<uint16_t> before = screen();
    reset();
    write_host("DEMO.QXD", script_bytes("demo", 1, typed("ab")));
    keys({key_of('f'), key_of('o')});
    type("demo");
    // The same keys as the first run, then a second Open while a script is already open, which
    // beeps. A scroll would move every row up by one, so the rows outside the box are compared
    // with the first run's screen.
    keys({enter, key_of('o'), key_of(' ')});
    run_editor();
    EXPECT_EQ(beeps(), 1u);
    EXPECT_EQ(row_text(0, 0, 31), "Data  File  Special  Help  Exit");
    EXPECT_EQ(row_text(24, 3, 9), "F1 - Help");
    const std::vector<uint16_t> after = screen();
    for (int row = 0; row < 25; ++row) {
        if (row == 4 || row == 5 || row == 6) continue;  // the Open box and its message
        EXPECT_TRUE(std::equal(after.begin() + row * 80, after.begin() + row * 80 + 80, before.begin() + row * 80))
            << "row " << row << " moved";
    }
    // The BIOS keeps the cursor's row in the high byte. Row 25 is one past the last visible row,
    // 24.
    EXPECT_EQ(platform::peek16(platform::bios_data::cursor_position(0)) >> 8, 25) << "the cursor stays parked";
}

TEST_F(editor_menus, a_whole_session_opens_views_describes_merges_and_saves) {
    std::vector<script::script_record> rs = typed("dir");
    rs.push_back(key(0x1C0D));
    rs.push_back(script::make_screen_record(80, 4096, 0, 1, 30));
    // Opens "walk", gives it the comment "Walked" and merges "tail" into it, then leaves the menu
    // with Esc.
    const std::vector<uint16_t> opened_described_merged = {
        key_of('f'), key_of('o'), key_of('w'), key_of('a'), key_of('l'), key_of('k'), enter, key_of('a'),
        key_of('W'), key_of('a'), key_of('l'), key_of('k'), key_of('e'), key_of('d'), enter, key_of('m'),
        key_of('t'), key_of('a'), key_of('i'), key_of('l'), enter,       escape};
    // Each part of the session runs from the start again, up to where it looks.
    auto session = [&](std::initializer_list<std::vector<uint16_t>> parts) {
        reset();
        write_host("WALK.QXD", script_bytes("walk", 1, rs));
        write_host("TAIL.QXD", script_bytes("tail", 1, typed("xy")));
        for (const auto& part : parts)
            for (uint16_t k : part) keys_.push_back(k);
        return run_editor();
    };
    const std::vector<uint16_t> into_data = {key_of('d'), key_of('e'), down, down};
    session({opened_described_merged, into_data});
    EXPECT_EQ(row_text(7, 4, 3), "1:d");
    EXPECT_EQ(row_text(10, 4, 6), "4:^M  ");
    EXPECT_EQ(row_text(11, 4, 6), "5:Capt");
    EXPECT_EQ(row_text(12, 4, 3), "6:x");
    EXPECT_EQ(data_window.line, 3);
    EXPECT_EQ(attribute_at(9, 4), display.highlight);
    EXPECT_EQ(row_text(19, 28, 19), "Open File: walk.qxd");
    EXPECT_EQ(row_text(18, 3, 6), "dir^M ") << "typed text around line 3";

    const std::vector<uint16_t> into_view = {escape, key_of('s'), key_of('v')};
    session({opened_described_merged, into_data, into_view});
    // View mode joins neighbouring keys into one entry and gives the capture its own, so seven
    // records become three entries.
    EXPECT_EQ(row_text(7, 4, 8), "1:dir^M ");
    EXPECT_EQ(row_text(8, 4, 7), "2:Capt ");
    EXPECT_EQ(row_text(9, 4, 5), "3:xy ");
    // The entry starts at column 4, so column 10 is the 'M' of "1:dir^M": the name of a control
    // key stands out from typed text.
    EXPECT_EQ(attribute_at(7, 10), 0x1E);

    const std::vector<uint16_t> closed_and_left = {escape, escape, key_of('f'), key_of('c'),
                                                   enter,  escape, key_of('x'), key_of('y')};
    EXPECT_TRUE(session({opened_described_merged, into_data, into_view, closed_and_left}));
    std::vector<script::script_record> saved = rs;
    for (auto r : typed("xy")) saved.push_back(r);
    auto expected = script_bytes("walk", 1, saved);
    const char described[] = "Walked";
    // The file begins with its description. Only the six letters are copied, without the
    // terminating zero, so they overwrite "walk" and the two bytes after it and leave the rest as
    // script_bytes() made it.
    std::copy(described, described + 6, expected.begin());
    EXPECT_EQ(read_host("WALK.QXD"), expected);
}

}  // namespace
