// The menus' key tables as key sequences and the state they leave: the
// bar's highlight, which menu is open with which item highlighted, the
// settings, the beeps; the option menus, the exit question and the editor.
#include <string>
#include <vector>

#include "platform/bios_data_area.h"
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
using platform::sim::pc;

constexpr uint16_t ch(char c) { return character_key(c); }
// The attribute of the blanks at both ends of an unlit item, from which is_highlighted works out
// the lit one.
constexpr uint8_t frame_attribute = 0x17;

struct bar_place {
    int column, width;
};
// Indexed like bar_item: Record, Playback, Debug, Editors, Exit. The first bar covers columns 3 to
// 10.
constexpr bar_place bar_highlights[] = {{3, 8}, {15, 10}, {28, 7}, {49, 9}, {66, 6}};

// What the screen says is open: the bar item lit, and the pull-down (by its
// box's corner) with the item lit in it, -1 when no pull-down is open.
struct menu_place {
    int column, row, highlight_column, highlight_width, items;
};
constexpr menu_place menu_places[] = {{4, 1, 5, 18, 2}, {16, 1, 17, 22, 4}, {29, 1, 30, 22, 2}, {50, 1, 51, 21, 2}};

// Reads the screen and not the menus' own variable. The loop goes on after a hit so that a bar
// left lit by mistake is reported; -1 means that none is lit.
int lit_bar_item() {
    int lit = -1;
    for (int i = 0; i < 5; ++i)
        if (is_highlighted(bar_highlights[i].column, 0, bar_highlights[i].width, frame_attribute)) {
            EXPECT_EQ(lit, -1) << "two bar items lit";
            lit = i;
        }
    return lit;
}

int open_menu_on_screen() {
    // C9h is the upper left corner of the double frame; the cast drops the attribute from the
    // cell.
    for (int i = 0; i < 4; ++i)
        if (uint8_t(cell_at(menu_places[i].column, menu_places[i].row)) == 0xC9) return i;
    return -1;
}

// The menu must be 0 to 3, as it indexes menu_places directly. Callers first make sure that a menu
// is open.
int lit_item(int menu) {
    const menu_place& m = menu_places[menu];
    for (int i = 0; i < m.items; ++i)
        if (is_highlighted(m.highlight_column, 2 + i, m.highlight_width, frame_attribute)) return i;
    return -1;
}

// The item counts from 0 and is not looked at in rows where no menu is expected to be open.
struct key_case {
    const char* name;
    std::vector<scripted_key> keys;
    int bar_item;
    int open_menu;  // -1: none
    int item;       // highlighted item of the open menu
    int beeps;
};

class menus : public ::frontend_test::frontend_test {
protected:
    // Plays one row on a fresh machine until its keys are used up, then compares what the screen
    // shows with the row.
    void check(const key_case& c) {
        SCOPED_TRACE(c.name);
        restart();
        keys(c.keys);
        // If the loop returns by itself this leaves check() only, so the remaining rows of the
        // table still run.
        ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
        EXPECT_EQ(lit_bar_item(), c.bar_item);
        // The variable and the screen must name the same item; either could change without the
        // other.
        EXPECT_EQ(int(bar_item), c.bar_item);
        const int open = open_menu_on_screen();
        EXPECT_EQ(open, c.open_menu);
        // Without this test a closed menu would index the table with -1, and a wrong menu would be
        // reported a second time through its item.
        if (open >= 0 && open == c.open_menu) {
            EXPECT_EQ(lit_item(open), c.item);
        }
        EXPECT_EQ(beeps(), c.beeps);
    }
};

