// The capture room: its storage last in the resident data, its sizing, and the scan of the scripts that sizes it.
#include "vellimar/engine/capture_room.h"

#include "files/dos_files.h"
#include "platform/image.h"
#include "script/batch_list.h"
#include "script/companion_names.h"
#include "script/records.h"
#include "vellimar/engine/handle_streams.h"
#include "vellimar/engine/player.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/kernel/residency.h"

namespace engine {

namespace {

// The widest playback's room, with room for what waits behind its packed
// screen; a recording's whole mask and unpacked cells fit it too.
constexpr uint16_t extra_bytes_max = 512;
constexpr uint16_t storage_bytes =
    capture_mask_bytes(compared_columns_max) + packed_screen_bytes(compared_columns_max) + extra_bytes_max;
constexpr kernel::tail_sizes recording_room_bytes = {script::mask_size, capture_cell_bytes(compared_columns_max)};
static_assert(recording_room_bytes.lead + recording_room_bytes.rest <= storage_bytes);

// Reached only through `room` (the mask) and `cells`: going resident moves
// what it keeps of it, the mask, the smaller part, as the lead.
RESIDENT_TAIL_DATA uint8_t room_storage[storage_bytes];
uint8_t* room = nullptr;
uint8_t* cells = nullptr;
uint16_t room_columns = 0;
uint16_t mask_room = 0;
uint16_t cell_room = 0;

STARTUP_ONLY void add_screens(screens_found& found, const script::script_record& record) {
    if (script::kind_of(record) == script::record_kind::palette) found.palettes = true;
    if (script::kind_of(record) != script::record_kind::screen) return;
    const uint8_t columns = script::columns_of(record);
    const uint16_t width =
        script::is_valid_column_count(columns) && columns < compared_columns_max ? columns : compared_columns_max;
    if (width > found.widest) found.widest = width;
}

// The records up to the end, as the player reads them: a short block ends
// the script, and a slot of kind 0 does too.
STARTUP_ONLY void scan_script(screens_found& found, const char* name) {
    uint16_t handle = files::open_file_for_reading(name);
    if (files::dos_error != 0) return;
    // Idle until the first script is opened.
    uint8_t* const block = idle_block_ring();
    files::seek_file(handle, script::header_size, 0, files::seek_from_start);
    bool ended = files::dos_error != 0;
    while (!ended) {
        const uint16_t bytes = script::read_fully(make_file_source(handle), block, script::block_size);
        for (uint16_t at = 0; at + script::record_size <= bytes && !ended; at += script::record_size) {
            const auto& record = *reinterpret_cast<const script::script_record*>(block + at);
            const script::record_kind kind = script::kind_of(record);
            ended = kind == script::record_kind::none || kind == script::record_kind::end;
            add_screens(found, record);
        }
        ended = ended || bytes < script::block_size;
    }
    files::close_file(handle);
}

}  // namespace

STARTUP_ONLY void size_capture_room(uint16_t columns, bool whole_mask, uint16_t extra_cell_bytes) {
    if (columns > compared_columns_max) columns = compared_columns_max;
    room_columns = columns;
    mask_room = whole_mask ? script::mask_size : columns == 0 ? 0 : capture_mask_bytes(columns);
    cell_room = capture_cell_bytes(columns);
    if (!whole_mask && cell_room < packed_screen_bytes(columns)) cell_room = packed_screen_bytes(columns);
    cell_room = uint16_t(cell_room + (extra_cell_bytes < extra_bytes_max ? extra_cell_bytes : extra_bytes_max));
    room = room_storage;
    cells = room_storage + mask_room;
    kernel::keep_resident_tail(&room, &cells, {mask_room, cell_room}, recording_room_bytes);
}

uint16_t capture_room_columns() { return room_columns; }
script::blockout_mask& capture_mask() { return *reinterpret_cast<script::blockout_mask*>(room); }
uint16_t capture_mask_room() { return mask_room; }
uint16_t* capture_cells() { return reinterpret_cast<uint16_t*>(cells); }
uint16_t capture_cell_room() { return cell_room; }

STARTUP_ONLY screens_found find_screens_of_script(const char* name) {
    screens_found found = {0, false};
    scan_script(found, name);
    return found;
}

STARTUP_ONLY screens_found find_screens_of_batch(const char* list_name) {
    screens_found found = {0, false};
    uint16_t list_handle = files::open_file_for_reading(list_name);
    if (files::dos_error != 0) return found;
    script::batch_reader reader;
    script::start_batch_list(reader, make_file_source(list_handle));
    char name[script::batch_name_max + 1];
    while (script::read_batch_name(reader, name) == script::batch_read::name)
        if (name[0] != 0 && script::check_playable_name(name) == script::name_problem::none) scan_script(found, name);
    files::close_file(list_handle);
    return found;
}

}  // namespace engine
