// The actual-screens file, and the table that turns the options on; what the
// player does to settle a screen is in the player.
#include "vellimar/engine/playback_options.h"

#include "files/dos_files.h"
#include "platform/image.h"
#include "platform/pc.h"
#include "script/actual_screens.h"
#include "script/companion_names.h"
#include "vellimar/engine/capture_room.h"
#include "vellimar/engine/handle_streams.h"
#include "vellimar/engine/live_screen.h"
#include "vellimar/engine/playback_log.h"
#include "vellimar/engine/player.h"
#include "vellimar/engine/serial_log.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/screen/screen.h"

namespace engine {

const playback_option_routines* playback_options = nullptr;

namespace {

OPTIONS_DATA char actual_file_name[companion_name_capacity];
OPTIONS_DATA playback_option_routines option_routines;

// What waits for DOS. A comparison on the live screen inside a console read
// is made only with the capture read ahead, and there is one of each kind:
// so at most one screen and one palette wait, and the screen's mask is still
// the compared one when DOS comes. Its cells, packed, wait in the idle room.
struct pending_screen {
    bool waiting;
    bool full_mask;      // no expected capture to take the mask from
    bool after_palette;  // a palette waited already when the screen came
    script::script_record tail;
    uint16_t start;
    uint16_t size;
};
OPTIONS_DATA pending_screen waiting_screen;
OPTIONS_DATA bool palette_waiting;
OPTIONS_DATA uint16_t waiting_palette_number;
OPTIONS_DATA script::palette_capture actual_palette;

// A capture with no expected one to take the mask from shows every cell as
// compared.
OPTIONS_CODE bool write_mask(const script::byte_sink& sink, bool full_mask, const script::script_record& tail) {
    uint8_t full[64];
    for (uint8_t& byte : full) byte = 0xFF;
    const uint8_t* mask = compared_mask().bytes;
    // Behind the rows the capture room holds lie bytes no cell reads.
    const uint16_t room = full_mask ? 0 : capture_mask_room();
    uint16_t count;
    for (uint16_t at = 0; at < script::actual_screen_tail_offset; at = uint16_t(at + count)) {
        count = uint16_t(script::actual_screen_tail_offset - at);
        if (count > sizeof full) count = sizeof full;
        if (at < room && count > room - at) count = uint16_t(room - at);
        if (!sink.write(sink.context, at < room ? mask + at : full, count)) return false;
    }
    return sink.write(sink.context, tail.bytes, script::record_size);
}

// Packs the live screen as compared, the cursor kept where it is.
OPTIONS_CODE bool pack_screen_now(const script::byte_sink& sink, uint16_t columns) {
    screen::read_video_state();
    screen::push_cursor();
    screen::hide_cursor();
    const bool packed = pack_live_screen(sink, columns);
    screen::pop_cursor();
    return packed;
}

// A sink that only counts, so that the cells are packed into the idle room
// only when they fit it whole: the room holds the compared capture's cells,
// which a screen that cannot wait is compared with again.
OPTIONS_CODE bool count_bytes(void* context, const uint8_t*, uint16_t count) {
    *static_cast<uint32_t*>(context) += count;
    return true;
}

// Holds the live screen until DOS may be used; false when it does not fit.
OPTIONS_CODE bool hold_live_screen(bool full_mask, const script::script_record& tail, uint16_t columns) {
    if (waiting_screen.waiting) return false;
    uint32_t size = 0;
    pack_screen_now({&size, count_bytes}, columns);
    script::memory_sink memory = idle_room_left();
    if (size > memory.capacity) return false;
    if (!pack_screen_now(script::make_byte_sink(memory), columns)) return false;
    waiting_screen = {true, full_mask, palette_waiting, tail, keep_in_idle_room(memory), uint16_t(memory.size)};
    return true;
}

OPTIONS_CODE void write_waiting_screen(const script::byte_sink& sink) {
    if (write_mask(sink, waiting_screen.full_mask, waiting_screen.tail))
        sink.write(sink.context, idle_room_at(waiting_screen.start), waiting_screen.size);
}

}  // namespace

OPTIONS_CODE bool keep_actual_screen(const script::script_record& record, comparison_result result,
                                     uint16_t live_cursor, uint16_t live_columns, uint16_t page_length, int16_t number,
                                     const uint8_t* snapshot, uint16_t snapshot_size) {
    if (!keep_actual_screens || result.found == capture_found::no_screen_file) return true;
    if (!result.failed && !screen_size_differs(record, live_columns, page_length) &&
        !cursor_differs(record, live_cursor))
        return true;
    // A kept comparison whose live screen did not fit the pool has no cells
    // to show.
    if (snapshot && snapshot_size == 0) return true;
    const script::script_record tail = script::make_actual_screen_tail(
        uint8_t(live_columns), page_length, uint8_t(live_cursor), uint8_t(live_cursor >> 8), uint16_t(number));
    const bool full_mask = result.found == capture_found::no_capture;
    // Kept comparisons are made when DOS may be used.
    if (log_deferred) return hold_live_screen(full_mask, tail, live_columns);
    uint16_t handle = open_for_appending(actual_file_name);
    if (files::dos_error != 0) return true;
    const script::byte_sink sink = make_file_sink(handle);
    if (write_mask(sink, full_mask, tail)) {
        if (snapshot)
            sink.write(sink.context, snapshot, snapshot_size);
        else
            pack_screen_now(sink, live_columns);
    }
    files::close_file(handle);
    return true;
}

namespace {

OPTIONS_CODE void keep_palette_capture(comparison_result result, int16_t number, const uint8_t* registers) {
    if (!keep_actual_screens || !result.failed || result.found == capture_found::no_screen_file) return;
    if (registers)
        for (uint16_t i = 0; i < script::palette_registers; ++i) actual_palette.registers[i] = registers[i];
    else
        read_live_palette(actual_palette);
    waiting_palette_number = uint16_t(number);
    if (log_deferred) {
        palette_waiting = true;
        return;
    }
    uint16_t handle = open_for_appending(actual_file_name);
    if (files::dos_error != 0) return;
    script::write_actual_palette_capture(make_file_sink(handle), actual_palette, waiting_palette_number);
    files::close_file(handle);
}

}  // namespace

OPTIONS_CODE void keep_actual_palette(comparison_result result, int16_t number) {
    keep_palette_capture(result, number, nullptr);
}

namespace {

OPTIONS_CODE void keep_deferred_capture(const deferred_comparison& entry, comparison_result result) {
    const uint8_t* snapshot = idle_room_at(entry.snapshot_start);
    if (script::kind_of(entry.record) == script::record_kind::screen)
        keep_actual_screen(entry.record, result, entry.cursor_position, entry.live_columns, entry.page_length,
                           entry.number, snapshot, entry.snapshot_size);
    else if (entry.snapshot_size != 0)  // a kept palette that did not fit the pool has no registers to show
        keep_palette_capture(result, entry.number, snapshot);
}

OPTIONS_CODE void write_waiting_captures() {
    if (!waiting_screen.waiting && !palette_waiting) return;
    uint16_t handle = open_for_appending(actual_file_name);
    if (files::dos_error == 0) {
        const script::byte_sink sink = make_file_sink(handle);
        // In the order they were compared.
        if (palette_waiting && waiting_screen.after_palette)
            script::write_actual_palette_capture(sink, actual_palette, waiting_palette_number);
        if (waiting_screen.waiting) write_waiting_screen(sink);
        if (palette_waiting && !waiting_screen.after_palette)
            script::write_actual_palette_capture(sink, actual_palette, waiting_palette_number);
        files::close_file(handle);
    }
    waiting_screen.waiting = false;
    palette_waiting = false;
}

// The comparisons kept for later were compared after those that waited, and
// each is written as it is made.
OPTIONS_CODE void write_pending_actuals() {
    write_waiting_captures();
    make_deferred_comparisons(keep_deferred_capture);
}

OPTIONS_CODE void start_actual_file() {
    waiting_screen.waiting = false;
    palette_waiting = false;
    stop_settling();
    if (!keep_actual_screens) return;
    script::make_companion_name(actual_file_name, companion_name_capacity, file_name, noted_directory,
                                script::actual_file_extension);
    files::delete_file(actual_file_name);
}

}  // namespace

// Filled field by field rather than from a constant table, which would be
// kept data referring to the options' code in the layouts that drop it.
OPTIONS_STARTUP void use_playback_options() {
    if (settle_ticks == 0 && !keep_actual_screens && !serial_log) return;
    // Before any of it runs; from here the start-up calls no optional code
    // but what the options share (the start of the playback deletes files,
    // the screen handed over is cleared and gets its cursor).
    platform::load_options_code();
    option_routines.act_on_comparison = act_on_comparison_with_options;
    option_routines.start_script = start_actual_file;
    option_routines.write_pending = write_pending_actuals;
    option_routines.copy_log = send_to_serial;
    playback_options = &option_routines;
}

}  // namespace engine
