// The playback log: one text file of result lines, opened, appended to and closed for every line.
#pragma once

#include <stdint.h>

#include "vellimar/engine/settings.h"

namespace engine {

// Named after the script, or after the batch list in batch playback.
extern char log_file_name[companion_name_capacity];

// The longest line is "File ", a name and " is not compatible with this
// revision" and its line end.
constexpr uint16_t log_line_capacity = companion_name_capacity + 24;

// Appends `text` as it stands; nothing while a debug mode plays. When the
// log can be neither opened nor created, says so on the bottom row and the
// line is lost. When a line does not reach the disk whole (a full disk),
// says "Cannot write" there, and no later line of the run is written.
void log_line(const char* text);
// "Passed" or "Failed", with the line end.
void log_verdict(bool failed);
// Appends one line of the catalogue: `before`, a name or a number, and
// `after`, cut at the line's capacity.
void log_joined(const char* before, const char* name, const char* after);
void log_joined(const char* before, int16_t number, const char* after);
// "Can't open NAME", without a line end: the next line begins with its own,
// except another refusal, which ends this one first.
void log_refusal(const char* name);

// While DOS may not be used (the program under test is inside a console
// read that file work would corrupt), lines wait in memory, in order.
extern bool log_deferred;
constexpr uint16_t pending_log_capacity = 512;
// Writes the lines that waited; DOS must be usable.
void flush_pending_log();
bool is_log_pending();
// Forgets the lines kept back: a new run on a machine started afresh.
void reset_playback_log();

// A run starts from an empty log, so that it holds this run's lines only.
// Debug playback leaves an existing log alone.
void delete_log();

}  // namespace engine
