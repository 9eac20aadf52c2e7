// The actual-screens file and the choice of options; what the player does to
// settle a screen is in the player.
#include "vellimar/engine/playback_options.h"

#include "platform/image.h"
#include "platform/pc.h"
#include "script/actual_screens.h"
#include "script/companion_names.h"
#include "vellimar/engine/file_streams.h"
#include "vellimar/engine/live_screen.h"
#include "vellimar/engine/playback_log.h"
#include "vellimar/engine/player.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/screen/screen.h"

namespace engine {

const playback_option_routines* playback_options = nullptr;
OPTIONAL_RESIDENT_DATA uint16_t settle_ticks;
OPTIONAL_RESIDENT_DATA bool keep_actual_screens;

namespace {

OPTIONAL_RESIDENT_DATA char actual_file_name[companion_name_capacity];

// Captures waiting for DOS, each as it goes into the file: a screen's mask
// with its tail and its packed cells, or a palette's whole block.
OPTIONAL_RESIDENT_DATA alignas(2) uint8_t pending_actuals[pending_actuals_bytes];
OPTIONAL_RESIDENT_DATA uint16_t pending_used;
OPTIONAL_RESIDENT_DATA script::palette_capture actual_palette;

// A capture with no expected one to take the mask from shows every cell as
// compared.
OPTIONAL_RESIDENT void write_mask(const script::byte_sink& sink, const script::blockout_mask* mask,
                                  const script::script_record& tail, bool& written) {
    uint8_t full[64];
    for (uint8_t& byte : full) byte = 0xFF;
    for (uint16_t at = 0; at < script::actual_screen_tail_offset && written; at = uint16_t(at + sizeof full)) {
        uint16_t count = uint16_t(script::actual_screen_tail_offset - at);
        if (count > sizeof full) count = sizeof full;
        written = sink.write(sink.context, mask ? mask->bytes + at : full, count);
    }
    if (written) written = sink.write(sink.context, tail.bytes, script::record_size);
}

// Packs the live screen as compared, the cursor kept where it is.
OPTIONAL_RESIDENT bool pack_screen_now(const script::byte_sink& sink, uint16_t columns) {
    frontend::read_video_state();
    frontend::push_cursor();
    frontend::hide_cursor();
    const bool packed = pack_live_screen(sink, columns);
    frontend::pop_cursor();
    return packed;
}

// One screen capture into `sink`: the file itself, or the pending bytes.
OPTIONAL_RESIDENT bool write_screen_capture(const script::byte_sink& sink, const script::blockout_mask* mask,
                                            const script::script_record& tail, uint16_t columns,
                                            const uint8_t* snapshot, uint16_t snapshot_size) {
    bool written = true;
    write_mask(sink, mask, tail, written);
    if (!written) return false;
    return snapshot ? sink.write(sink.context, snapshot, snapshot_size) : pack_screen_now(sink, columns);
}

OPTIONAL_RESIDENT void append_to_actual_file(const uint8_t* bytes, uint16_t count) {
    uint16_t handle = open_for_appending(actual_file_name);
    if (kernel::dos_error != 0) return;
    kernel::write_file(handle, bytes, count);
    kernel::close_file(handle);
}

}  // namespace

OPTIONAL_RESIDENT bool keep_actual_screen(const script::script_record& record, comparison_result result,
                                          uint16_t cursor_position, uint16_t live_columns, uint16_t page_length,
                                          int16_t number, const uint8_t* snapshot, uint16_t snapshot_size) {
    if (!keep_actual_screens || result.found == capture_found::no_screen_file) return true;
    if (!result.failed && !screen_size_differs(record, live_columns, page_length) &&
        !cursor_differs(record, cursor_position))
        return true;
    // A kept comparison whose live screen did not fit the pool has no cells
    // to show.
    if (snapshot && snapshot_size == 0) return true;
    const script::script_record tail = script::make_actual_screen_tail(
        uint8_t(live_columns), page_length, uint8_t(cursor_position), uint8_t(cursor_position >> 8), uint16_t(number));
    const script::blockout_mask* mask = result.found == capture_found::no_capture ? nullptr : &compared_mask();
    if (log_deferred) {
        script::memory_sink memory{pending_actuals + pending_used, size_t(pending_actuals_bytes - pending_used), 0};
        if (!write_screen_capture(script::make_byte_sink(memory), mask, tail, live_columns, snapshot, snapshot_size))
            return false;
        pending_used = uint16_t(pending_used + memory.size);
        return true;
    }
    uint16_t handle = open_for_appending(actual_file_name);
    if (kernel::dos_error != 0) return true;
    write_screen_capture(make_file_sink(handle), mask, tail, live_columns, snapshot, snapshot_size);
    kernel::close_file(handle);
    return true;
}

namespace {

OPTIONAL_RESIDENT void keep_actual_palette(comparison_result result, int16_t number, const uint8_t* registers) {
    if (!keep_actual_screens || !result.failed || result.found == capture_found::no_screen_file) return;
    if (registers)
        for (uint16_t i = 0; i < script::palette_registers; ++i) actual_palette.registers[i] = registers[i];
    else
        read_live_palette(actual_palette);
    if (log_deferred) {
        script::memory_sink memory{pending_actuals + pending_used, size_t(pending_actuals_bytes - pending_used), 0};
        if (script::write_actual_palette_capture(script::make_byte_sink(memory), actual_palette, uint16_t(number)))
            pending_used = uint16_t(pending_used + memory.size);
        return;
    }
    uint16_t handle = open_for_appending(actual_file_name);
    if (kernel::dos_error != 0) return;
    script::write_actual_palette_capture(make_file_sink(handle), actual_palette, uint16_t(number));
    kernel::close_file(handle);
}

OPTIONAL_RESIDENT void keep_live_palette(comparison_result result, int16_t number) {
    keep_actual_palette(result, number, nullptr);
}

OPTIONAL_RESIDENT void keep_kept_comparison(const deferred_comparison& entry, comparison_result result) {
    // A kept palette that did not fit the pool has no registers to show.
    const uint8_t* snapshot = snapshot_pool + entry.snapshot_start;
    if (script::kind_of(entry.record) == script::record_kind::screen)
        keep_actual_screen(entry.record, result, entry.cursor_position, entry.live_columns, entry.page_length,
                           entry.number, snapshot, entry.snapshot_size);
    else if (entry.snapshot_size != 0)
        keep_actual_palette(result, entry.number, snapshot);
}

OPTIONAL_RESIDENT void write_pending_actuals() {
    if (pending_used == 0) return;
    append_to_actual_file(pending_actuals, pending_used);
    pending_used = 0;
}

OPTIONAL_RESIDENT void start_actual_file() {
    pending_used = 0;
    stop_settling();
    if (!keep_actual_screens) return;
    script::make_companion_name(actual_file_name, companion_name_capacity, file_name, noted_directory,
                                script::actual_file_extension);
    kernel::delete_file(actual_file_name);
}

OPTIONAL_RESIDENT_TABLE const playback_option_routines option_routines = {
    act_on_screen_with_options, start_actual_file, keep_kept_comparison, keep_live_palette, write_pending_actuals,
};

}  // namespace

STARTUP_ONLY void choose_playback_options(uint16_t settle, bool keep_actual) {
    settle_ticks = settle;
    keep_actual_screens = keep_actual;
}

STARTUP_ONLY bool playback_options_chosen() { return settle_ticks != 0 || keep_actual_screens; }

STARTUP_ONLY void use_playback_options() {
    if (playback_options_chosen()) playback_options = &option_routines;
}

}  // namespace engine
