// Start-up and shut-down of the editor.
#include "qxdedit/editor.h"

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "qxdedit/data_entry.h"
#include "qxdedit/display_modes.h"
#include "qxdedit/file_actions.h"
#include "qxdedit/menus.h"
#include "qxdedit/screen_io.h"

namespace qxdedit {

namespace {

// Starts the editor, repeats the menu loop until the exit is confirmed and leaves a blank screen.
// The display is chosen, and menu and window state are reset, before the menu screen is drawn.
uint8_t bios_mode_byte() { return platform::peek8(platform::bios_data::video_mode); }

}  // namespace

void editor_main(const char* argument) {
    initialize();
    const uint8_t mode = bios_mode_byte();
    // argument must not be null; "" simply fails both letter tests. Modes 7 and 15 are the BIOS's
    // monochrome ones.
    if (argument[0] == 'M' || argument[0] == 'm' || mode == 7 || mode == 15)
        vidd('N');
    else
        set_display(bios_video_mode() == 7);
    entry.all_keys = 0;
    menu.level = 0;
    menu.main_item = 1;
    menu.sub_item = 1;
    data_window.dual = 0;
    clear(screen_cells - 1, cell(0xDB, 0x07));
    fill_cells(0, 0, screen_columns, cell(' ', 0x17));
    put_up_top_line();
    while (start_loop() != exit_confirmed) {}
    clear(screen_cells - 1, cell(' ', 0x07));
    cursor_pos(0, 0);
}

}  // namespace qxdedit
