// The help texts behind F1: one house-style box for each bar item, each
// pull-down item and the file dialogs.
#pragma once

namespace frontend {

extern const char record_help_text[];
extern const char playback_help_text[];
extern const char debug_help_text[];
extern const char editors_help_text[];
extern const char exit_help_text[];
extern const char start_recording_help_text[];
extern const char set_hotkey_help_text[];
extern const char data_file_playback_help_text[];
extern const char batch_file_playback_help_text[];
extern const char set_playback_speed_help_text[];
extern const char attribute_checking_help_text[];
extern const char run_until_error_help_text[];
extern const char single_step_debug_help_text[];
extern const char data_file_editor_help_text[];
extern const char batch_file_editor_help_text[];
extern const char pick_dialog_help_text[];

}  // namespace frontend
