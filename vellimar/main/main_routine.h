// The main routine: the resident check, the choice of operation, the
// installation of its tasks.
#pragma once

#include <stdint.h>

#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/tasks.h"

namespace startup {

constexpr char already_present_text[] = "Vellimar is already present.";

// 0: an operation is set up and the program stays resident; 1: a copy is
// resident already (or nothing could be started); 2: the VELLIMAR
// variable holds a bad word.
uint8_t run_main_routine();

// Draws `text` at the cursor in attribute 07h and puts the cursor behind it.
void show_message(const char* text);

// The installation that ends the main routine for each kind of operation;
// the program then stays resident.
// `dos_turn`, the timer task's body while recording, runs only for the DOS
// turns the recorder asks for (null: none is asked for).
void install_recording(kernel::task_entry record_key, kernel::task_entry hot_key_body, kernel::task_entry dos_turn,
                       const uint16_t* hot_keys);
void install_playback(kernel::task_entry player_activation, kernel::task_entry hot_key_body, const uint16_t* hot_keys,
                      kernel::resident_part part);

// The record path, for a script that the front end's Record BEGIN has
// created: `script_handle` open, the header written, engine::file_name and
// engine::noted_directory naming it. Installs the key task and the hot-key
// task with `hot_key`, switches recording on and leaves the program to stay
// resident. The result is the main routine's.
uint8_t start_recording(uint16_t script_handle, uint16_t hot_key);

}  // namespace startup