TEST_F(menus, the_bars_keys) {
    // Each row counts from Record lit, which the row without keys confirms. Five times Right goes
    // through 1, 2, 3 and 4 back to 0, and a single Left goes from 0 to 4. Letters work in either
    // case, but Alt+R and Ctrl+P only beep: they carry the scan codes of R and P without their
    // characters.
    const key_case cases[] = {
        {"nothing pressed", {}, 0, -1, 0, 0},
        {"Right", {key_right}, 1, -1, 0, 0},
        {"Right E0", {key_right_e0}, 1, -1, 0, 0},
        {"Tab moves right", {key_tab}, 1, -1, 0, 0},
        {"Left on Record wraps to Exit", {key_left}, 4, -1, 0, 0},
        {"Left E0 twice", {key_left_e0, key_left}, 3, -1, 0, 0},
        {"Right on Exit wraps to Record", {key_right, key_right, key_right, key_right, key_right}, 0, -1, 0, 0},
        {"Esc beeps", {key_esc}, 0, -1, 0, 1},
        {"Alt+R beeps", {0x1300}, 0, -1, 0, 1},
        {"Ctrl+P beeps", {0x1910}, 0, -1, 0, 1},
        {"F2 beeps", {key_f2}, 0, -1, 0, 1},
        {"r opens Record", {ch('r')}, 0, 0, 0, 0},
        {"P opens Playback", {ch('P')}, 1, 1, 0, 0},
        {"d opens Debug", {ch('d')}, 2, 2, 0, 0},
        {"E opens Editors", {ch('E')}, 3, 3, 0, 0},
        {"Enter opens the lit item", {key_right, key_enter}, 1, 1, 0, 0},
        {"Down opens the lit item", {key_left, key_left, key_down_e0}, 3, 3, 0, 0},
    };
    for (const auto& c : cases) check(c);
}

TEST_F(menus, the_pull_downs_keys) {
    // A menu opens with item 0 lit. In Playback, with four items, Up leads from 0 to 3 and Down
    // from there back to 0. Left and Right close the menu and move the bar by one without opening
    // the neighbour: from Playback, item 1, Left lights 0 and Right lights 2.
    const key_case cases[] = {
        {"Down", {ch('p'), key_down}, 1, 1, 1, 0},
        {"Up on the first item wraps to the last", {ch('p'), key_up}, 1, 1, 3, 0},
        {"Down on the last wraps to the first", {ch('p'), key_up_e0, key_down_e0}, 1, 1, 0, 0},
        {"Debug's two items wrap", {ch('d'), key_down, key_down}, 2, 2, 0, 0},
        {"Esc closes, the bar keeps its item", {ch('p'), key_esc}, 1, -1, 0, 0},
        {"Left closes and lights the item left", {ch('p'), key_left}, 0, -1, 0, 0},
        {"Right closes and lights the item right, not opening it", {ch('p'), key_right_e0}, 2, -1, 0, 0},
        {"Right on Editors lights Exit", {ch('e'), key_right}, 4, -1, 0, 0},
        {"another key beeps", {ch('r'), ch('x')}, 0, 0, 0, 1},
        {"Alt+S beeps", {ch('r'), 0x1F00}, 0, 0, 0, 1},
        {"Tab beeps in a menu", {ch('e'), key_tab}, 3, 3, 0, 1},
    };
    for (const auto& c : cases) check(c);
}

