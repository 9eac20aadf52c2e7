// The menu bar and its pull-down menus: each menu is a box text, a
// highlighted item and a table of key words beside their handlers.
#pragma once

#include <stdint.h>

namespace frontend {

// The bar's items in their order, left to right.
enum bar_items : uint8_t { bar_record, bar_playback, bar_debug, bar_editors, bar_exit, bar_item_count };

extern uint8_t bar_item;
// Set when an operation has been started: menu_bar_loop returns.
extern bool menu_exit;

// Paints the menu screen and answers keys until an operation has been
// started (Exit ends the program from inside). Leaves the screen cleared
// in attribute 07h with the start-up cursor shape at column 0, row 0.
void menu_bar_loop();

// For the dialogs opened from a pull-down menu: the innermost open one.
void close_open_menu();
void redraw_open_menu();

// The whole menu screen again, after a child program had the screen: the
// open menu and its highlight included, the cursor hidden.
void repaint_menus();

}  // namespace frontend
