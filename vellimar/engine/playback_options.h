// What a headless run may ask of playback beyond the plain one: comparisons
// retried while the screen settles, the live screens of comparisons that
// did not pass kept in the actual-screens file, and the log's copy on COM1.
// All of it is the options' code and data (platform/image.h), which only a
// playback with options keeps, in place of the debug windows and the
// recorder's popups; the core reaches it through `playback_options`, null
// unless an option was given.
#pragma once

#include <stdint.h>

#include "script/records.h"
#include "vellimar/engine/comparison.h"

namespace engine {

struct playback_option_routines {
    // Acts on a screen or palette record in place of the plain player; false
    // when the record is held (the next activation is scheduled) and acted
    // on again.
    bool (*act_on_comparison)(const script::script_record& record, bool later);
    // A script starts playing: its actual-screens file goes.
    void (*start_script)();
    // DOS may be used: what waited in memory goes to the file, and the
    // comparisons kept for later are made.
    void (*write_pending)();
    // The log was given `text`: its copy for a runner (serial_log.h).
    void (*copy_log)(const char* text, uint16_t length);
};
extern const playback_option_routines* playback_options;

// Fills `playback_options` when an option was chosen (settings.h); plain
// playback only, which then keeps everything.
void use_playback_options();

// After a palette comparison on the live palette has been logged.
void keep_actual_palette(comparison_result result, int16_t number);
// Before a screen comparison on the live screen is logged; false when its
// actual screen has no room to wait for DOS in (the capture's cell buffer),
// and the comparison is then made again once DOS may be used.
bool keep_actual_screen(const script::script_record& record, comparison_result result, uint16_t live_cursor,
                        uint16_t live_columns, uint16_t page_length, int16_t number, const uint8_t* snapshot,
                        uint16_t snapshot_size);

}  // namespace engine
