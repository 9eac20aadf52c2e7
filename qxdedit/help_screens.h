// The help screens: three pages for the main bar and one box each for the Data, File and Special menus.
#pragma once

namespace qxdedit {

// The main bar's pages over the Help window, a key after each of the first
// two. False when Esc on page 1 or 2 ended the help early; after page 3
// the help level's own key leads back.
bool help_main();
// Each draws its text in its menu's Help box and waits for a key.
void help_data();
void help_file();
void help_special();

}  // namespace qxdedit
