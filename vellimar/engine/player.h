// The script player: the timer task that acts on one record per activation and paces itself by the records' delays.
#pragma once

#include <stdint.h>

#include "script/records.h"
#include "vellimar/engine/settings.h"

namespace engine {

// Unscaled delays, in ticks.
constexpr uint32_t first_activation_delay = 8;
constexpr uint32_t retry_delay = 6;
// Before each further script of a batch; scaled like a record delay.
constexpr uint32_t batch_pause = 36;

// Counts of screen and palette records met in the current script.
extern int16_t screen_number;
extern int16_t palette_number;
// The cursor of page 0 as the activation found it, column low, row high.
extern uint16_t cursor_position;
// The last script has ended; the next possible activation unloads.
extern bool finished;
// A script has ended while the copy could have been removed: from then on
// the hot key ends the playback.
extern bool unload_armed;

// A record's delay at the chosen speed.
uint32_t scale_delay(speed chosen, uint32_t delay);
void schedule_next(uint32_t delay);

// Opens the script named by file_name, derives its companion names, checks
// its revision and logs as a script start does. False when it is not played.
bool start_script();

// What the start action does once the settings are made (menus or command
// line), before the copy goes resident: the first script (or the batch) is
// prepared, or `finished` is set when there is nothing to play. The caller
// then installs player_activation as the timer task and schedules it
// first_activation_delay ticks ahead.
void start_playback();
// Forgets the script in hand and where playback stood in it: a new run on
// a machine started afresh.
void reset_player();

// The timer task's body. Before it returns it has either scheduled its next
// activation or asked for the removal of the resident copy.
uint16_t player_activation(uint16_t argument);

// A screen or palette record as the options act on it (playback_options.h):
// a screen comparison that does not pass is tried again each tick, no key
// fed, for up to settle_ticks; one whose actual screen has no room to wait
// in memory waits for DOS.
bool act_on_comparison_with_options(const script::script_record& record, bool later);
// A new script settles none of the last one's screens.
void stop_settling();

// The block ring lies idle while recording: the recorder keeps its record
// buffers in it.
constexpr uint16_t block_ring_blocks = 4;
uint8_t* idle_block_ring();

}  // namespace engine
