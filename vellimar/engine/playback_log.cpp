// Appending to the playback log, line by line, so that a crash or a reset keeps every line written before it.
#include "vellimar/engine/playback_log.h"

#include "files/dos_files.h"
#include "platform/image.h"
#include "text/strings.h"
#include "vellimar/engine/comparison.h"
#include "vellimar/engine/handle_streams.h"
#include "vellimar/engine/playback_options.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/screen/blocks.h"
#include "vellimar/screen/screen.h"

namespace engine {

// start_playback fills this before it calls delete_log, which deletes whatever file is named here.
char log_file_name[companion_name_capacity];
// The player clears this once it has taken DOS and sets it again as each activation ends.
bool log_deferred = false;

namespace {

PLAYER_DATA char line_buffer[log_line_capacity];
PLAYER_DATA char pending_lines[pending_log_capacity];
uint16_t pending_length = 0;
// The last line written is a refusal, which has no line end of its own.
bool refusal_unended = false;

PLAYER_CODE void join(const char* before, const char* name, const char* after) {
    line_buffer[0] = 0;
    const char* const parts[] = {before, name, after};
    for (const char* part : parts)
        text::append_string_limited(line_buffer, part,
                                    int16_t(log_line_capacity - 1 - text::string_length(line_buffer)));
}

// Set once a line did not reach the disk whole: the lines after it are not
// written either, so the log is cut where it failed and never looks whole
// with a line missing in the middle.
bool log_cut = false;

// Written in two parts: the line being written may be in line_buffer.
PLAYER_CODE void show_log_failure(const char* failure) {
    screen::read_video_state();
    screen::display_state.column = 0;
    screen::display_state.row = 24;
    screen::write_text(failure);
    screen::write_text(log_file_name);
}

// A line that does not fit any more is lost, as one the disk refuses is.
PLAYER_CODE void keep_pending(const char* text) {
    while (*text && pending_length < pending_log_capacity) pending_lines[pending_length++] = *text++;
}

PLAYER_CODE void write_to_log(const char* text, uint16_t length) {
    if (log_cut) {
        show_log_failure("Cannot write ");
        return;
    }
    uint16_t handle = open_for_appending(log_file_name);
    if (files::dos_error != 0) {
        show_log_failure("Cannot create ");
        return;
    }
    const uint32_t whole = files::seek_file(handle, 0, 0, files::seek_from_current) + length;
    files::write_file(handle, text, length);
    files::close_file(handle);
    // A full disk sets no error: it writes fewer bytes, or (DOSBox, whose
    // writes are buffered) takes them all and loses them on closing. Only
    // the size read back tells.
    handle = files::open_file_for_reading(log_file_name);
    log_cut = files::dos_error != 0;
    if (!log_cut) {
        log_cut = files::seek_file(handle, 0, 0, files::seek_from_end) != whole;
        files::close_file(handle);
    }
    if (log_cut) show_log_failure("Cannot write ");
}

// The serial copy follows the disk, so that a runner that ends the machine
// on the closing line finds it on the disk; it is sent also when the disk
// refuses the line, for the copy tells the run's end.
PLAYER_CODE void append_to_log(const char* text, uint16_t length) {
    write_to_log(text, length);
    if (playback_options) playback_options->copy_log(text, length);
}

}  // namespace

PLAYER_CODE void log_line(const char* text) {
    refusal_unended = false;
    if (debug_flash) return;
    if (log_deferred)
        keep_pending(text);
    else
        append_to_log(text, text::string_length(text));
}

PLAYER_CODE void flush_pending_log() {
    if (pending_length == 0) return;
    append_to_log(pending_lines, pending_length);
    pending_length = 0;
}

bool is_log_pending() { return pending_length != 0; }

PLAYER_CODE void reset_playback_log() {
    pending_length = 0;
    log_deferred = false;
    refusal_unended = false;
    log_cut = false;
}

void log_verdict(bool failed) { log_line(failed ? "Failed\r\n" : "Passed\r\n"); }

PLAYER_CODE void log_joined(const char* before, const char* name, const char* after) {
    join(before, name, after);
    log_line(line_buffer);
}

PLAYER_CODE void log_refusal(const char* name) {
    if (refusal_unended) log_line("\r\n");
    log_joined("Can't open ", name, "");
    refusal_unended = true;
}

PLAYER_CODE void log_joined(const char* before, int16_t number, const char* after) {
    char digits[7];
    log_joined(before, text::write_decimal(number, digits), after);
}

PLAYER_CODE void delete_log() {
    if (debug_flash) return;
    files::delete_file(log_file_name);
}

}  // namespace engine
