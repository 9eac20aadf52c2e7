// The two-level menu system: the main bar, the Data, File and Special bars with their item boxes, Help and Exit.
#pragma once

#include <stdint.h>

namespace qxdedit {

extern uint16_t menu_level;  // 0 main bar, else the chosen main item: 1 Data, 2 File, 3 Special, 4 Help, 5 Exit
extern uint16_t main_item;   // the highlighted main item, 1-5
extern uint16_t sub_item;    // the highlighted item of the active submenu bar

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
