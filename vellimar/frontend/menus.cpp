// The menu bar, the pull-down and option menus, and the exit question.
#include "vellimar/frontend/menus.h"

#include "vellimar/engine/settings.h"
#include "vellimar/frontend/desktop.h"
#include "vellimar/frontend/file_dialogs.h"
#include "vellimar/frontend/help_texts.h"
#include "vellimar/frontend/hot_key_settings.h"
#include "vellimar/frontend/keys.h"
#include "vellimar/frontend/pick_box.h"
#include "vellimar/frontend/script_editor.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/screen/keyboard.h"
#include "vellimar/screen/lookup.h"
#include "vellimar/screen/markup.h"
#include "vellimar/screen/screen.h"
#include "vellimar/screen/sound.h"

namespace frontend {

uint8_t bar_item = bar_record;
bool menu_exit = false;

namespace {

using handler = void (*)();

// Drawn at column 0 of rows 0 and 24.
const char menu_bar_text[] =
    "`0    `1R`0ecord      `1P`0layback     `1D`0ebug                `1E`0ditors          E`1x`0it         ";
const char bottom_line_text[] =
    "`0    `1F1`0 - Help     Vellimar Regression Tester V1.1    (C) All rights reserved    ";

const char record_menu_box[] =
    "`0\xC9\xCD`\x91\xBB`m"
    "\xBA `1S`0tart Recording  \xBA`6\xDB`0`m"
    "\xBA Set `1H`0otkey       \xBA`6\xDB`0`m"
    "\xC8\xCD`\x91\xBC`6\xDB`0`m"
    "`7 `6\xDB`\x93`n`0";
const char playback_menu_box[] =
    "`0\xC9\xCD`\x95\xBB`m"
    "\xBA `1D`0ata File Playback   \xBA`6\xDB`0`m"
    "\xBA `1B`0atch File Playback  \xBA`6\xDB`0`m"
    "\xBA `1S`0et Playback Speed   \xBA`6\xDB`0`m"
    "\xBA `1A`0ttribute Checking   \xBA`6\xDB`0`m"
    "\xC8\xCD`\x95\xBC`6\xDB`0`m"
    "`7 `6\xDB`\x97`n`0";
const char debug_menu_box[] =
    "`0\xC9\xCD`\x95\xBB`m"
    "\xBA `1R`0un Until Error      \xBA`6\xDB`0`m"
    "\xBA `1S`0ingle Step Debug    \xBA`6\xDB`0`m"
    "\xC8\xCD`\x95\xBC`6\xDB`0`m"
    "`7 `6\xDB`\x97`n`0";
const char editors_menu_box[] =
    "`0\xC9\xCD`\x94\xBB`m"
    "\xBA `1D`0ata File Editor    \xBA`6\xDB`0`m"
    "\xBA `1B`0atch File Editor   \xBA`6\xDB`0`m"
    "\xC8\xCD`\x94\xBC`6\xDB`0`m"
    "`7 `6\xDB`\x96`n`0";
const char speed_menu_box[] =
    "`0\xC9\xCD`\x95\xBB`m"
    "\xBA   `1M`0aximum Speed      \xBA`6\xDB`0`m"
    "\xBA   `1F`0our Times Speed   \xBA`6\xDB`0`m"
    "\xBA   `1T`0wo Times Speed    \xBA`6\xDB`0`m"
    "\xBA   `1S`0ame Speed         \xBA`6\xDB`0`m"
    "\xBA   `1H`0alf Speed         \xBA`6\xDB`0`m"
    "\xBA   S`1l`0ow Speed         \xBA`6\xDB`0`m"
    "\xC8\xCD`\x95\xBC`6\xDB`0`m"
    "`7 `6\xDB`\x97`n`0";
const char attribute_menu_box[] =
    "`0\xC9\xCD`\x95\xBB`m"
    "\xBA   `1D`0isable            \xBA`6\xDB`0`m"
    "\xBA   `1E`0nable             \xBA`6\xDB`0`m"
    "\xC8\xCD`\x95\xBC`6\xDB`0`m"
    "`7 `6\xDB`\x97`n`0";
const char exit_question_box[] =
    "`0\xC9\xCD`\xAE\xBB`m"
    "\xBA Do you really want to exit to DOS (Y or N)? `1Y`0 \xBA`6\xDB`0`m"
    "\xC8\xCD`\xAE\xBC`6\xDB`0`m"
    "`7 `6\xDB`\xB0`n`0";

constexpr int16_t exit_box_column = 12;
constexpr int16_t exit_box_row = 10;
// The question's Y, where the cursor waits for the answer.
constexpr int16_t exit_answer_column = 58;
constexpr int16_t exit_answer_row = 11;
// Where an option menu puts the check mark on the current value's line.
constexpr int16_t check_mark_column = 21;
const char check_mark[] = "`3\xFB";

struct bar_entry {
    int16_t highlight_column;
    int16_t highlight_width;
    handler open;
    const char* help;
};

struct pull_down {
    const char* box;
    int16_t column, row;
    int16_t highlight_column, highlight_row, highlight_width;
    int16_t erase_width, erase_height;
    uint8_t item_count;
    const handler* items;     // what each item does
    const char* const* help;  // per item; null where F1 has no help
    const uint16_t* keys;
    uint16_t key_count;
    const handler* handlers;  // key_count + 1 entries, the default first
    // State of one opening.
    bool close;
    uint8_t item;
};

pull_down* open_menu = nullptr;
// The start-up's messages are cleared once, at the first key of the run.
bool desktop_cleared = false;

void toggle_item(const pull_down& m) {
    toggle_highlight(m.highlight_column, int16_t(m.highlight_row + m.item), m.highlight_width);
}

void select_item(pull_down& m, uint8_t item) {
    toggle_item(m);
    m.item = item;
    toggle_item(m);
}

void draw_menu(const pull_down& m) {
    draw_box(m.column, m.row, m.box);
    toggle_item(m);
}

void answer_key(const pull_down& m, uint16_t key) { m.handlers[screen::find_key(key, m.keys, m.key_count)](); }

// Opens `m` at its first item, answers keys until it is closed, erases it.
// `before_highlight` draws what belongs under the first highlight.
void run_menu(pull_down& m, void (*before_highlight)() = nullptr) {
    pull_down* outer = open_menu;
    open_menu = &m;
    draw_box(m.column, m.row, m.box);
    if (before_highlight) before_highlight();
    m.close = false;
    m.item = 0;
    toggle_item(m);
    while (!m.close) {
        screen::hide_cursor();
        answer_key(m, screen::get_key());
    }
    erase_to_desktop(m.column, m.row, m.erase_width, m.erase_height);
    open_menu = outer;
}

// The bar.

extern const bar_entry bar_table[bar_item_count];

void toggle_bar() { toggle_highlight(bar_table[bar_item].highlight_column, 0, bar_table[bar_item].highlight_width); }

void move_bar(uint8_t item) {
    toggle_bar();
    bar_item = item;
    toggle_bar();
}

void step_bar(int8_t step) { move_bar(uint8_t((bar_item + bar_item_count + step) % bar_item_count)); }

void draw_menu_screen() {
    screen::display_state.attribute = screen::desktop_attribute;
    screen::move_pen(0, 24);
    screen::draw_markup(bottom_line_text, screen::attr_table);
    screen::move_pen(0, 0);
    screen::draw_markup(menu_bar_text, screen::attr_table);
}

// Handlers every pull-down menu shares, acting on the open one.

void item_up() {
    select_item(*open_menu, uint8_t((open_menu->item + open_menu->item_count - 1) % open_menu->item_count));
}
void item_down() { select_item(*open_menu, uint8_t((open_menu->item + 1) % open_menu->item_count)); }
void run_highlighted() { open_menu->items[open_menu->item](); }
void help_for_item() { show_help_box(open_menu->help[open_menu->item]); }
void close_menu() { open_menu->close = true; }
void close_and_step_left() {
    open_menu->close = true;
    step_bar(-1);
}
void close_and_step_right() {
    open_menu->close = true;
    step_bar(1);
}

// An item run by its hot letter with the highlight moved to it first.
template <pull_down* M, uint8_t I>
void select_and_run() {
    select_item(*M, I);
    M->items[I]();
}

#define MENU_MOVES \
    key_up, key_up_e0, key_down, key_down_e0, key_enter, key_f1, key_esc, key_left, key_left_e0, key_right, key_right_e0
#define MENU_MOVE_HANDLERS                                                                                   \
    item_up, item_up, item_down, item_down, run_highlighted, help_for_item, close_menu, close_and_step_left, \
        close_and_step_left, close_and_step_right, close_and_step_right

// Record menu.

void start_recording() { record_dialog(); }
void set_hotkey() { set_hot_key_dialog(); }

const handler record_items[] = {start_recording, set_hotkey};
const char* const record_help[] = {start_recording_help_text, set_hotkey_help_text};
const uint16_t record_keys[] = {character_key('s'), character_key('S'), character_key('h'), character_key('H'),
                                MENU_MOVES};
const handler record_handlers[] = {screen::error_beep, start_recording, start_recording,
                                   set_hotkey,         set_hotkey,      MENU_MOVE_HANDLERS};
static_assert(sizeof record_handlers / sizeof record_handlers[0] == sizeof record_keys / sizeof record_keys[0] + 1);

pull_down record_menu = {record_menu_box,
                         4,
                         1,
                         5,
                         2,
                         18,
                         21,
                         5,
                         2,
                         record_items,
                         record_help,
                         record_keys,
                         sizeof record_keys / sizeof record_keys[0],
                         record_handlers,
                         false,
                         0};

// The option menus over the Playback menu.

void check_line(pull_down& m, uint8_t line) {
    screen::move_pen(check_mark_column, int16_t(m.highlight_row + line));
    screen::draw_markup(check_mark, screen::attr_table);
}

extern pull_down playback_menu;
extern pull_down speed_menu;
extern pull_down attribute_menu;

void close_options_and_step(int8_t step) {
    open_menu->close = true;
    playback_menu.close = true;
    step_bar(step);
}
void close_options_and_step_left() { close_options_and_step(-1); }
void close_options_and_step_right() { close_options_and_step(1); }

template <uint8_t I>
void choose_speed() {
    engine::playback_speed = engine::speed(I);
    check_line(speed_menu, I);
    speed_menu.close = true;
}

template <uint8_t I>
void choose_attribute_checking() {
    engine::attribute_checking = I == 1;
    check_line(attribute_menu, I);
    attribute_menu.close = true;
}

#define OPTION_MOVES \
    key_enter, key_up, key_up_e0, key_down, key_down_e0, key_esc, key_left, key_left_e0, key_right, key_right_e0
#define OPTION_MOVE_HANDLERS                                                                          \
    run_highlighted, item_up, item_up, item_down, item_down, close_menu, close_options_and_step_left, \
        close_options_and_step_left, close_options_and_step_right, close_options_and_step_right

const handler speed_items[] = {choose_speed<0>, choose_speed<1>, choose_speed<2>,
                               choose_speed<3>, choose_speed<4>, choose_speed<5>};
const uint16_t speed_keys[] = {character_key('m'), character_key('M'), character_key('f'), character_key('F'),
                               character_key('t'), character_key('T'), character_key('s'), character_key('S'),
                               character_key('h'), character_key('H'), character_key('l'), character_key('L'),
                               OPTION_MOVES};
const handler speed_handlers[] = {screen::error_beep, choose_speed<0>,     choose_speed<0>, choose_speed<1>,
                                  choose_speed<1>,    choose_speed<2>,     choose_speed<2>, choose_speed<3>,
                                  choose_speed<3>,    choose_speed<4>,     choose_speed<4>, choose_speed<5>,
                                  choose_speed<5>,    OPTION_MOVE_HANDLERS};
static_assert(sizeof speed_handlers / sizeof speed_handlers[0] == sizeof speed_keys / sizeof speed_keys[0] + 1);

const handler attribute_items[] = {choose_attribute_checking<0>, choose_attribute_checking<1>};
const uint16_t attribute_keys[] = {character_key('d'), character_key('D'), character_key('e'), character_key('E'),
                                   OPTION_MOVES};
const handler attribute_handlers[] = {screen::error_beep,           choose_attribute_checking<0>,
                                      choose_attribute_checking<0>, choose_attribute_checking<1>,
                                      choose_attribute_checking<1>, OPTION_MOVE_HANDLERS};
static_assert(sizeof attribute_handlers / sizeof attribute_handlers[0] ==
              sizeof attribute_keys / sizeof attribute_keys[0] + 1);

pull_down speed_menu = {speed_menu_box,
                        19,
                        5,
                        20,
                        6,
                        22,
                        55,
                        9,
                        6,
                        speed_items,
                        nullptr,
                        speed_keys,
                        sizeof speed_keys / sizeof speed_keys[0],
                        speed_handlers,
                        false,
                        0};
pull_down attribute_menu = {attribute_menu_box,
                            19,
                            6,
                            20,
                            7,
                            22,
                            55,
                            5,
                            2,
                            attribute_items,
                            nullptr,
                            attribute_keys,
                            sizeof attribute_keys / sizeof attribute_keys[0],
                            attribute_handlers,
                            false,
                            0};

void check_current_speed() { check_line(speed_menu, uint8_t(engine::playback_speed)); }
void check_current_attribute_checking() { check_line(attribute_menu, engine::attribute_checking ? 1 : 0); }

// Runs an option menu over the Playback menu, which is drawn again with its
// highlight on the option's line unless the option closed it too.
void run_option_menu(pull_down& option, void (*check_current)()) {
    run_menu(option, check_current);
    if (!playback_menu.close) draw_menu(playback_menu);
}

// Playback menu.

void data_file_playback() {
    engine::batch_mode = 0;
    build_pick_list(pick_scripts);
    pick_dialog();
}
void batch_file_playback() {
    engine::batch_mode = 1;
    build_pick_list(pick_batch_lists);
    pick_dialog();
}
void set_playback_speed() { run_option_menu(speed_menu, check_current_speed); }
void set_attribute_checking() { run_option_menu(attribute_menu, check_current_attribute_checking); }

const handler playback_items[] = {data_file_playback, batch_file_playback, set_playback_speed, set_attribute_checking};
const char* const playback_help[] = {data_file_playback_help_text, batch_file_playback_help_text,
                                     set_playback_speed_help_text, attribute_checking_help_text};
const uint16_t playback_keys[] = {character_key('d'), character_key('D'), character_key('b'),
                                  character_key('B'), character_key('s'), character_key('S'),
                                  character_key('a'), character_key('A'), MENU_MOVES};
const handler playback_handlers[] = {screen::error_beep,
                                     select_and_run<&playback_menu, 0>,
                                     select_and_run<&playback_menu, 0>,
                                     select_and_run<&playback_menu, 1>,
                                     select_and_run<&playback_menu, 1>,
                                     select_and_run<&playback_menu, 2>,
                                     select_and_run<&playback_menu, 2>,
                                     select_and_run<&playback_menu, 3>,
                                     select_and_run<&playback_menu, 3>,
                                     MENU_MOVE_HANDLERS};
static_assert(sizeof playback_handlers / sizeof playback_handlers[0] ==
              sizeof playback_keys / sizeof playback_keys[0] + 1);

pull_down playback_menu = {playback_menu_box,
                           16,
                           1,
                           17,
                           2,
                           22,
                           27,
                           7,
                           4,
                           playback_items,
                           playback_help,
                           playback_keys,
                           sizeof playback_keys / sizeof playback_keys[0],
                           playback_handlers,
                           false,
                           0};

// Debug menu: its highlighted item is the debug kind.

void run_until_error() {
    engine::debug_kind = engine::debug_mode::run_until_error;
    build_pick_list(pick_scripts);
    pick_dialog();
}
void single_step_debug() {
    engine::debug_kind = engine::debug_mode::single_step;
    build_pick_list(pick_scripts);
    pick_dialog();
}

extern pull_down debug_menu;
const handler debug_items[] = {run_until_error, single_step_debug};
const char* const debug_help[] = {run_until_error_help_text, single_step_debug_help_text};
const uint16_t debug_keys[] = {character_key('r'), character_key('R'), character_key('s'), character_key('S'),
                               MENU_MOVES};
const handler debug_handlers[] = {screen::error_beep,
                                  select_and_run<&debug_menu, 0>,
                                  select_and_run<&debug_menu, 0>,
                                  select_and_run<&debug_menu, 1>,
                                  select_and_run<&debug_menu, 1>,
                                  MENU_MOVE_HANDLERS};
static_assert(sizeof debug_handlers / sizeof debug_handlers[0] == sizeof debug_keys / sizeof debug_keys[0] + 1);

pull_down debug_menu = {debug_menu_box,
                        29,
                        1,
                        30,
                        2,
                        22,
                        55,
                        5,
                        2,
                        debug_items,
                        debug_help,
                        debug_keys,
                        sizeof debug_keys / sizeof debug_keys[0],
                        debug_handlers,
                        false,
                        0};

// Editors menu.

void data_file_editor() { start_script_editor(); }
void batch_file_editor() {
    build_pick_list(pick_batch_lists);
    pick_dialog();
}

extern pull_down editors_menu;
const handler editors_items[] = {data_file_editor, batch_file_editor};
const char* const editors_help[] = {data_file_editor_help_text, batch_file_editor_help_text};
const uint16_t editors_keys[] = {character_key('d'), character_key('D'), character_key('b'), character_key('B'),
                                 MENU_MOVES};
const handler editors_handlers[] = {screen::error_beep,
                                    data_file_editor,
                                    data_file_editor,
                                    select_and_run<&editors_menu, 1>,
                                    select_and_run<&editors_menu, 1>,
                                    MENU_MOVE_HANDLERS};
static_assert(sizeof editors_handlers / sizeof editors_handlers[0] == sizeof editors_keys / sizeof editors_keys[0] + 1);

pull_down editors_menu = {editors_menu_box,
                          50,
                          1,
                          51,
                          2,
                          21,
                          25,
                          5,
                          2,
                          editors_items,
                          editors_help,
                          editors_keys,
                          sizeof editors_keys / sizeof editors_keys[0],
                          editors_handlers,
                          false,
                          0};

// Opening from the bar.

void open_pull_down(uint8_t item, engine::operation_mode mode, pull_down& m) {
    move_bar(item);
    engine::menu_mode = mode;
    run_menu(m);
}

void open_record() { open_pull_down(bar_record, engine::operation_mode::record, record_menu); }
void open_playback() { open_pull_down(bar_playback, engine::operation_mode::playback, playback_menu); }
void open_debug() { open_pull_down(bar_debug, engine::operation_mode::debug, debug_menu); }
void open_editors() { open_pull_down(bar_editors, engine::operation_mode::editors, editors_menu); }

void exit_question() {
    move_bar(bar_exit);
    draw_box(exit_box_column, exit_box_row, exit_question_box);
    screen::place_cursor(exit_answer_column, exit_answer_row);
    screen::set_cursor_shape(screen::display_state.startup_cursor);
    for (;;) {
        const uint16_t key = screen::get_key();
        const char answer = char(key);
        if (answer == 'Y' || answer == 'y' || key == key_enter) {
            hand_over_screen();
            kernel::exit_program(0);
        }
        if (answer == 'N' || answer == 'n' || key == key_esc) break;
        screen::error_beep();
    }
    erase_to_desktop(exit_box_column, exit_box_row, 50, 4);
    screen::hide_cursor();
}

const bar_entry bar_table[bar_item_count] = {
    {3, 8, open_record, record_help_text},  {15, 10, open_playback, playback_help_text},
    {28, 7, open_debug, debug_help_text},   {49, 9, open_editors, editors_help_text},
    {66, 6, exit_question, exit_help_text},
};

void open_highlighted() { bar_table[bar_item].open(); }
void bar_help() { show_help_box(bar_table[bar_item].help); }
void bar_left() { step_bar(-1); }
void bar_right() { step_bar(1); }

const uint16_t bar_keys[] = {character_key('r'),
                             character_key('R'),
                             character_key('p'),
                             character_key('P'),
                             character_key('d'),
                             character_key('D'),
                             character_key('e'),
                             character_key('E'),
                             character_key('x'),
                             character_key('X'),
                             key_left,
                             key_left_e0,
                             key_right,
                             key_right_e0,
                             key_tab,
                             key_enter,
                             key_down,
                             key_down_e0,
                             key_f1};
const handler bar_handlers[] = {screen::error_beep, open_record,      open_record,      open_playback,    open_playback,
                                open_debug,         open_debug,       open_editors,     open_editors,     exit_question,
                                exit_question,      bar_left,         bar_left,         bar_right,        bar_right,
                                bar_right,          open_highlighted, open_highlighted, open_highlighted, bar_help};
static_assert(sizeof bar_handlers / sizeof bar_handlers[0] == sizeof bar_keys / sizeof bar_keys[0] + 1);

}  // namespace

void close_open_menu() { open_menu->close = true; }
void redraw_open_menu() { draw_menu(*open_menu); }

void repaint_menus() {
    screen::read_video_state();
    cover_screen();
    draw_menu_screen();
    toggle_bar();
    if (open_menu) redraw_open_menu();
    screen::hide_cursor();
}

void menu_bar_loop() {
    open_menu = nullptr;
    draw_menu_screen();
    menu_exit = false;
    bar_item = bar_record;
    toggle_bar();
    while (!menu_exit) {
        screen::hide_cursor();
        const uint16_t key = screen::get_key();
        if (!desktop_cleared) {
            desktop_cleared = true;
            erase_to_desktop(2, 2, 78, 21);
        }
        bar_handlers[screen::find_key(key, bar_keys, sizeof bar_keys / sizeof bar_keys[0])]();
    }
    hand_over_screen();
}

}  // namespace frontend
