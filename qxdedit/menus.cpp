// Menu bars, submenu windows and item boxes driven by tables, and the actions of Special and Exit.
#include "qxdedit/menus.h"

#include "qxdedit/data_entry.h"
#include "qxdedit/display_modes.h"
#include "qxdedit/file_actions.h"
#include "qxdedit/help_screens.h"
#include "qxdedit/print_listing.h"
#include "qxdedit/screen_io.h"
#include "qxdedit/status_area.h"
#include "qxdedit/work_area.h"
#include "text/format.h"
#include "text/strings.h"

namespace qxdedit {

menu_state menu;

namespace {

constexpr uint16_t desktop = cell(0xDB, 0x07);
constexpr uint16_t bar_fill = cell(' ', 0x17);
constexpr uint8_t bar_attribute = 0x17;
constexpr uint8_t hot_attribute = 0x1E;
constexpr uint8_t selected_attribute = 0x21;
constexpr uint8_t blinking_item = 0xA1;

struct bar_item {
    uint8_t first;  // column of the item's first character
    uint8_t hot;    // column of its hot letter
    uint8_t width;  // width less one
};

struct menu_bar {
    const char* text;
    uint8_t row, column;
    uint8_t count;
    const bar_item* items;
};

constexpr bar_item main_items[] = {{0, 0, 3}, {6, 6, 3}, {12, 12, 6}, {21, 21, 3}, {27, 28, 3}};
constexpr bar_item data_items[] = {{2, 2, 5},   {10, 10, 7}, {20, 21, 6}, {29, 29, 4},
                                   {36, 36, 3}, {42, 43, 3}, {48, 48, 4}, {55, 55, 3}};
constexpr bar_item file_items[] = {{4, 4, 3},   {10, 10, 3}, {16, 16, 5}, {24, 24, 4},
                                   {31, 31, 4}, {38, 40, 5}, {46, 47, 8}, {57, 57, 3}};
constexpr bar_item special_items[] = {{14, 14, 4}, {21, 21, 3}, {27, 27, 4}, {34, 34, 3}};

// By menu level: 0 main, 1 Data, 2 File, 3 Special.
constexpr menu_bar menu_bars[] = {
    {"Data  File  Special  Help  Exit", 0, 0, 5, main_items},
    {"Escape  All-Keys  Special  Reset  Fn11  Fn12  Setup  Help", 2, 2, 8, data_items},
    {"Open  List  Delete  Merge  Close  Header  Directory  Help", 2, 4, 8, file_items},
    {"Color  Auto  Print  Help", 2, 14, 4, special_items},
};

struct window_spec {
    rectangle area;
    uint16_t fill;
};
// By menu level 1-5.
constexpr window_spec submenu_windows[] = {
    {{1, 0, 22, 75}, cell(' ', 0x17)},  {{1, 1, 18, 75}, cell(' ', 0x17)}, {{1, 12, 16, 75}, cell(' ', 0x17)},
    {{1, 21, 17, 75}, cell(' ', 0x07)}, {{1, 20, 4, 75}, cell(' ', 0x07)},
};

struct item_box {
    rectangle area;
    const char* prompt;
};
constexpr item_box data_boxes[] = {
    {{3, 1, 20, 68}, "Status & Modes:"},
    {{3, 7, 5, 30}, "Every Key Mode"},
    {{3, 10, 5, 60}, "Alt-C-Del  Capture  Delay  Goto  Escape  Palette"},
    {{3, 24, 5, 50}, "Reset Work Area (Y/N)?:"},
    {{3, 30, 5, 40}, "F11 Key"},
    {{3, 34, 5, 44}, "F12 Key"},
    {{3, 40, 7, 65}, "Single  Dual  View"},
    {{3, 20, 19, 68}, ""},
};
constexpr item_box file_boxes[] = {
    {{3, 3, 7, 48}, "Enter File to Open:<enter>"},    {{3, 9, 16, 49}, "Enter File to List:<enter>"},
    {{3, 15, 5, 57}, "Enter File to Delete:<enter>"}, {{3, 23, 5, 63}, "Enter File to Merge:<enter>"},
    {{3, 29, 5, 72}, "Enter File to Close:<enter>"},  {{3, 2, 7, 72}, "Enter Comments 70 characters or less: <enter>"},
    {{3, 2, 7, 72}, "Enter Directory name:<enter>"},  {{3, 25, 16, 70}, ""},
};
constexpr item_box special_boxes[] = {
    {{3, 13, 5, 33}, "Color Mode: "},
    {{3, 20, 5, 45}, "Auto Save Mode: "},
    {{3, 26, 5, 66}, "Enter File to Print <enter>"},
    {{3, 28, 14, 72}, ""},
};
// By menu level 1-3.
constexpr const item_box* item_boxes[] = {data_boxes, file_boxes, special_boxes};

enum data_item : uint16_t {
    escape_item = 1,
    all_keys_item,
    special_item,
    reset_item,
    fn11_item,
    fn12_item,
    setup_item,
    data_help_item
};
enum special_item_number : uint16_t { color_item = 1, auto_item, print_item };
enum file_item_number : uint16_t { file_help_item = 8 };

const window_spec& active_window() { return submenu_windows[menu.level - 1]; }
const item_box& box_of(uint16_t item) { return item_boxes[menu.level - 1][item - 1]; }

void draw_bar(const menu_bar& bar, uint16_t selected) {
    put_text(bar.row, bar.column, bar.text, bar_attribute);
    for (uint8_t i = 0; i < bar.count; ++i) set_attributes(bar.row, bar.items[i].hot, 1, hot_attribute);
    const bar_item& chosen = bar.items[selected - 1];
    set_attributes(bar.row, chosen.first, uint16_t(chosen.width + 1), selected_attribute);
}

char hot_letter(const menu_bar& bar, uint8_t item) {
    const char c = bar.text[bar.items[item].hot - bar.column];
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

void draw_window(const rectangle& area, uint16_t fill, uint8_t frame) {
    put_up_window_data(area, fill);
    put_up_shade_data(area, cell(0xDB, 0x08));
    put_up_box_data(area, frame);
}

void win() {
    for (uint8_t row = 1; row < screen_rows; ++row) fill_cells(row, 0, screen_columns, desktop);
    put_up_top_line();
}

void win_box() {
    const window_spec& w = active_window();
    draw_window(w.area, w.fill, 0x1F);
}

void back_to_main_bar(bool escape) {
    menu.level = 0;
    menu.sub_item = 1;
    if (escape) menu.main_item = 1;
    clear(screen_cells - 1, desktop);
    fill_cells(0, 0, screen_columns, bar_fill);
    put_up_top_line();
}

void place_box_data(uint16_t item) {
    menu.sub_item = item;
    put_up_second_line();
    const item_box& box = box_of(item);
    draw_window(box.area, cell(0xDB, 0x07), 0x7F);
    menu.prompt_column = uint8_t(box.area.left + 1);
    put_chars(4, menu.prompt_column, box.prompt);
    if (menu.level == 1 && item == escape_item) set_attributes(4, menu.prompt_column, 16, 0x1F);
}

void erase_box(uint16_t item) {
    const rectangle& area = box_of(item).area;
    put_up_window_data(area, active_window().fill);
    put_up_shade_data(area, active_window().fill);
}

// The data window as it was when entry was suspended, under the Data bar.
void redraw_suspended_entry() {
    place_box_data(escape_item);
    video_s(0);
    status_routine();
    cursor_off();
}

void win_d(uint16_t item) {
    erase_box(menu.sub_item);
    menu.sub_item = item;
    put_up_second_line();
}

// The key that ends an explanation box.
void wait_for_key() { read_key(); }

// The keys every submenu bar shares; `activate` runs an item. Returns 0
// when the bar is left.
uint16_t submenu_key(uint16_t key, void (*activate)(uint16_t), void (*selection_moved)()) {
    const menu_bar& bar = menu_bars[menu.level];
    const uint16_t k = plain_key(key);
    if (k == key_right || key == key_tab || key == key_space) {
        win_d(uint16_t(menu.sub_item % bar.count + 1));
        selection_moved();
    } else if (k == key_left || key == key_shift_tab) {
        win_d(uint16_t((menu.sub_item + bar.count - 2) % bar.count + 1));
        selection_moved();
    } else if (key == key_enter || k == key_down) {
        activate(menu.sub_item);
    } else if (k == key_f1) {
        activate(bar.count);
    } else if (k == key_up || key == key_escape) {
        back_to_main_bar(key == key_escape);
        return 0;
    } else {
        for (uint8_t i = 0; i < bar.count; ++i)
            if (!is_extended(key) && upper_letter(key) == hot_letter(bar, i)) {
                activate(uint16_t(i + 1));
                break;
            }
    }
    cursor_off();
    return 1;
}

void end_entry_mode() {
    if (!entry.started) return;
    entry.started = 0;
    // The suspended data window lay in the Escape box.
    const rectangle& area = data_boxes[escape_item - 1].area;
    put_up_window_data(area, active_window().fill);
    put_up_shade_data(area, active_window().fill);
    put_up_second_line();
}

// With entry suspended, the Special popup over the data window: its box is
// laid over the window and taken away again.
void special_popup() {
    const item_box& box = box_of(special_item);
    video_sp(1);
    draw_window(box.area, cell(0xDB, 0x07), 0x7F);
    put_chars(4, uint8_t(box.area.left + 1), box.prompt);
    special();
    video_sp(0);
    // Row 7 lies in both save areas; the data window's copy is the newer.
    video_s(0);
}

void run_data_item(uint16_t item) {
    if (item == escape_item) {
        place_box_data(item);
        DATA();
        put_up_second_line();
        return;
    }
    if (entry.started) {
        switch (item) {
        case all_keys_item:
            entry.all_keys = !entry.all_keys;
            status_routine();
            cursor_off();
            return;
        case special_item: special_popup(); return;
        case fn11_item:
        case fn12_item: {
            const uint8_t chosen = function_key_scan(menu.data_key);
            put_up_function_key(chosen != 0 ? chosen : item == fn11_item ? scan_f11 : scan_f12);
            return;
        }
        default: break;
        }
    }
    place_box_data(item);
    switch (item) {
    case all_keys_item:
        entry.all_keys = !entry.all_keys;
        if (!entry.all_keys) put_chars(4, 8, " Not All Keys ");
        wait_for_key();
        break;
    case reset_item:
        if (upper_letter(read_key()) == 'Y') {
            entry.window_built = 0;
            const uint16_t open = open_script.is_open;
            open_script.is_open = 0;
            initialize();
            open_script.is_open = open;
            end_entry_mode();
        }
        break;
    case setup_item:
        setup();
        // View mode's window covers more than the Setup box.
        erase_box(escape_item);
        if (entry.started) {
            // Suspended entry goes on at line 1 of the mode chosen: the
            // window kept from before would show another current line.
            place_box_data(escape_item);
            show_from_line(1);
            video_s(1);
        }
        break;
    case data_help_item: help_data(); break;
    default:
        // Special, Fn11 and Fn12 explain themselves in their box.
        wait_for_key();
        break;
    }
    erase_box(item);
    put_up_second_line();
    if (entry.started) redraw_suspended_entry();
}

void run_file_item(uint16_t item) {
    static uint16_t (*const actions[])() = {open_file,  directory,   delete_file,   merge_file,
                                            close_file, header_file, directory_file};
    uint16_t again = 0;
    do {
        place_box_data(item);
        if (item == file_help_item)
            help_file();
        else
            again = actions[item - 1]();
        erase_box(item);
    } while (again != 0);
    put_up_second_line();
}

void show_color_prompt() { put_chars(4, menu.prompt_column, display.in_color ? "Color Mode: " : " Mono Mode:"); }

void run_special_item(uint16_t item) {
    place_box_data(item);
    if (item == color_item) {
        for (show_color_prompt(); ascii_of(read_key()) == '\r'; show_color_prompt()) vidd(display.in_color ? 'N' : 'Y');
    } else if (item == auto_item) {
        for (;;) {
            put_chars(4, 37, auto_save.on ? "On " : "Off");
            if (ascii_of(read_key()) != '\r') break;
            auto_save.on = !auto_save.on;
        }
        if (auto_save.on) save_time();
    } else if (item == print_item) {
        print();
    } else {
        help_special();
    }
    erase_box(item);
    put_up_second_line();
}

void no_change() {}

}  // namespace

void put_up_top_line() {
    set_attributes(0, 0, screen_columns, bar_attribute);
    draw_bar(menu_bars[0], menu.main_item);
    fill_cells(24, 0, screen_columns, bar_fill);
    put_text(24, 3, "F1 - Help", bar_attribute);
    set_attributes(24, 3, 2, hot_attribute);
    put_text(24, 18, "Vellimar", bar_attribute);
    put_text(24, 28, "v1.00", bar_attribute);
    put_cell(24, 79, bar_fill);
    cursor_off();
}

void put_up_second_line() {
    draw_bar(menu_bars[menu.level], menu.sub_item);
    if (menu.level == 1 && entry.started) set_attributes(2, 2, 6, blinking_item);
}

void vidd(char letter) {
    video_save_1();
    set_display(letter == 'N' || letter == 'n');
    video_save_2();
    cursor_off();
}

uint16_t main_menu(uint16_t key) {
    const uint16_t k = plain_key(key);
    uint16_t chosen = 0;
    if (k == key_right || key == key_tab || key == key_space) {
        menu.main_item = uint16_t(menu.main_item % 5 + 1);
        win();
    } else if (k == key_left || key == key_shift_tab) {
        menu.main_item = uint16_t((menu.main_item + 3) % 5 + 1);
        win();
    } else if (key == key_enter || k == key_down) {
        chosen = menu.main_item;
    } else if (k == key_f1) {
        chosen = 4;
    } else if (k == key_up || key == key_escape) {
        chosen = 5;
    } else if (!is_extended(key)) {
        for (uint8_t i = 0; i < 5; ++i)
            if (upper_letter(key) == hot_letter(menu_bars[0], i)) chosen = uint16_t(i + 1);
    }
    if (chosen != 0) {
        menu.main_item = chosen;
        put_up_top_line();
        menu.level = chosen;
        if (chosen != 5) win_box();
    }
    return 0;
}

uint16_t data_menu(uint16_t key) {
    get_keyboard_status();
    menu.data_key = key;
    if (key == key_escape) entry.started = 0;
    // Fn11 and Fn12 have more keys than their hot letters.
    if (const uint8_t scan = function_key_scan(key)) {
        // The F11 scan codes are odd, the F12 ones even.
        run_data_item(scan % 2 == 1 ? fn11_item : fn12_item);
        cursor_off();
        return 1;
    }
    return submenu_key(key, run_data_item, end_entry_mode);
}

uint16_t file_menu(uint16_t key) { return submenu_key(key, run_file_item, no_change); }

uint16_t special_menu(uint16_t key) { return submenu_key(key, run_special_item, no_change); }

uint16_t help_menu(uint16_t) {
    back_to_main_bar(false);
    return 0;
}

uint16_t exit_menu() {
    win_box();
    const uint8_t after = put_chars(2, 22, "Are you sure (Y/N)?  ");
    if (open_script.is_open) {
        char open[32];
        text::format_text(open, sizeof open, "File Open: %s.", open_script.name);
        put_chars(2, after, open);
        put_chars(3, 22, "Please Close or Y (Yes) to Exit");
    }
    for (uint8_t row = 2; row <= 3; ++row) set_attributes(row, 21, 54, 0x17);
    if (upper_letter(read_key()) == 'Y') return exit_confirmed;
    back_to_main_bar(false);
    return 0;
}

uint16_t start_loop() {
    switch (menu.level) {
    case 0: main_menu(read_key()); break;
    case 1:
        put_up_second_line();
        while (data_menu(read_key())) {}
        break;
    case 2:
        put_up_second_line();
        do get_direct();
        while (file_menu(read_key()));
        break;
    case 3:
        put_up_second_line();
        while (special_menu(read_key())) {}
        break;
    case 4:
        if (help_main())
            while (help_menu(read_key())) {}
        else
            back_to_main_bar(false);
        break;
    default: return exit_menu();
    }
    return 0;
}

}  // namespace qxdedit
