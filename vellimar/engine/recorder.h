// The recorder: every key the program under test reads becomes a key record
// with its delay, the records go to the script in 512-byte blocks when DOS
// may be used, and the popup's actions add captures, delays and the end.
#pragma once

#include <stdint.h>

#include "script/records.h"

namespace engine {

// The BIOS tick count wraps to zero at midnight after this many ticks.
constexpr uint32_t ticks_per_day = 0x1800B0;
// No measured delay is recorded shorter than this.
constexpr uint32_t least_recorded_delay = 5;
// A pause this long or longer does not fit a key record's 16-bit delay.
constexpr uint32_t longest_record_delay = 0xFFFF;

// Keys are recorded only while set; Suspend and Resume switch it.
extern bool recording_active;
// Set while the popup is open: keys then are the tester's.
extern bool popup_active;
// BIOS tick count of the last recorded event, and the delay last measured
// or entered.
extern uint32_t last_event_time;
extern uint32_t current_delay;

enum class capture_kind : uint8_t { full_screen, disable_areas, enable_areas };

// What the front end's Record BEGIN leaves: `script_handle` open for
// writing, its header written, file_name and noted_directory naming it. A
// screen file left under the script's name is deleted, since its captures
// would be paired with the new records. Start-up only.
void begin_recording(uint16_t script_handle);

// The rest stays resident only with the optional part (platform/image.h):
// the core reaches it through the task bodies the main routine installs
// and the popup pointer begin_recording fills.

// The time since the last event, corrected for midnight and at least 5
// ticks, becomes current_delay; a pause of 65,536 ticks or more is
// appended as a record of `kind` (delay or end) holding it, and every end
// record holds its delay so, after which current_delay is 5.
void measure_delay(script::record_kind kind);
// Into the current block of the ring; where it went, or null when the ring
// is full (the record is counted as missing, error tune and mark) or the
// script takes no more.
script::script_record* append_record(const script::script_record& record);
// Nothing the recorder does holds a key back or waits for DOS: what needs
// DOS (full blocks, a capture, the close) is written now when DOS may be
// used, or else at the next DOS turn (kernel::request_dos_turn), which the
// timer task gives to recorder_dos_turn.
void write_when_dos_allows();
uint16_t recorder_dos_turn(uint16_t argument);
// The key task's body: records `key_word` unless the popup is open or
// recording is suspended, and always releases the key to the program.
uint16_t record_key(uint16_t key_word);

// The popup's actions on the script.
// A screen record with the geometry and the cursor read at the hot key;
// its delay is measured now.
script::script_record prepare_screen_record();
// Builds the mask of `kind` (the mask editor for the two kinds of areas),
// takes the capture and appends the record; the capture is written to the
// screen file with the next DOS work, before the block that holds its
// record. 1 when the editor was cancelled, the capture could not be taken
// or has no room, or another capture still waits for DOS.
uint8_t record_screen_capture(const script::script_record& record, capture_kind kind);
uint8_t record_palette_capture();
void record_time_delay(uint32_t ticks);
// The time since the last event goes into current_delay, unrecorded, and
// the next delay counts from now.
void reset_timer();
void suspend_recording();
void resume_recording();
// Appends the end record and ends recording; what is left is written, the
// script closed and the removal of the resident copy armed once DOS may be
// used.
void exit_recording();
// A reset record, then Exit Recording.
void record_warm_boot();
// Exit Recording has closed the script.
bool recording_ended();

// Clears the recorder's state; used by host tests.
void reset_recorder();

}  // namespace engine
