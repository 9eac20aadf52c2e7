// Capturing the live screen and palette into the screen file and comparing them back, cell by cell under the mask.
#include "vellimar/engine/comparison.h"

#include "files/dos_files.h"
#include "platform/bios_data_area.h"
#include "platform/image.h"
#include "platform/pc.h"
#include "script/captures.h"
#include "script/cell_packing.h"
#include "vellimar/engine/capture_room.h"
#include "vellimar/engine/debug_windows.h"
#include "vellimar/engine/handle_streams.h"
#include "vellimar/engine/highlight.h"
#include "vellimar/engine/live_screen.h"
#include "vellimar/engine/playback_log.h"
#include "vellimar/engine/playback_options.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/screen/screen.h"

namespace engine {

char screen_file_name[companion_name_capacity];
uint32_t capture_position = 0;

namespace {

// Captures read ahead of their comparisons: one screen and one palette, so
// that a screen record and a palette record can both fall due inside one
// console read.
struct loaded_capture {
    bool loaded;
    capture_found found;
    uint16_t stored_columns;  // the geometry a screen capture was written in
};
loaded_capture screen_slot;
loaded_capture palette_slot;

PLAYER_CODE loaded_capture& slot_of(script::record_kind kind) {
    return kind == script::record_kind::screen ? screen_slot : palette_slot;
}

PLAYER_DATA deferred_comparison deferred[deferred_comparisons_max];
uint16_t deferred_count = 0;

// Too large for the task stack, so it lives here.
PLAYER_DATA script::cell_unpacker unpacker;
// Live screens are packed while DOS may not be used, and a kept one is read
// back beside the capture it is compared with once DOS may: never both at
// once.
union {
    script::cell_packer packer;
    script::cell_unpacker snapshot_unpacker;
} coders;
uint16_t idle_room_used = 0;
script::palette_capture stored_palette;
script::palette_capture live_palette;
uint16_t live_row[script::max_columns];

uint16_t* stored_row(uint16_t row) { return capture_cells() + row * capture_room_columns(); }
uint8_t* idle_room() { return reinterpret_cast<uint8_t*>(capture_cells()); }

uint32_t file_position(uint16_t handle) { return files::seek_file(handle, 0, 0, files::seek_from_current); }

PLAYER_CODE void seek_to(uint16_t handle, uint32_t position) {
    files::seek_file(handle, uint16_t(position), uint16_t(position >> 16), files::seek_from_start);
}

// As much of the mask as the room holds; the rest belongs to cells that
// the room cannot hold either.
PLAYER_CODE bool read_mask(uint16_t handle) {
    const uint16_t kept = capture_mask_room() < script::mask_size ? capture_mask_room() : script::mask_size;
    if (script::read_fully(make_file_source(handle), capture_mask().bytes, kept) != kept) return false;
    if (kept < script::mask_size)
        files::seek_file(handle, uint16_t(script::mask_size - kept), 0, files::seek_from_current);
    return files::dos_error == 0;
}

// The whole cell stream is decoded, also beyond the columns kept, so that
// the capture is consumed to its end and the next one is found.
PLAYER_CODE bool read_cells(uint16_t handle, uint16_t columns) {
    start_unpacking(unpacker, make_file_source(handle));
    const uint16_t kept = capture_room_columns();
    for (uint16_t row = 0; row < live_rows; ++row) {
        uint16_t* const cells = stored_row(row);
        for (uint16_t column = 0; column < columns; ++column) {
            uint16_t cell;
            if (unpack_cell(unpacker, cell) != script::unpack_status::ok) return false;
            if (column < kept) cells[column] = cell;
        }
    }
    return true;
}

PLAYER_CODE void load_screen_capture(uint16_t handle, uint8_t recorded_columns) {
    // A record without a usable column count cannot delimit its capture;
    // then the live geometry is all there is.
    screen_slot.stored_columns =
        script::is_valid_column_count(recorded_columns) ? recorded_columns : read_live_columns();
    const bool complete = read_mask(handle) && read_cells(handle, screen_slot.stored_columns);
    screen_slot.found = complete ? capture_found::compared : capture_found::no_capture;
}

PLAYER_CODE void load_palette_capture(uint16_t handle) {
    palette_slot.found = script::read_palette_capture(make_file_source(handle), stored_palette)
                             ? capture_found::compared
                             : capture_found::no_capture;
}

PLAYER_CODE bool cells_differ(uint16_t stored, uint16_t live) {
    return attribute_checking ? stored != live : uint8_t(stored) != uint8_t(live);
}

// One pass over the compared cells. In the debug modes the mask keeps
// exactly the differing cells, and the capture's buffer keeps each of them
// as the program wrote it, for the flashing (highlight.h). A row wholly
// compared whose cells all match, the common case, costs one block compare
// instead of a mask look-up per cell; a row with nothing compared is not
// read at all.
PLAYER_CODE bool run_pass(uint16_t columns) {
    bool differed = false;
    const uint16_t row_bytes = script::mask_row_bytes(columns);
    script::blockout_mask& mask = capture_mask();
    for (uint16_t row = 0; row < live_rows; ++row) {
        uint8_t* const row_mask = mask.bytes + row * row_bytes;
        uint16_t* const stored = stored_row(row);
        bool any_compared = false, all_compared = true;
        for (uint16_t i = 0; i < row_bytes; ++i) {
            any_compared = any_compared || row_mask[i] != 0;
            all_compared = all_compared && row_mask[i] == 0xFF;
        }
        if (!any_compared) continue;
        read_live_row(row, columns, live_row);
        if (all_compared && attribute_checking && __builtin_memcmp(stored, live_row, columns * 2u) == 0) {
            if (debug_flash) __builtin_memset(row_mask, 0, row_bytes);
            continue;
        }
        for (uint16_t column = 0; column < columns; ++column) {
            if (!is_cell_compared(mask, columns, column, row)) continue;
            const uint16_t live = live_row[column];
            if (!cells_differ(stored[column], live)) {
                if (debug_flash) set_cell_compared(mask, columns, column, row, false);
                continue;
            }
            differed = true;
            if (debug_flash) stored[column] = live;
        }
    }
    return differed;
}

// The capture of `record`, read now unless it was read ahead; a capture
// that is not there fails the comparison.
PLAYER_CODE comparison_result take_loaded_capture(const script::script_record& record) {
    loaded_capture& slot = slot_of(script::kind_of(record));
    if (!slot.loaded) load_capture(record);
    slot.loaded = false;
    return {slot.found, slot.found == capture_found::no_capture};
}

}  // namespace

namespace {

// 25 rows of `columns` cells packed into `sink`: the live screen's, or the
// screen taken into the cell buffer.
bool pack_rows(const script::byte_sink& sink, uint16_t columns, bool taken) {
    start_packing(coders.packer, sink);
    bool packed = true;
    for (uint16_t row = 0; row < live_rows && packed; ++row) {
        const uint16_t* cells = live_row;
        if (taken)
            cells = stored_row(row);
        else
            read_live_row(row, columns, live_row);
        for (uint16_t column = 0; column < columns && packed; ++column)
            packed = pack_cell(coders.packer, cells[column]);
    }
    return finish_packing(coders.packer) && packed;
}

}  // namespace

OPTIONAL_RESIDENT bool pack_live_screen(const script::byte_sink& sink, uint16_t columns) {
    return pack_rows(sink, columns, false);
}

RECORDER_CODE uint8_t take_screen_capture() {
    const uint16_t columns = read_live_columns();
    if (!script::is_valid_column_count(columns) || columns > capture_room_columns()) return 0;
    for (uint16_t row = 0; row < live_rows; ++row) read_live_row(row, columns, stored_row(row));
    return uint8_t(columns);
}

RECORDER_CODE void take_palette_capture() { read_live_palette(live_palette); }

RECORDER_CODE uint8_t write_taken_screen_capture(const script::blockout_mask& mask, uint8_t columns) {
    uint16_t handle = open_for_appending(screen_file_name);
    if (files::dos_error != 0) return 1;
    const script::byte_sink sink = make_file_sink(handle);
    const bool written = sink.write(sink.context, mask.bytes, script::mask_size) && pack_rows(sink, columns, true);
    files::close_file(handle);
    return written ? 0 : 1;
}

RECORDER_CODE uint8_t write_taken_palette_capture() {
    uint16_t handle = open_for_appending(screen_file_name);
    if (files::dos_error != 0) return 1;
    const bool written = script::write_palette_capture(make_file_sink(handle), live_palette);
    files::close_file(handle);
    return written ? 0 : 1;
}

PLAYER_CODE script::memory_sink idle_room_left() {
    return {idle_room() + idle_room_used, size_t(capture_cell_room() - idle_room_used), 0};
}

PLAYER_CODE uint16_t keep_in_idle_room(const script::memory_sink& written) {
    const uint16_t start = idle_room_used;
    idle_room_used = uint16_t(idle_room_used + written.size);
    return start;
}

const uint8_t* idle_room_at(uint16_t offset) { return idle_room() + offset; }

PLAYER_CODE void reset_captures() {
    capture_position = 0;
    deferred_count = 0;
    idle_room_used = 0;
    screen_slot.loaded = false;
    palette_slot.loaded = false;
}

PLAYER_CODE void load_capture(const script::script_record& record) {
    loaded_capture& slot = slot_of(script::kind_of(record));
    slot.loaded = true;
    uint16_t handle = files::open_file_for_reading(screen_file_name);
    if (files::dos_error != 0) {
        // The position stays, so a screen file that appears later is read
        // from the capture this record owns.
        slot.found = capture_found::no_screen_file;
        return;
    }
    seek_to(handle, capture_position);
    if (script::kind_of(record) == script::record_kind::screen)
        load_screen_capture(handle, script::columns_of(record));
    else
        load_palette_capture(handle);
    if (slot.found == capture_found::compared) capture_position = file_position(handle);
    files::close_file(handle);
}

bool is_capture_loaded(script::record_kind kind) { return slot_of(kind).loaded; }

PLAYER_CODE comparison_result compare_screen(const script::script_record& record) {
    comparison_result result = take_loaded_capture(record);
    if (result.found != capture_found::compared) return result;
    screen::read_video_state();
    screen::push_cursor();
    screen::hide_cursor();
    const uint16_t columns = read_live_columns();
    // Cells of another geometry would be paired out of place.
    if (screen_slot.stored_columns != columns || columns > capture_room_columns()) {
        result = {capture_found::other_geometry, true};
    } else if (run_pass(columns)) {
        result.failed = true;
        if (debug_flash) debug_display.flash_until_space(capture_mask(), columns);
    }
    screen::pop_cursor();
    return result;
}

namespace {

PLAYER_CODE void check_screen_record_against(const script::script_record& record, comparison_result result,
                                             uint16_t cursor_position, uint16_t live_columns, uint16_t page_length,
                                             int16_t screen_number) {
    const capture_found found = result.found;
    // Both debug modes say why a comparison could not be made; Run Until
    // Error would otherwise look clean.
    if (found == capture_found::no_screen_file) {
        if (debug_flash) debug_display.show_box(debug_message::missing);
        log_joined("Error opening ", screen_file_name, "\r\n");
    } else {
        if (found == capture_found::no_capture && debug_flash) debug_display.show_box(debug_message::missing);
        log_joined("\tComparison of screen #", screen_number, " - ");
        log_verdict(result.failed);
    }
    // A capture wider than the room (its file changed since the start sized
    // the room) was not compared: its size is wrong for this playback.
    const uint8_t recorded_columns = script::columns_of(record);
    const uint16_t width = script::is_valid_column_count(recorded_columns) ? recorded_columns : live_columns;
    if (screen_size_differs(record, live_columns, page_length) || width > capture_room_columns()) {
        log_line("\t\tScreen size incorrect\r\n");
        if (is_single_step() || (debug_flash && found == capture_found::other_geometry))
            debug_display.show_box(debug_message::size);
    }
    if (cursor_differs(record, cursor_position)) {
        log_line("\t\tCursor location incorrect\r\n");
        if (is_single_step()) debug_display.show_box(debug_message::cursor);
    }
}

// Keeps the live screen packed in the idle room; false when it does not fit.
PLAYER_CODE bool keep_live_screen(deferred_comparison& entry) {
    script::memory_sink memory = idle_room_left();
    if (entry.live_columns > capture_room_columns()) return false;
    screen::read_video_state();
    screen::push_cursor();
    screen::hide_cursor();
    const bool kept = pack_live_screen(script::make_byte_sink(memory), entry.live_columns);
    screen::pop_cursor();
    if (!kept) return false;
    entry.snapshot_start = keep_in_idle_room(memory);
    entry.snapshot_size = uint16_t(memory.size);
    return true;
}

PLAYER_CODE bool keep_live_palette(deferred_comparison& entry) {
    script::memory_sink memory = idle_room_left();
    read_live_palette(live_palette);
    const script::byte_sink sink = script::make_byte_sink(memory);
    if (!sink.write(sink.context, live_palette.registers, script::palette_registers)) return false;
    entry.snapshot_start = keep_in_idle_room(memory);
    entry.snapshot_size = script::palette_registers;
    return true;
}

// The capture of a kept screen comparison, read from the screen file cell by
// cell beside the kept live screen, which lies where the capture's cells would
// be read to. The whole capture is decoded, so that the next one is found;
// the whole snapshot too, so that a damaged one fails rather than passing.
PLAYER_CODE comparison_result compare_with_snapshot(const deferred_comparison& entry) {
    uint16_t handle = files::open_file_for_reading(screen_file_name);
    // The position stays, as when a capture is loaded.
    if (files::dos_error != 0) return {capture_found::no_screen_file, false};
    seek_to(handle, capture_position);
    const uint8_t recorded_columns = script::columns_of(entry.record);
    const uint16_t columns = script::is_valid_column_count(recorded_columns) ? recorded_columns : read_live_columns();
    const bool comparable = entry.snapshot_size != 0 && columns == entry.live_columns;
    script::memory_source kept{idle_room() + entry.snapshot_start, entry.snapshot_size, 0};
    start_unpacking(coders.snapshot_unpacker, script::make_byte_source(kept));
    // A decoder reads nothing before its first cell, so the mask in front of
    // the cells is read from the same file first.
    start_unpacking(unpacker, make_file_source(handle));
    bool complete = read_mask(handle);
    bool differed = false;
    for (uint16_t row = 0; row < live_rows && complete; ++row)
        for (uint16_t column = 0; column < columns && complete; ++column) {
            uint16_t stored, live;
            complete = unpack_cell(unpacker, stored) == script::unpack_status::ok;
            if (!complete || !comparable || differed) continue;
            differed = unpack_cell(coders.snapshot_unpacker, live) != script::unpack_status::ok ||
                       (is_cell_compared(capture_mask(), columns, column, row) && cells_differ(stored, live));
        }
    if (complete) capture_position = file_position(handle);
    files::close_file(handle);
    if (!complete) return {capture_found::no_capture, true};
    if (entry.snapshot_size != 0 && !comparable) return {capture_found::other_geometry, true};
    return {capture_found::compared, !comparable || differed};
}

PLAYER_CODE comparison_result make_deferred_screen(const deferred_comparison& entry) {
    if (debug_flash) {
        // The debug modes flash on the screen as it is now.
        const comparison_result result = compare_screen(entry.record);
        check_screen_record(entry.record, result, entry.cursor_position, entry.number);
        return result;
    }
    const comparison_result result = compare_with_snapshot(entry);
    check_screen_record_against(entry.record, result, entry.cursor_position, entry.live_columns, entry.page_length,
                                entry.number);
    return result;
}

PLAYER_CODE comparison_result make_deferred_palette(const deferred_comparison& entry) {
    if (debug_flash) {
        const comparison_result result = compare_palette(entry.record);
        check_palette_record(result, entry.number);
        return result;
    }
    comparison_result result = take_loaded_capture(entry.record);
    if (result.found == capture_found::compared)
        result.failed =
            entry.snapshot_size == 0 || __builtin_memcmp(stored_palette.registers, idle_room() + entry.snapshot_start,
                                                         script::palette_registers) != 0;
    check_palette_record(result, entry.number);
    return result;
}

}  // namespace

PLAYER_CODE void check_screen_record(const script::script_record& record, comparison_result result,
                                     uint16_t cursor_position, int16_t screen_number) {
    check_screen_record_against(record, result, cursor_position, platform::peek8(platform::bios_data::columns),
                                platform::peek16(platform::bios_data::page_length), screen_number);
}

PLAYER_CODE bool defer_comparison(const script::script_record& record, uint16_t cursor_position, int16_t number) {
    if (deferred_count == deferred_comparisons_max) return false;
    deferred_comparison& entry = deferred[deferred_count++];
    entry = {
        record, cursor_position, read_live_columns(), platform::peek16(platform::bios_data::page_length), number, 0, 0};
    if (debug_flash) return true;
    const bool kept =
        script::kind_of(record) == script::record_kind::screen ? keep_live_screen(entry) : keep_live_palette(entry);
    if (!kept) entry.snapshot_size = 0;
    return true;
}

bool has_deferred_comparisons() { return deferred_count != 0; }
bool can_defer_comparison() { return deferred_count < deferred_comparisons_max; }

namespace {

PLAYER_CODE comparison_result make_deferred_comparison(const deferred_comparison& entry) {
    return script::kind_of(entry.record) == script::record_kind::screen ? make_deferred_screen(entry)
                                                                        : make_deferred_palette(entry);
}

}  // namespace

PLAYER_CODE void make_deferred_comparisons(void (*made)(const deferred_comparison&, comparison_result)) {
    for (uint16_t i = 0; i < deferred_count; ++i) {
        const comparison_result result = make_deferred_comparison(deferred[i]);
        if (made) made(deferred[i], result);
    }
    deferred_count = 0;
    idle_room_used = 0;
}

RECORDER_CODE script::blockout_mask& idle_mask_buffer() { return capture_mask(); }
OPTIONAL_RESIDENT uint16_t* capture_cell_row(uint16_t row) { return stored_row(row); }

PLAYER_CODE comparison_result compare_palette(const script::script_record& record) {
    comparison_result result = take_loaded_capture(record);
    if (result.found != capture_found::compared) return result;
    read_live_palette(live_palette);
    result.failed = __builtin_memcmp(stored_palette.registers, live_palette.registers, script::palette_registers) != 0;
    if (result.failed && debug_flash) debug_display.show_box(debug_message::palette);
    return result;
}

PLAYER_CODE void check_palette_record(comparison_result result, int16_t palette_number) {
    if (result.found == capture_found::no_screen_file) {
        log_joined("Error opening ", screen_file_name, "\r\n");
        return;
    }
    log_joined("\tComparison of palette #", palette_number, " - ");
    log_verdict(result.failed);
}

OPTIONAL_RESIDENT const script::blockout_mask& compared_mask() { return capture_mask(); }

OPTIONAL_RESIDENT void hold_screen_capture() { screen_slot.loaded = true; }

}  // namespace engine
