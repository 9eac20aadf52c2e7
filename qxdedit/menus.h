// The two-level menu system: the main bar, the Data, File and Special bars with their item boxes, Help and Exit.
#pragma once

#include <stdint.h>

namespace qxdedit {

struct menu_state {
    uint16_t level = 0;      // 0 main bar, else the chosen main item: 1 Data, 2 File, 3 Special, 4 Help, 5 Exit
    uint16_t main_item = 1;  // the highlighted main item, 1-5
    uint16_t sub_item = 1;   // the highlighted item of the active submenu bar
    // The first column of the prompt of the item box on screen (row 4).
    uint8_t prompt_column = 0;
    // The key that chose a Data item: Fn11 and Fn12 take their variant from it.
    uint16_t data_key = 0;
};
extern menu_state menu;

constexpr uint16_t exit_confirmed = 27;

// One pass of the menu system; exit_confirmed when the user left with Y.
uint16_t start_loop();
uint16_t main_menu(uint16_t key);
uint16_t data_menu(uint16_t key);
uint16_t file_menu(uint16_t key);
uint16_t special_menu(uint16_t key);
uint16_t help_menu(uint16_t key);
uint16_t exit_menu();

void put_up_top_line();
void put_up_second_line();
// The screen as it is, in mono for "N" or "n", in colour for anything else.
void vidd(char letter);

}  // namespace qxdedit
