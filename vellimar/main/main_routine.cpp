// The main routine: refuses a second copy, decides what this start does and
// installs the tasks of the chosen operation.
#include "vellimar/main/main_routine.h"

#include "platform/image.h"
#include "vellimar/engine/hot_key_task.h"
#include "vellimar/engine/player.h"
#include "vellimar/engine/recorder.h"
#include "vellimar/engine/settings.h"
#include "vellimar/frontend/desktop.h"
#include "vellimar/frontend/file_dialogs.h"
#include "vellimar/frontend/hot_key_settings.h"
#include "vellimar/frontend/menus.h"
#include "vellimar/kernel/hooks.h"
#include "vellimar/kernel/keyboard_services.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/kernel/time_services.h"
#include "vellimar/kernel/timed_event.h"
#include "vellimar/main/command_line.h"
#include "vellimar/main/options_variable.h"
#include "vellimar/screen/markup.h"
#include "vellimar/screen/screen.h"

namespace startup {

void show_message(const char* text) {
    // From the BIOS cursor of the page on show, wherever the last text left
    // the logical one.
    screen::read_video_state();
    screen::display_state.column = int16_t(screen::display_state.found_column);
    screen::display_state.row = int16_t(screen::display_state.found_row);
    screen::display_state.attribute = screen::clean_screen_attribute;
    screen::draw_markup(text);
    screen::sync_cursor();
}

RECORDING_STARTUP void install_recording(kernel::task_entry record_key, kernel::task_entry hot_key_body,
                                         kernel::task_entry dos_turn, const uint16_t* hot_keys) {
    kernel::keep_resident(kernel::task_stack_pool(), kernel::task_pool_bytes, kernel::resident_part::recorder);
    kernel::install_key_task(record_key, kernel::task_pool_bytes, kernel::key_refusal);
    if (dos_turn) kernel::install_timer_task(dos_turn, kernel::task_pool_bytes, 0x01);
    kernel::install_hot_key_task(hot_keys, hot_key_body, kernel::task_pool_bytes, 0x7F);
    kernel::recording_on();
}

void install_playback(kernel::task_entry player_activation, kernel::task_entry hot_key_body, const uint16_t* hot_keys,
                      kernel::resident_part part) {
    kernel::keep_resident(kernel::task_stack_pool(), kernel::task_pool_bytes, part);
    kernel::install_timer_task(player_activation, kernel::task_pool_bytes, 0x01);
    kernel::schedule_event(engine::first_activation_delay);
    kernel::install_hot_key_task(hot_keys, hot_key_body, kernel::task_pool_bytes, 0x7F);
}

RECORDING_STARTUP uint8_t start_recording(uint16_t script_handle, uint16_t hot_key) {
    // Tones need the calibrated wait, and the popup reads the keys of an
    // enhanced keyboard too.
    kernel::calibrate_delay();
    kernel::detect_enhanced_keyboard();
    // Before any of the recorder runs: it lies in the file where the player
    // does not.
    platform::load_recorder_code();
    engine::begin_recording(script_handle);
    const uint16_t hot_keys[] = {hot_key, 0};
    install_recording(engine::record_key, engine::hot_key_body, engine::recorder_dos_turn, hot_keys);
    return 0;
}

uint8_t run_main_routine() {
    if (kernel::find_resident_copy(kernel::program_id) != 0) {
        show_message(already_present_text);
        return 1;
    }
    const char* word = single_command_word();
    // A headless run's options; a word there that means nothing ends a
    // start with a command word, so that a typo never passes for a plain
    // run, while the menus start anyway.
    bool record = false;
    if (!apply_options_variable(word != nullptr, record)) return 2;
    if (word == nullptr) {
        frontend::cover_screen();
        // Tones need the calibrated wait, and the menus read the keys of
        // an enhanced keyboard too.
        kernel::calibrate_delay();
        kernel::detect_enhanced_keyboard();
    }
    frontend::load_hot_key();
    // RECORD in the variable records into the word, without the menus and
    // without a description.
    if (word && record) return record_named_script(word, header_without_description(), frontend::hot_key);
    if (word) return play_from_command_line(word);
    frontend::menu_bar_loop();
    // What the menus started, once they have handed the screen back.
    if (engine::menu_mode == engine::operation_mode::record)
        return start_recording(frontend::recording_script, frontend::hot_key);
    return play_from_menus();
}

}  // namespace startup
