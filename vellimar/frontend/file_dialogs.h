// The file name dialogs: a new script's name and description for a
// recording, or a name typed or picked from the current directory for
// playback, debugging and the batch list editor.
#pragma once

#include <stdint.h>

namespace frontend {

// The header of the script a recording starts: its description in the first
// 71 bytes, the revision in the last two.
constexpr uint16_t description_size = 256;
constexpr int16_t description_width = 70;
extern char test_description[description_size];

// The new script's handle, open for the recorder once record_dialog has
// ended with BEGIN (menu_mode Record and menu_exit set).
extern uint16_t recording_script;

void record_dialog();
// Deletes the screen file and the log named after file_name in
// noted_directory: a new recording's records would pair with their
// captures and lines.
void delete_companion_files();
// Reads menu_mode and batch_mode; the caller has built pick_list.
void pick_dialog();
// Asks for a new drive and directory and changes to it; the key that ended
// the entry (only Enter changes anything).
uint16_t change_directory_dialog();

}  // namespace frontend
