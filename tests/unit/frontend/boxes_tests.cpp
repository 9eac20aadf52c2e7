// Every box of the menus drawn cell for cell against its geometry: the menu
// screen and each pull-down and option menu, every help text reached by its
// F1, and the help box giving back what it covered.
#include <string>
#include <vector>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "tests/unit/frontend/frontend_fixture.h"
#include "tests/unit/screen/screen_support.h"
#include "vellimar/engine/settings.h"
#include "vellimar/frontend/keys.h"
#include "vellimar/frontend/menus.h"
#include "vellimar/screen/screen.h"

namespace {

using namespace frontend;
using namespace frontend_test;
using namespace screen_test;

// Turns a typed character into the key value that the scripts feed in, so a menu letter can stand
// in one list with the key_ constants.
constexpr uint16_t ch(char c) { return character_key(c); }

// The menu screen with no menu open and the bar's highlight on `item`.
expected_screen menu_screen(int item) {
    expected_screen e;
    e.put(0, 0, std::string(80, ' '), screen::colour_attributes[0]);
    e.put_marked(4, 0, "`1R`0ecord");
    e.put_marked(16, 0, "`1P`0layback");
    e.put_marked(29, 0, "`1D`0ebug");
    e.put_marked(50, 0, "`1E`0ditors");
    e.put_marked(67, 0, "E`1x`0it");
    e.put(0, 24, std::string(80, ' '), screen::colour_attributes[0]);
    e.put_marked(0, 24, "    `1F1`0 - Help     Vellimar Regression Tester V1.1    (C) All rights reserved");
    const int highlight[][2] = {{3, 8}, {15, 10}, {28, 7}, {49, 9}, {66, 6}};
    e.highlight(highlight[item][0], 0, highlight[item][1]);
    return e;
}

// A pull-down with the keys that open it and the bar item that stays lit. The width counts both
// frame columns. The highlight is written out instead of being computed, but for a first item it
// comes to column + 1, row + 1 and width - 2: Record's 4, 1, 20 gives 5, 2, 18.
struct menu_box_case {
    const char* name;
    std::vector<scripted_key> keys;
    int bar_item;
    int column, row, width;
    std::vector<std::string> items;
    int highlight_column, highlight_row, highlight_width;
};

class menu_boxes : public ::frontend_test::frontend_test {};

TEST_F(menu_boxes, the_menu_screen_has_the_bar_the_bottom_line_and_record_highlighted) {
    // True means the scripted keys ran out while the loop was still waiting for another; a loop
    // that returns by itself gives false. With no keys scripted, the screen is checked as it was
    // first drawn.
    EXPECT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_TRUE(screen_is(menu_screen(0)));
}

TEST_F(menu_boxes, each_pull_down_is_drawn_at_its_place_with_its_first_item_highlighted) {
    const menu_box_case cases[] = {
        {"Record", {ch('r')}, 0, 4, 1, 20, {" `1S`0tart Recording", " Set `1H`0otkey"}, 5, 2, 18},
        {"Playback",
         {ch('P')},
         1,
         16,
         1,
         24,
         {" `1D`0ata File Playback", " `1B`0atch File Playback", " `1S`0et Playback Speed", " `1A`0ttribute Checking"},
         17,
         2,
         22},
        {"Debug", {ch('d')}, 2, 29, 1, 24, {" `1R`0un Until Error", " `1S`0ingle Step Debug"}, 30, 2, 22},
        {"Editors", {ch('E')}, 3, 50, 1, 23, {" `1D`0ata File Editor", " `1B`0atch File Editor"}, 51, 2, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        keys(c.keys);
        ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
        expected_screen e = menu_screen(c.bar_item);
        e.box(c.column, c.row, c.width, c.items);
        e.highlight(c.highlight_column, c.highlight_row, c.highlight_width);
        EXPECT_TRUE(screen_is(e));
    }
}

TEST_F(menu_boxes, the_option_menus_open_over_playback_with_the_check_mark_on_the_current_value) {
    engine::playback_speed = engine::speed::half;
    keys({ch('p'), ch('s')});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    expected_screen e = menu_screen(1);
    e.box(
        16, 1, 24,
        {" `1D`0ata File Playback", " `1B`0atch File Playback", " `1S`0et Playback Speed", " `1A`0ttribute Checking"});
    e.highlight(17, 4, 22);
    e.box(19, 5, 24,
          {"   `1M`0aximum Speed", "   `1F`0our Times Speed", "   `1T`0wo Times Speed", "   `1S`0ame Speed",
           "   `1H`0alf Speed", "   S`1l`0ow Speed"});
    e.put_marked(21, 10, "`3√");
    e.highlight(20, 6, 22);
    EXPECT_TRUE(screen_is(e));

    restart();
    engine::attribute_checking = false;
    keys({ch('p'), ch('a')});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    e = menu_screen(1);
    e.box(
        16, 1, 24,
        {" `1D`0ata File Playback", " `1B`0atch File Playback", " `1S`0et Playback Speed", " `1A`0ttribute Checking"});
    e.highlight(17, 5, 22);
    e.box(19, 6, 24, {"   `1D`0isable", "   `1E`0nable"});
    e.put_marked(21, 7, "`3√");
    e.highlight(20, 7, 22);
    EXPECT_TRUE(screen_is(e));
}

TEST_F(menu_boxes, the_exit_question_puts_the_cursor_on_its_answer) {
    keys({ch('x')});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    expected_screen e = menu_screen(4);
    e.box(12, 10, 49, {" Do you really want to exit to DOS (Y or N)? `1Y"});
    EXPECT_TRUE(screen_is(e));
    const uint16_t cursor = platform::peek16(platform::bios_data::cursor_position(0));
    EXPECT_EQ(cursor, 11 << 8 | 58);
}

// The keys that lead to a help text and the box expected there. `left` places the title in the top
// border and is stored because centring does not predict it: " Record Help " and " Editor Help "
// are both 13 characters long in boxes 41 wide, yet have 13 and 12.
struct help_case {
    const char* name;
    std::vector<scripted_key> keys;
    int width;
    const char* title;
    int left;
    std::vector<std::string> lines;
};

const help_case help_cases[] = {
    {"record_help",
     {key_f1},
     41,
     " Record Help ",
     13,
     {"  The record function is used to save", "  your keystrokes and capture screen",
      "  data. These keystrokes can later", "  be played and the saved screen data",
      "  compared to the current screen data", "  during Playback mode."}},
    {"playback_help",
     {key_right, key_f1},
     41,
     " Playback Help ",
     12,
     {" Playback automatically replays keys", " you recorded or entered via the ed-",
      " itor.  You can enter a file name dir-", " ectly or pick a file from the scroll-",
      " ing area.  There are two playback", " modes: data playback and batch play-",
      " back.  Data playback replays a single", " data file.  Batch playback mode re-",
      " plays a series of data files.  Any", " screen comparison errors which occur",
      " during playback will be placed in a", " file with the same name as the play-",
      " back file with an extension of .LOG."}},
    {"debug_help",
     {key_right, key_right, key_f1},
     41,
     " Debug Help ",
     13,
     {"  Debug mode is used when you want to", "  view the screen comparison errors.",
      "  You can either run until a screen", "  comparison error occurs or you can", "  view each keystroke before it",
      "  occurs. The screen errors are marked", "  with a flashing attribute. To", "  continue after viewing a screen",
      "  miscompare press the Space key."}},
    {"editors_help",
     {key_left, key_left, key_f1},
     41,
     " Editor Help ",
     12,
     {"  The Editors let you create, modify", "  and print test data scripts or batch", "  file scripts."}},
    {"exit_help",
     {key_left, key_f1},
     41,
     " Exit Help ",
     15,
     {"  This selection is used if you want", "  to exit Vellimar and return to DOS."}},
    {"start_recording_help",
     {ch('r'), key_f1},
     41,
     "  Start Recording ",
     11,
     {"  Use this function to start", "  recording keystrokes and screens.", "  Each test data script filename must",
      "  use the extension .QXD. If you", "  don't enter an extension when you", "  enter your filename the extension",
      "  .QXD will be added automatically."}},
    {"set_hotkey_help",
     {ch('r'), key_down, key_f1},
     41,
     "  Set Hotkey  ",
     12,
     {"  Use this function to change the", "  key that brings up the special", "  action popup during recording.",
      "  If an invalid key combination is", "  choosen, you'll get a beep and the",
      "  hotkey will go back to its default", "  value of <Left Shift><Left Ctrl>T."}},
    {"data_file_playback_help",
     {ch('p'), key_f1},
     41,
     "  Data File Playback ",
     9,
     {"  The file name you enter in this mode", "  should contain Vellimar data. After",
      "  the data in the file is played back", "  Vellimar will be done. Any errors",
      "  detected during the test run will be", "  put into a file with the same name",
      "  as the Data File but an extension of", "  .LOG."}},
    {"batch_file_playback_help",
     {ch('p'), key_down, key_f1},
     41,
     "  Batch File Playback  ",
     8,
     {"  The file name you enter in this mode", "  is a text file containing the name",
      "  of a number of data files to run.", "  Each data file in the batch file", "  will be run in order."}},
    {"set_playback_speed_help",
     {ch('p'), key_up, key_up, key_f1},
     41,
     " Set Playback Speed Help ",
     5,
     {"  This selection will change the", "  speed multiplier for the keystrokes.",
      "  If the speed multiplier is SAME the", "  keys will be fed back in at the",
      "  same rate they were typed in. Any", "  lesser multiplier and they will be",
      "  typed in at a slower speed. Any", "  greater multiplier and they will be", "  typed in at a faster rate."}},
    {"attribute_checking_help",
     {ch('p'), key_up, key_f1},
     41,
     " Set Attribute Checking  ",
     6,
     {"  This selection will change the", "  attribute checking during screen", "  comparisons. If attribute checking",
      "  is disabled, only characters will", "  be checked. If attribute checking is", "  enabled, both characters and",
      "  attributes will be checked. The", "  state of attribute checking is not", "  saved. If you want to disable it",
      "  you must set it each time you start", "  up Vellimar."}},
    {"run_until_error_help",
     {ch('d'), key_f1},
     41,
     "  Run until Error ",
     11,
     {"  In this debug mode all keys and", "  operations are performed until a",
      "  screen miscomparison occurs. At that", "  point the characters that don't",
      "  compare are indicated by changing", "  their background attribute", "  periodically. When you are done",
      "  viewing the miscompare press the", "  space key to continue."}},
    {"single_step_debug_help",
     {ch('D'), key_down_e0, key_f1},
     41,
     " Single Step Debug  ",
     9,
     {"  In this debug mode all keys and", "  operations are displayed for the", "  user before being acted on. When a",
      "  screen miscomparison occurs the", "  characters that don't compare are", "  indicated by changing their",
      "  background attribute periodically.", "  When you are done viewing the", "  miscompare press the space key to",
      "  continue."}},
    {"data_file_editor_help",
     {ch('e'), key_f1},
     41,
     " Data File Editor ",
     11,
     {"  This selection calls up a special", "  editor that allows you to create,",
      "  modify and view the test data script", "  files."}},
    {"batch_file_editor_help",
     {ch('e'), key_up_e0, key_f1},
     41,
     "  Batch File Editor  ",
     9,
     {"  This selection calls up an ASCII", "  editor to allow you to create and",
      "  modify batch mode playback files."}},
    {"pick_dialog_help",
     {ch('p'), ch('d'), key_f1},
     57,
     " Dialog Box Help ",
     20,
     {"  First enter a filename. The filename should not", "  include the DOS extension (the period (.) and the",
      "  three characters after it. The filename can include", "  a disk drive and a path name if you want it to. You",
      "  can also choose a filename from the list at the left.",
      "  Use the F3 key to move between the list of files and", "  the file selection box. While you're in the list of",
      "  files you can change your selection using the up/", "  down arrow keys. When the filename you want is",
      "  highlighted press the ENTER key to move it to the", "  file selection box. After you've entered a valid",
      "  filename you'll be able to move between the BEGIN", "  and CANCEL buttons using the arrow or TAB keys. When",
      "  the button you want is highlighted press ENTER."}},
};

class help_boxes : public ::frontend_test::frontend_test {};

TEST_F(help_boxes, f1_shows_each_items_text_at_the_help_area_cell_for_cell) {
    for (const auto& c : help_cases) {
        SCOPED_TRACE(c.name);
        restart();
        keys(c.keys);
        ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
        // Starts from a fresh expected screen, not from menu_screen(), since the loops below
        // compare nothing outside the box and its shadow.
        expected_screen e;
        e.box(20, 7, c.width, c.lines, c.title, c.left);
        // The box and its shadow, cell for cell; what lies around it belongs to the menus.
        const int rows = int(c.lines.size()) + 3;
        for (int r = 7; r < 7 + rows; ++r)
            for (int col = 20; col <= 20 + c.width; ++col) {
                // The shadow's right column starts one row below the top border, so this corner
                // still shows whatever the menus put there.
                if (r == 7 && col == 20 + c.width) continue;
                // ASSERT ends the test at the first wrong cell, and the message names its
                // position; the cases after it are then not run.
                ASSERT_EQ(cell_at(col, r), e.at(col, r)) << "cell (" << col << "," << r << ")";
            }
        // The shadow has to fit on the screen as well. The tallest text, the 14 lines of the
        // dialog help, takes 17 rows and ends on row 23.
        EXPECT_LE(7 + rows, 25);
    }
}

TEST_F(help_boxes, any_key_gives_back_the_menu_and_its_highlights_as_they_were) {
    // Moves off the first item, so a redraw that merely reset the highlight would not pass.
    keys({ch('p'), key_down});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    const std::vector<uint16_t> before = read_screen();
    restart();
    // The same path again with the help opened and closed in between. The q matches no marked
    // letter of the Playback menu.
    keys({ch('p'), key_down, key_f1, ch('q')});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_TRUE(same_screen(before, read_screen()));
}

}  // namespace
