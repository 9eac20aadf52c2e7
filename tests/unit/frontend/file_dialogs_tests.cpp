// The file dialogs on the simulated PC: the pick list from the folder, the
// pick box's keys and scrolling, the name box's extension rule and checks,
// the overwrite question, the new directory, BEGIN's settings for each
// operation and the new script's header, with the boxes drawn cell for cell.
#include <string>
#include <vector>

#include "files/dos_files.h"
#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "tests/unit/frontend/frontend_fixture.h"
#include "tests/unit/screen/screen_support.h"
#include "vellimar/engine/settings.h"
#include "vellimar/frontend/file_dialogs.h"
#include "vellimar/frontend/keys.h"
#include "vellimar/frontend/menus.h"
#include "vellimar/frontend/pick_box.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/screen/screen.h"

namespace {

namespace fs = std::filesystem;
using namespace frontend;
using namespace frontend_test;
using namespace screen_test;

constexpr uint16_t ch(char c) { return character_key(c); }
// 0x17 with its two halves exchanged: blue on light grey instead of light grey on blue, the
// colours in which the picked entry stands out from the rest of the box.
constexpr uint8_t reversed = 0x71;

// Copies the first `pick_count` entries with their padding blanks, so one comparison checks the
// count, the order and the padding together.
std::vector<std::string> pick_names() {
    std::vector<std::string> names;
    for (uint16_t i = 0; i < pick_count; ++i) names.emplace_back(pick_list[i]);
    return names;
}

// The pick box's entry on `row` as shown, and whether it is highlighted.
std::string entry_on(int row) { return row_text(row, 11, 12); }
// Samples the first cell of the entry only, which is enough to tell the picked row from the 0x17
// of the others.
bool entry_lit(int row) { return attribute_at(11, row) == reversed; }

// BEGIN and CANCEL, frames 16 wide with their shadows, from row `top`.
void put_buttons(expected_screen& e, int begin_column, int cancel_column, int top) {
    // Each button covers columns left to left + 15. Its shadow lies one column right and one row
    // down, so the cell beside the top edge and the one under the left corner stay as they were.
    for (int left : {begin_column, cancel_column}) {
        e.put(left, top, "╔══════════════╗", 0x17);
        e.put(left, top + 1, left == begin_column ? "║    BEGIN     ║" : "║    CANCEL    ║", 0x17);
        e.put(left, top + 2, "╚══════════════╝", 0x17);
        e.put(left + 16, top + 1, "█", 0x00);
        e.put(left + 16, top + 2, "█", 0x00);
        e.put(left + 1, top + 3, "████████████████", 0x00);
    }
}

class pick_list_test : public ::frontend_test::frontend_test {};

TEST_F(pick_list_test, each_kind_lists_its_files_padded_and_in_byte_order) {
    // Three .QXD names, one .QXB and two with other extensions, written out of order so that the
    // list's order cannot come from the order of creation.
    for (const char* name : {"B.QXD", "AB.QXD", "A1.QXD", "LIST.QXB", "NOTES.TXT", "X.QXZ"}) write_file(name, "");
    // A directory with a matching extension must not turn up among the scripts.
    fs::create_directory(root_ / "DIR.QXD");
    build_pick_list(pick_scripts);
    EXPECT_EQ(pick_names(), (std::vector<std::string>{"A1.QXD      ", "AB.QXD      ", "B.QXD       "}));
    build_pick_list(pick_batch_lists);
    EXPECT_EQ(pick_names(), (std::vector<std::string>{"LIST.QXB    "}));
    build_pick_list(pick_scripts_and_lists);
    // One more than the three scripts and one batch list found above: this kind also takes in a
    // name of another extension from the folder.
    EXPECT_EQ(pick_names().size(), 5u);
    // The slot after the fifth entry holds twelve blanks, the width of a real entry.
    EXPECT_EQ(std::string(pick_list[5]), "            ");
}

TEST_F(pick_list_test, names_compare_as_signed_bytes_and_the_list_stops_at_its_capacity) {
    write_file("A.QXD", "");
    write_file("\x82.QXD", "");
    build_pick_list(pick_scripts);
    // 82h is negative as a signed byte: it sorts before "A".
    EXPECT_EQ(pick_names(), (std::vector<std::string>{"\x82.QXD       ", "A.QXD       "}));
    restart();
    // S1000 to S1129: counting from 1000 keeps the names equally long, so their byte order is also
    // their numeric order.
    for (int i = 0; i < 130; ++i) write_file("S" + std::to_string(1000 + i) + ".QXD", "");
    build_pick_list(pick_scripts);
    EXPECT_EQ(pick_count, 100u);
    // The names are distinct and sorted, so S1099 in the last of 100 slots means that the list
    // holds S1000 to S1099 and that the other thirty were left out.
    EXPECT_EQ(std::string(pick_list[99]), "S1099.QXD   ");
}

class pick_dialog_test : public ::frontend_test::frontend_test {
protected:
    // Writes T10.QXD to T21.QXD, two more than the ten rows of the pick box, so the last two can
    // be reached only by scrolling. Two-digit numbers keep byte order and numeric order the same.
    void twelve_scripts() {
        for (int i = 0; i < 12; ++i) write_file("T" + std::to_string(10 + i) + ".QXD", "");
    }
};

TEST_F(pick_dialog_test, it_is_drawn_with_the_directory_and_the_first_entry_picked) {
    twelve_scripts();
    keys({ch('p'), ch('d')});
    // True means the loop was still asking for a key when the script ran out. The key service
    // throws at that point, so the screen stays as it was while waiting and can be compared.
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    // The dialog's box and the pick box, name box and buttons inside it.
    expected_screen e;
    // Seventeen empty lines put the top edge on row 4, the bottom edge on row 22 and the shadow on
    // row 23; 72 columns from 5 put the right shadow in column 77. What follows is drawn over this
    // box.
    e.box(5, 4, 72, std::vector<std::string>(17, ""));
    e.put_marked(9, 5, "Current Directory:");
    e.put_marked(28, 5, "C:");
    e.put(9, 7, "╔══════════════╗", 0x17);
    // Ten rows, 8 to 17, with an inside of columns 10 to 23. The twelve-character entries start at
    // column 11, which leaves a blank on both sides.
    for (int r = 8; r <= 17; ++r) {
        e.put(9, r, "║              ║", 0x17);
        e.put(25, r, "█", 0x00);
    }
    e.put(9, 18, "╚══════════════╝", 0x17);
    e.put(25, 18, "█", 0x00);
    e.put(10, 19, "████████████████", 0x00);
    e.put(38, 7, "┌───── File Name ────┐", 0x1E);
    e.put(38, 8, "│                    │", 0x1E);
    e.put(38, 9, "└────────────────────┘", 0x1E);
    put_buttons(e, 32, 50, 11);
    e.put_marked(29, 17, "First enter the file name. Then select");
    e.put_marked(29, 18, "either begin or cancel. You can exit at");
    e.put_marked(29, 19, "any point by pressing Esc.");
    e.put_marked(6, 21, "   `1F1`0 - Help   `1F2`0 - Change Directory   `1F3`0 - Swap Boxes   `1Esc`0 - Exit   ");
    for (int i = 0; i < 10; ++i) e.put(11, 8 + i, "T" + std::to_string(10 + i) + ".QXD     ", i == 0 ? reversed : 0x17);
    e.put(40, 8, "T10.QXD     ", 0x1E);
    // Around the dialog: the menu screen with the Playback menu under it.
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            if (r < 4 || r > 23 || c < 5 || c > 77) e.at(c, r) = cell_at(c, r);
    EXPECT_TRUE(screen_is(e));
    // The name is set, without its padding, as soon as the entry is highlighted; no Enter has been
    // pressed yet.
    EXPECT_STREQ(engine::file_name, "T10.QXD");
}

TEST_F(pick_dialog_test, down_from_the_tenth_entry_scrolls_and_down_on_the_last_beeps) {
    twelve_scripts();
    // Nine moves go from T10 on row 8 to T19 on row 17 without scrolling. The tenth, sent below as
    // the other Down code, shifts the list by one: T11 comes to row 8 and T20 to row 17.
    std::vector<scripted_key> down(9, key_down);
    keys({ch('p'), ch('d')});
    keys(down);
    keys({key_down_e0});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_EQ(entry_on(17), "T20.QXD     ");
    EXPECT_TRUE(entry_lit(17));
    EXPECT_EQ(entry_on(8), "T11.QXD     ");
    EXPECT_STREQ(engine::file_name, "T20.QXD");
    restart();
    twelve_scripts();
    keys({ch('p'), ch('d')});
    // Eleven moves reach T21 on row 17 with T12 at the top. One more Down can only beep, and two
    // Ups then move the highlight to T19 on row 15 while the list stands still.
    keys(std::vector<scripted_key>(11, key_down));
    keys({key_down, key_up, key_up});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_EQ(beeps(), 1);  // Down on T21, the last
    EXPECT_EQ(entry_on(15), "T19.QXD     ");
    EXPECT_TRUE(entry_lit(15));
}

TEST_F(pick_dialog_test, up_from_the_top_row_scrolls_back) {
    twelve_scripts();
    keys({ch('p'), ch('d')});
    keys(std::vector<scripted_key>(11, key_down));
    // From T21 on row 17, nine Ups climb to T12 on row 8. The tenth has no row left above it, so
    // the list shifts back and T11 takes the top row.
    keys(std::vector<scripted_key>(10, key_up_e0));
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_EQ(entry_on(8), "T11.QXD     ");
    EXPECT_TRUE(entry_lit(8));
    EXPECT_EQ(entry_on(17), "T20.QXD     ");
}

TEST_F(pick_dialog_test, swapping_boxes_empties_the_name_and_going_back_takes_the_entry_again) {
    twelve_scripts();
    // Down picks T11 on row 9, then F3 moves to the name box. The pick is dropped in all three
    // places: the engine's name, the highlight and the text of the name field.
    keys({ch('p'), ch('d'), key_down, key_f3});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_STREQ(engine::file_name, "");
    EXPECT_FALSE(entry_lit(9));
    EXPECT_EQ(row_text(8, 40, 12), std::string(12, ' '));
    restart();
    twelve_scripts();
    // The second F3 returns to the pick box, which remembers T11 and does not start again at T10.
    keys({ch('p'), ch('d'), key_down, key_f3, key_f3});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_STREQ(engine::file_name, "T11.QXD");
    EXPECT_TRUE(entry_lit(9));
}

TEST_F(pick_dialog_test, an_empty_directory_opens_in_the_name_box_and_the_pick_box_cannot_be_reached) {
    // No file is written first, so the list is empty. F3 would otherwise swap to the pick box;
    // here it has to leave the cursor where it is.
    keys({ch('p'), ch('d'), key_f3, key_tab});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    // The cursor waits in the name field (Tab moved it inside), not on a pick entry.
    const uint16_t cursor = platform::peek16(platform::bios_data::cursor_position(0));
    // The BIOS keeps the cursor's row in the high byte and its column in the low byte. Row 8,
    // columns 40 to 47 are the eight cells of the name field.
    EXPECT_EQ(cursor >> 8, 8);
    EXPECT_GE(cursor & 0xFF, 40);
    EXPECT_LE(cursor & 0xFF, 47);
    EXPECT_FALSE(entry_lit(8));
}

// One way through the menus to BEGIN, with the engine settings that must stand once the operation
// has started.
struct begin_case {
    const char* name;
    std::vector<scripted_key> keys;
    engine::operation_mode mode;
    const char* file_name;
    uint8_t batch_mode;
    bool debug_flash;
    engine::debug_mode debug_kind;
};

TEST_F(pick_dialog_test, begin_starts_the_operation_with_the_engines_settings) {
    // In the first case Down picks T11, one Enter accepts it and lights BEGIN, and the next
    // presses it. The typed name of the second case keeps its small letters and gains ".qxb". The
    // last case enters the batch dialog and leaves it before choosing Single Step, so `batch_mode`
    // must be 0 again; its two Rights on the buttons leave BEGIN lit.
    const begin_case cases[] = {
        {"Data File Playback of a picked script",
         {ch('p'), ch('d'), key_down, key_enter, key_enter},
         engine::operation_mode::playback,
         "T11.QXD",
         0,
         false,
         engine::debug_mode::run_until_error},
        {"Batch File Playback of a typed name",
         {ch('p'), ch('b'), key_tab, ch('s'), ch('u'), ch('i'), ch('t'), ch('e'), key_enter, key_enter},
         engine::operation_mode::playback,
         "suite.qxb",
         1,
         false,
         engine::debug_mode::run_until_error},
        {"Run Until Error",
         {ch('d'), ch('r'), key_enter, key_enter},
         engine::operation_mode::debug,
         "T10.QXD",
         0,
         true,
         engine::debug_mode::run_until_error},
        {"Single Step after Batch File Playback was chosen",
         {ch('p'), ch('b'), key_esc, key_esc, ch('d'), ch('s'), key_enter, key_right, key_right, key_enter},
         engine::operation_mode::debug,
         "T10.QXD",
         0,
         true,
         engine::debug_mode::single_step},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        twelve_scripts();
        write_file("SUITE.QXB", "T10.QXD\r\n");
        keys(c.keys);
        // The loop returns once the operation is started.
        EXPECT_FALSE(run_until_keys_run_out(menu_bar_loop));
        // Together with the loop's return this shows that the operation started on the last
        // scripted key and not on an earlier one.
        EXPECT_EQ(keys_left(), 0u);
        EXPECT_EQ(engine::menu_mode, c.mode);
        EXPECT_STREQ(engine::file_name, c.file_name);
        EXPECT_EQ(engine::batch_mode, c.batch_mode);
        EXPECT_EQ(engine::debug_flash, c.debug_flash);
        // The fixture sets this to false, so true can only come from starting the operation.
        EXPECT_TRUE(engine::need_block);
        EXPECT_EQ(engine::debug_kind, c.debug_kind);
        // Handed over on a clean screen.
        EXPECT_EQ(cell_at(40, 12), 0x0720);
    }
}

TEST_F(pick_dialog_test, cancel_closes_the_menu_too_and_esc_only_the_dialog) {
    twelve_scripts();
    // The first Enter accepts the picked entry and lights BEGIN, Tab moves on to CANCEL and the
    // second Enter presses it.
    keys({ch('p'), ch('d'), key_enter, key_tab, key_enter});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    // Column 16 of row 1 is the top left corner of the Playback menu: a blank when the menu is
    // closed, C9h (╔) when it is open.
    EXPECT_EQ(uint8_t(cell_at(16, 1)), 0x20);  // no Playback box
    EXPECT_EQ(cell_at(40, 12), 0x7020);
    restart();
    twelve_scripts();
    keys({ch('p'), ch('d'), key_esc});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_EQ(uint8_t(cell_at(16, 1)), 0xC9);  // the Playback box again
    // The item that opened the dialog is still the highlighted one, so the user is back at the
    // point before choosing it.
    EXPECT_TRUE(is_highlighted(17, 2, 22, 0x17));
    EXPECT_EQ(cell_at(60, 15), 0x7020);  // the dialog erased
}

TEST_F(pick_dialog_test, a_missing_name_shows_the_missing_file_box_with_a_beep) {
    // With no files in the folder the dialog opens in the name box, so the letters go straight
    // into the name.
    keys({ch('p'), ch('d'), ch('n'), ch('o'), key_enter});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    expected_screen e;
    e.box(18, 10, 45, {"    This file doesn't exist. Hit any       ", "    key to continue.                       "});
    for (int r = 10; r < 15; ++r)
        for (int c = 18; c < 64; ++c)
            if (!(r == 10 && c == 63)) {
                // The box covers columns 18 to 62 and rows 10 to 13, with its shadow in column 63
                // and row 14. The cell beside the top edge is left out because the shadow starts
                // one row lower.
                EXPECT_EQ(cell_at(c, r), e.at(c, r)) << c << "," << r;
            }
    // The saved area around it is cleared to desktop spaces.
    EXPECT_EQ(cell_at(13, 8), 0x7020);
    EXPECT_EQ(cell_at(67, 15), 0x7020);
    EXPECT_EQ(beeps(), 1);
    // The extension is added before the file is looked for, and the name stays set after the
    // failure.
    EXPECT_STREQ(engine::file_name, "no.qxd");
}

TEST_F(pick_dialog_test, a_name_with_a_dot_is_refused_and_a_batch_name_gets_qxb) {
    write_file("TEST.QXB", "");
    keys({ch('p'), ch('d'), ch('t'), ch('.'), ch('x'), key_enter});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_EQ(row_text(11, 19, 43), "    This file doesn't exist. Hit any       ");
    // Unlike the missing "no.qxd" above, a name with a dot never reaches `file_name`, although the
    // same box is shown.
    EXPECT_STREQ(engine::file_name, "");
    restart();
    write_file("TEST.QXB", "");
    // TEST.QXB is listed here, so the dialog opens in the pick box and F3 is needed to get to the
    // name box.
    keys({ch('p'), ch('b'), key_f3, ch('T'), ch('E'), ch('S'), ch('T'), key_enter});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    // The typed letters keep their case and the extension is added in small ones; the file
    // TEST.QXB is found all the same, as the missing beep shows.
    EXPECT_STREQ(engine::file_name, "TEST.qxb");
    EXPECT_EQ(beeps(), 0);
    EXPECT_TRUE(is_highlighted(35, 12, 9, 0x17));  // BEGIN lit: the button phase
}

TEST_F(pick_dialog_test, a_typed_name_loses_the_blanks_around_it) {
    // Tab, Right and End move the cursor off the field's start, so the name
    // is typed behind blanks.
    constexpr uint16_t key_end = 0x4F00;
    // Three single moves, and one run of Right, Right, Left that ends one cell into the field
    // after passing further.
    const std::vector<scripted_key> moves[] = {{key_tab}, {key_right}, {key_end}, {key_right, key_right, key_left}};
    for (const auto& before_name : moves) {
        // Shows the key's code for the single moves and 0 for the run of three.
        SCOPED_TRACE(before_name.size() == 1 ? before_name[0].key : 0);
        restart();
        write_file("DEMO.QXD", "");
        keys({ch('p'), ch('d'), key_f3});
        keys(before_name);
        keys({ch('d'), ch('e'), ch('m'), ch('o'), key_enter});
        ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
        // The blanks must go before the extension is added and the file looked for, or "demo"
        // would not match DEMO.QXD.
        EXPECT_STREQ(engine::file_name, "demo.qxd");
        EXPECT_EQ(beeps(), 0);
        EXPECT_TRUE(is_highlighted(35, 12, 9, 0x17));  // BEGIN lit: the button phase
    }
}

TEST_F(pick_dialog_test, more_files_than_the_box_lists_are_said_to_be_there) {
    // The line under the pick box, in the pick dialog and in the batch list
    // editor, which has no name box to type into.
    struct more_case {
        // Number of scripts in the folder; the list holds 100, so 100 and 101 lie on the two sides
        // of the limit.
        int scripts;
        std::vector<scripted_key> keys;
        std::string line;
    };
    // With 101 files the line appears, with exactly 100 it stays blank. The last case goes through
    // the editor's name box and BEGIN to reach its pick box. Texts are padded to 38 characters, so
    // the comparison also proves that nothing else stands after the shorter message.
    const more_case cases[] = {
        {101, {ch('p'), ch('d')}, "More files than listed: type the name."},
        {100, {ch('p'), ch('d')}, std::string(38, ' ')},
        {101, {ch('e'), ch('b'), key_f3, ch('s'), key_enter, key_enter}, "More files than listed.               "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scripts);
        restart();
        for (int i = 0; i < c.scripts; ++i) write_file("S" + std::to_string(1000 + i) + ".QXD", "");
        keys(c.keys);
        ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
        // Row 20 is the first row below the pick box, whose shadow ends on row 19.
        EXPECT_EQ(row_text(20, 9, 38), c.line);
        EXPECT_EQ(attribute_at(9, 20), 0x17);
    }
}

TEST_F(pick_dialog_test, f2_changes_directory_and_lists_its_files) {
    fs::create_directory(root_ / "SUB");
    write_file("SUB/IN.QXD", "");
    write_file("TOP.QXD", "");
    // The script stops right after F2, which leaves the directory box on the screen to be
    // compared.
    keys({ch('p'), ch('d'), key_f2});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    expected_screen e;
    // The title has 21 characters and the inside 40, so 9 bars stand before it and 10 after it.
    e.box(18, 10, 42, {"`1                                        "}, " Enter New Directory ");
    for (int r = 10; r < 14; ++r)
        for (int c = 18; c < 61; ++c)
            if (!(r == 10 && c == 60)) {
                EXPECT_EQ(cell_at(c, r), e.at(c, r)) << c << "," << r;
            }
    restart();
    fs::create_directory(root_ / "SUB");
    write_file("SUB/IN.QXD", "");
    write_file("TOP.QXD", "");
    // Typed behind blanks (Tab first), as a name may be.
    keys({ch('p'), ch('d'), key_f2, key_tab, ch('s'), ch('u'), ch('b'), key_enter});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    // The directory typed as "sub" is shown in capitals, and the two blanks show that the path
    // ends there.
    EXPECT_EQ(row_text(5, 28, 8), "C:\\SUB  ");
    // The list was rebuilt for the new directory: its script has the first row, which TOP.QXD held
    // before, and is picked at once.
    EXPECT_EQ(entry_on(8), "IN.QXD      ");
    EXPECT_TRUE(entry_lit(8));
    EXPECT_STREQ(engine::file_name, "IN.QXD");
}

class record_dialog_test : public ::frontend_test::frontend_test {
protected:
    // A started recording leaves its script open. It is closed before the base class removes the
    // folder, and 0 stands for no open script.
    void TearDown() override {
        if (recording_script) files::close_file(recording_script);
        recording_script = 0;
        frontend_test::TearDown();
    }
};

TEST_F(record_dialog_test, begin_creates_the_script_with_the_described_header) {
    keys({ch('r'), ch('s')});
    type("TEST");
    // The first Enter ends the name, the second presses BEGIN; only then is the description asked
    // for.
    keys({key_enter, key_enter});
    type("first run");
    keys({key_enter});
    EXPECT_FALSE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_EQ(engine::menu_mode, engine::operation_mode::record);
    EXPECT_STREQ(engine::file_name, "TEST.qxd");
    // Closed before the file is read back, and set to 0 so that `TearDown` does not close the
    // handle a second time.
    files::close_file(recording_script);
    recording_script = 0;
    // The header byte by byte: "first run" and its NUL make 10, 60 blanks bring it to 70, a NUL to
    // 71, and 183 zeros to 254. The bytes 01 00 then fill the last two places of 256.
    std::string header = "first run";
    header += '\0';
    header += std::string(69 - header.size() + 1, ' ');
    header += '\0';
    header += std::string(254 - header.size(), '\0');
    header += "\x01";
    header += '\0';
    ASSERT_EQ(header.size(), 256u);
    // `file_name` reads TEST.qxd, but the file in the host folder carries the name in capitals.
    EXPECT_EQ(read_file("TEST.QXD"), header);
}

TEST_F(record_dialog_test, a_typed_name_loses_the_blanks_around_it) {
    // A new name goes on to BEGIN; an existing one typed behind blanks is
    // still asked about.
    keys({ch('r'), ch('s'), key_tab, ch('n'), ch('e'), ch('w'), key_enter});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_STREQ(engine::file_name, "new.qxd");
    EXPECT_EQ(beeps(), 0);
    // The bar starts three columns inside BEGIN's frame, as in the pick dialog: 23 + 3 here, 32 +
    // 3 there.
    EXPECT_TRUE(is_highlighted(26, 11, 9, 0x17));
    restart();
    write_file("OLD.QXD", "kept");
    // 4F00h is the End key, as in the pick dialog's test of the same name.
    keys({ch('r'), ch('s'), 0x4F00, ch('o'), ch('l'), ch('d'), key_enter});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    // The question can appear only if the name was stripped of its blanks before the check for an
    // existing file.
    EXPECT_EQ(row_text(11, 19, 42), "        This file already exists.         ");
}

TEST_F(record_dialog_test, its_boxes_are_drawn_as_their_layout_says) {
    keys({ch('r'), ch('s')});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    expected_screen e;
    // Rows 3 to 21 with the shadow on row 22, columns 10 to 70 with the shadow in column 71; the
    // cells outside are copied from the screen further down.
    e.box(10, 3, 61, std::vector<std::string>(17, ""));
    e.put_marked(13, 4, "Current Directory:");
    e.put_marked(32, 4, "C:");
    e.put(32, 6, "┌─ File Name ─┐", 0x1E);
    e.put(32, 7, "│             │", 0x1E);
    e.put(32, 8, "└─────────────┘", 0x1E);
    put_buttons(e, 23, 41, 10);
    e.put_marked(17, 16, "First enter the file name. Then select either");
    e.put_marked(17, 17, "begin or cancel. You can exit at any time by");
    e.put_marked(17, 18, "pressing Esc.");
    e.put_marked(11, 20, "     `1F1`0 - Help    `1F2`0 - Change Directory   `1Esc`0 - Exit       ");
    // The empty name field in the input attribute.
    e.put(35, 7, "        ", 0x1E);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            if (r < 3 || r > 22 || c < 10 || c > 71) e.at(c, r) = cell_at(c, r);
    EXPECT_TRUE(screen_is(e));

    restart();
    keys({ch('r'), ch('s')});
    type("T");
    keys({key_enter, key_enter});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    // Starts again from an empty desktop, since the description box is checked by itself and not
    // with the dialog around it.
    e = expected_screen();
    e.box(2, 10, 74, {"`1                                                                        "},
          " Enter Test File Description ");
    for (int r = 10; r < 14; ++r)
        for (int c = 2; c < 77; ++c)
            if (!(r == 10 && c == 76)) {
                EXPECT_EQ(cell_at(c, r), e.at(c, r)) << c << "," << r;
            }
}

TEST_F(record_dialog_test, a_name_with_a_dot_gives_the_invalid_name_box_and_the_name_is_asked_again) {
    keys({ch('r'), ch('s')});
    // The dot alone makes the name invalid; the pick dialog answers the same mistake with its
    // missing-file box instead.
    type("TEST.X");
    keys({key_enter});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    expected_screen e;
    e.box(18, 10, 38, {"   You must enter a valid filename. ", "   Please hit any key to continue.  "});
    for (int r = 10; r < 15; ++r)
        for (int c = 18; c < 57; ++c)
            if (!(r == 10 && c == 56)) {
                EXPECT_EQ(cell_at(c, r), e.at(c, r)) << c << "," << r;
            }
    EXPECT_EQ(beeps(), 1);
    restart();
    keys({ch('r'), ch('s')});
    type("TEST.X");
    // The blank only closes the message. It must not land in the name field, which is checked to
    // be empty with the cursor on its first cell, row 7, column 35.
    keys({key_enter, ch(' ')});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_EQ(row_text(7, 35, 8), "        ");
    EXPECT_EQ(platform::peek16(platform::bios_data::cursor_position(0)), 7 << 8 | 35);
}

TEST_F(record_dialog_test, the_overwrite_question_keeps_the_old_files_until_begin) {
    // The script and two companions that share its base name, each with known contents, so that a
    // loss or a replacement can be seen.
    const auto old_files = [this] {
        write_file("OLD.QXD", "old script");
        write_file("OLD.scn", "old captures");
        write_file("OLD.log", "old log");
    };
    old_files();
    keys({ch('r'), ch('s')});
    type("OLD");
    keys({key_enter});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    expected_screen e;
    // N stands in the input attribute as the answer offered at first.
    e.box(18, 10, 45, {"        This file already exists.         ", " Do you want to overwrite it (Y or N)? `1N"});
    for (int r = 10; r < 15; ++r)
        for (int c = 18; c < 64; ++c)
            if (!(r == 10 && c == 63)) {
                EXPECT_EQ(cell_at(c, r), e.at(c, r)) << c << "," << r;
            }
    EXPECT_EQ(beeps(), 1);

    // An answer to the question with the keys after it, and whether a recording starts from them.
    struct overwrite_case {
        const char* name;
        std::vector<scripted_key> answer_and_after;
        bool recording;
    };
    // Answering Y destroys nothing by itself: CANCEL or Esc afterwards still keeps all three
    // files. The last case answers with a capital Y, presses BEGIN and accepts an empty
    // description.
    const overwrite_case cases[] = {
        {"N asks for the name again", {ch('n')}, false},
        {"Y then CANCEL loses nothing", {ch('y'), key_tab, key_enter}, false},
        {"Y then Esc loses nothing", {ch('y'), key_esc}, false},
        {"Y then BEGIN replaces the script and drops its companions", {ch('Y'), key_enter, key_enter}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        old_files();
        keys({ch('r'), ch('s')});
        type("OLD");
        keys({key_enter});
        keys(c.answer_and_after);
        // The loop returns, giving false, just when recording starts; in the other cases it is
        // still waiting when the keys run out.
        EXPECT_EQ(run_until_keys_run_out(menu_bar_loop), !c.recording);
        EXPECT_EQ(file_exists("OLD.scn"), !c.recording);
        EXPECT_EQ(file_exists("OLD.log"), !c.recording);
        if (recording_script) files::close_file(recording_script);
        recording_script = 0;
        // 256 is the size of a new script that holds nothing but its header, 10 the length of "old
        // script".
        EXPECT_EQ(read_file("OLD.QXD").size(), c.recording ? 256u : 10u);
        if (!c.recording) {
            EXPECT_FALSE(menu_exit);
        }
    }
    // After N the name box is empty again, the cursor in it.
    restart();
    old_files();
    keys({ch('r'), ch('s')});
    type("OLD");
    keys({key_enter, ch('n')});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_EQ(row_text(7, 35, 8), "        ");
    EXPECT_EQ(platform::peek16(platform::bios_data::cursor_position(0)), 7 << 8 | 35);
}

TEST_F(record_dialog_test, esc_leaves_the_record_menu_open_and_creates_nothing) {
    keys({ch('r'), ch('s')});
    type("NEW");
    // Enter accepts the name and lights BEGIN, so Esc is pressed as late as possible and still no
    // file may exist.
    keys({key_enter, key_esc});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_FALSE(file_exists("NEW.QXD"));
    // The Record menu's top left corner and its highlighted first item are back, and the cell at
    // column 60, row 15 shows that the dialog is erased.
    EXPECT_EQ(uint8_t(cell_at(4, 1)), 0xC9);
    EXPECT_TRUE(is_highlighted(5, 2, 18, 0x17));
    EXPECT_EQ(cell_at(60, 15), 0x7020);
}

// The enhanced keyboard service gives the keypad's Enter as E00Dh.
constexpr uint16_t keypad_enter = 0xE00D;

TEST_F(record_dialog_test, keypad_enter_is_enter_in_menus_dialogs_and_fields) {
    // `file` also selects the expected ending: null for an operation that makes the loop return, a
    // name for the editor, which saves its file and stays in the menus.
    struct keypad_case {
        const char* name;
        std::vector<scripted_key> keys;
        const char* file;  // the file the operation leaves
        const char* bytes;
    };
    const keypad_case cases[] = {
        // The bar's Playback menu, its first item, the pick box, BEGIN.
        {"Data File Playback", {ch('p'), keypad_enter, keypad_enter, keypad_enter}, nullptr, nullptr},
        // The name field, BEGIN, the description field.
        {"Start Recording",
         {ch('r'), ch('s'), ch('n'), ch('e'), ch('w'), keypad_enter, keypad_enter, ch('x'), keypad_enter},
         nullptr,
         nullptr},
        // The name field, BEGIN, a pick into the list, F10.
        {"Batch File Editor",
         {ch('e'), ch('b'), key_f3, ch('s'), keypad_enter, keypad_enter, keypad_enter, key_f10},
         "S.QXB",
         "C:\\A.QXD\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        write_file("A.QXD", "");
        keys(c.keys);
        if (c.file) {
            ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
            EXPECT_EQ(read_file(c.file), c.bytes);
        } else {
            // The loop returns once the operation has started.
            EXPECT_FALSE(run_until_keys_run_out(menu_bar_loop));
        }
        // A keypad Enter that was not understood would leave keys over, end the script early or
        // beep.
        EXPECT_EQ(keys_left(), 0u);
        EXPECT_EQ(beeps(), 0);
    }
    // Refers to the last case, the batch editor; the fixture itself sets playback.
    EXPECT_EQ(engine::menu_mode, engine::operation_mode::editors);
}

}  // namespace
