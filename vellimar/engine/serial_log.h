// A copy of the playback log on the first serial port, for a runner that
// cannot read the log's disk while DOS runs (an emulator booting an image).
// One of the options of a headless run (playback_options.h): only a
// playback that keeps them sends it.
#pragma once

#include <stdint.h>

namespace engine {

// Set by the VELLIMAR variable's SERIAL word.
extern bool serial_log;

// Sends `text` to COM1 when `serial_log` is set and the BIOS knows a COM1;
// a port that does not take a byte in time loses the rest of the text, so
// that a missing or stuck port never stops playback.
void send_to_serial(const char* text, uint16_t length);

}  // namespace engine