TEST_F(menus, the_option_menus_set_their_values_and_give_the_playback_menu_back) {
    struct option_case {
        const char* name;
        std::vector<scripted_key> keys;
        engine::speed speed;
        bool attribute_checking;
        int bar_item;
        int open_menu;
        int item;
        int beeps;
    };
    const option_case cases[] = {
        {"h sets Half", {ch('p'), ch('s'), ch('h')}, engine::speed::half, true, 1, 1, 2, 0},
        {"L sets Slow", {ch('p'), ch('S'), ch('L')}, engine::speed::slow, true, 1, 1, 2, 0},
        {"Enter on the third line sets Two Times",
         {ch('p'), ch('s'), key_down, key_down_e0, key_enter},
         engine::speed::two_times,
         true,
         1,
         1,
         2,
         0},
        {"Up wraps to Slow", {ch('p'), ch('s'), key_up, key_enter}, engine::speed::slow, true, 1, 1, 2, 0},
        {"Esc keeps the speed",
         {ch('p'), ch('s'), ch('m'), ch('s'), key_esc},
         engine::speed::maximum,
         true,
         1,
         1,
         2,
         0},
        {"Right closes both and lights Debug", {ch('p'), ch('s'), key_right}, engine::speed::same, true, 2, -1, 0, 0},
        {"Left closes both and lights Record", {ch('p'), ch('a'), key_left_e0}, engine::speed::same, true, 0, -1, 0, 0},
        {"no F1 in an option menu", {ch('p'), ch('s'), key_f1, key_esc}, engine::speed::same, true, 1, 1, 2, 1},
        {"d disables attribute checking", {ch('p'), ch('a'), ch('d')}, engine::speed::same, false, 1, 1, 3, 0},
        {"E enables it again", {ch('p'), ch('a'), ch('d'), ch('a'), ch('E')}, engine::speed::same, true, 1, 1, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        keys(c.keys);
        ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
        EXPECT_EQ(engine::playback_speed, c.speed);
        EXPECT_EQ(engine::attribute_checking, c.attribute_checking);
        EXPECT_EQ(lit_bar_item(), c.bar_item);
        EXPECT_EQ(open_menu_on_screen(), c.open_menu);
        if (c.open_menu >= 0) {
            EXPECT_EQ(lit_item(c.open_menu), c.item);
        }
        // The option box is gone: desktop where it stood below the Playback box.
        EXPECT_EQ(cell_at(30, 10), 0x7020);
        EXPECT_EQ(beeps(), c.beeps);
    }
}

TEST_F(menus, reopening_the_speed_menu_checks_the_chosen_speed_and_lights_the_first_line) {
    keys({ch('p'), ch('s'), ch('h'), ch('s')});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    EXPECT_EQ(char(cell_at(21, 10)), '\xFB');  // Half Speed's line
    EXPECT_EQ(attribute_at(21, 10), 0x1F);
    EXPECT_EQ(char(cell_at(21, 9)), ' ');  // Same Speed's no longer
    EXPECT_TRUE(is_highlighted(20, 6, 22, frame_attribute));
    EXPECT_FALSE(is_highlighted(20, 10, 22, frame_attribute));
}

TEST_F(menus, the_exit_question_is_answered_by_its_keys_only) {
    struct exit_case {
        const char* name;
        std::vector<scripted_key> keys;
        bool ends;
        int beeps;
    };
    const exit_case cases[] = {
        {"y", {ch('x'), ch('y')}, true, 0},
        {"Y from the bar's Enter", {key_left, key_enter, ch('Y')}, true, 0},
        {"Enter", {ch('X'), key_enter}, true, 0},
        {"n", {ch('x'), ch('n')}, false, 0},
        {"Esc", {ch('x'), key_esc}, false, 0},
        {"other keys beep and ask again", {ch('x'), ch('q'), key_f1, ch('N')}, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        keys(c.keys);
        bool ended = false;
        try {
            ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
        } catch (const platform::sim::program_ended& end) {
            ended = true;
            EXPECT_EQ(end.code, 0);
            EXPECT_FALSE(end.resident);
            // Left clean: attribute 07h everywhere, the cursor home.
            expected_screen clean;
            clean.fill(0, 0, 80, 25, 0x0720);
            EXPECT_TRUE(screen_is(clean));
            EXPECT_EQ(platform::peek16(platform::bios_data::cursor_position(0)), 0);
        }
        EXPECT_EQ(ended, c.ends);
        EXPECT_EQ(beeps(), c.beeps);
        if (!c.ends) {
            EXPECT_EQ(lit_bar_item(), 4);
            EXPECT_EQ(cell_at(12, 10), 0x7020);  // the question erased
        }
    }
}

TEST_F(menus, the_data_file_editor_runs_qxdedit_with_one_blank_and_the_menus_come_back) {
    keys({ch('e'), key_down});
    ASSERT_TRUE(run_until_keys_run_out(menu_bar_loop));
    const std::vector<uint16_t> menus_before = read_screen();
    restart();
    // What a child leaves on the screen does not survive the repaint.
    keys({ch('e'), key_down, ch('D')});
    ASSERT_TRUE(run_until_keys_run_out([&] {
        put_cell_at(0, 12, 0x4F58);
        menu_bar_loop();
    }));
    ASSERT_EQ(pc().exec_calls().size(), 1u);
    EXPECT_EQ(pc().exec_calls()[0].program, "qxdedit.exe");
    EXPECT_EQ(pc().exec_calls()[0].tail, " ");
    // The letter runs the item without moving the highlight off Batch File Editor.
    EXPECT_TRUE(same_screen(menus_before, read_screen()));
    EXPECT_EQ(platform::peek16(platform::bios_data::cursor_shape), 0x2020);  // cursor hidden
}

}  // namespace
