// Key records and their delays, the record blocks and their writes, and the popup's actions on the script.
#include "vellimar/engine/recorder.h"

#include "files/dos_files.h"
#include "platform/bios_data_area.h"
#include "platform/image.h"
#include "platform/pc.h"
#include "script/companion_names.h"
#include "vellimar/engine/capture_room.h"
#include "vellimar/engine/comparison.h"
#include "vellimar/engine/hot_key_task.h"
#include "vellimar/engine/live_screen.h"
#include "vellimar/engine/mask_editor.h"
#include "vellimar/engine/player.h"
#include "vellimar/engine/recording_popup.h"
#include "vellimar/engine/settings.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/kernel/hooks.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/tasks.h"
#include "vellimar/screen/keyboard.h"
#include "vellimar/screen/screen.h"
#include "vellimar/screen/sound.h"

namespace engine {

bool recording_active = false;
bool popup_active = false;
uint32_t last_event_time = 0;
uint32_t current_delay = 0;

namespace {

// Shown while records are lost: a white-on-red "!" in the bottom row's
// first cell.
constexpr uint16_t loss_mark_cell = 0x4F21;
constexpr uint16_t loss_mark_row = 24;

// The record blocks lie in the player's block ring, idle while recording,
// and are used in turn: the current one fills while the full ones before it
// wait for DOS. Inside a console read DOS stays busy until the read has its
// line, and the keys of a line of 128 characters with their records fill
// at most three blocks, so the ring holds a line with room to spare.
constexpr uint8_t record_blocks = block_ring_blocks;

uint16_t script_handle = 0;
bool script_open = false;
// A write failed: the script was cut back to its last whole block, and
// nothing more is recorded into it.
bool script_failed = false;
bool ended = false;
// Exit Recording was chosen: the rest of the script and its close wait for DOS.
RECORDER_DATA bool close_waiting;
uint8_t oldest_full = 0;
uint8_t full_blocks = 0;
uint16_t current_used = 0;
// The script's length up to the last block written whole.
uint32_t written_length = script::header_size;

// A capture taken while DOS could not be used (a screen's width with it),
// and its record in the ring: if the capture cannot be written, the record
// becomes a delay record, so that no record is left without its capture and
// the time stays counted.
enum class waiting_capture : uint8_t { none, screen, palette };
RECORDER_DATA waiting_capture capture_waiting;
RECORDER_DATA script::script_record* waiting_capture_record;
RECORDER_DATA uint8_t taken_columns;

// Records lost to a full ring, and how many of them the header says.
RECORDER_DATA uint16_t missing_records;
RECORDER_DATA uint16_t missing_records_in_header;
RECORDER_DATA bool loss_mark_shown;
RECORDER_DATA uint16_t cell_under_loss_mark;

uint8_t* block_at(uint8_t index) { return idle_block_ring() + uint16_t(index % record_blocks) * script::block_size; }
RECORDER_CODE uint8_t* current_block() { return block_at(uint8_t(oldest_full + full_blocks)); }

RECORDER_CODE void seek_to(uint32_t position) {
    files::seek_file(script_handle, uint16_t(position), uint16_t(position >> 16), files::seek_from_start);
}

// Cuts the script back to what was written whole (INT 21h AH=40h with no
// bytes cuts at the file pointer), so that a short write leaves no record
// in pieces, and stops recording into it.
RECORDER_CODE void give_up_script() {
    seek_to(written_length);
    files::write_file(script_handle, block_at(0), 0);
    script_failed = true;
    // What the ring holds can go nowhere now.
    full_blocks = 0;
    current_used = 0;
    screen::error_beep();
}

RECORDER_CODE bool write_bytes(const uint8_t* bytes, uint16_t count) {
    const uint16_t written = files::write_file(script_handle, bytes, count);
    if (files::dos_error == 0 && written == count) {
        written_length += count;
        return true;
    }
    give_up_script();
    return false;
}

// DOS must be usable and this program's PSP current. A current block that
// filled the last free place of the ring is full too.
RECORDER_CODE void write_full_blocks() {
    if (current_used == script::block_size) {
        ++full_blocks;
        current_used = 0;
    }
    while (full_blocks != 0 && !script_failed) {
        const uint8_t oldest = oldest_full;
        oldest_full = uint8_t((oldest_full + 1) % record_blocks);
        --full_blocks;
        write_bytes(block_at(oldest), script::block_size);
    }
}

// The count of lost records goes into the header, the file pointer back to
// the end of what was written.
RECORDER_CODE void write_missing_records() {
    if (script_failed) return;
    seek_to(script::missing_records_offset);
    const uint8_t count[2] = {uint8_t(missing_records), uint8_t(missing_records >> 8)};
    if (files::write_file(script_handle, count, 2) == 2 && files::dos_error == 0)
        missing_records_in_header = missing_records;
    seek_to(written_length);
}

// The cell where the mark goes becomes `cell`; answers the one it was. The
// program's cursor stays.
RECORDER_CODE uint16_t exchange_loss_mark_cell(uint16_t cell) {
    screen::read_video_state();
    screen::push_cursor();
    uint16_t was;
    read_live_row(loss_mark_row, 1, &was);
    write_live_cell(0, loss_mark_row, cell);
    screen::pop_cursor();
    return was;
}

// A record had no room: the tester hears it once and sees the mark until
// the ring has been written.
RECORDER_CODE void report_lost_record() {
    if (missing_records != 0xFFFF) ++missing_records;
    if (loss_mark_shown) return;
    loss_mark_shown = true;
    cell_under_loss_mark = exchange_loss_mark_cell(loss_mark_cell);
    screen::error_beep();
}

// The mark goes unless the program has written over it meanwhile.
RECORDER_CODE void take_down_loss_mark() {
    if (!loss_mark_shown) return;
    loss_mark_shown = false;
    const uint16_t shown = exchange_loss_mark_cell(cell_under_loss_mark);
    if (shown != loss_mark_cell) exchange_loss_mark_cell(shown);
}

RECORDER_CODE void write_waiting_capture() {
    if (capture_waiting == waiting_capture::none) return;
    const uint8_t failed = capture_waiting == waiting_capture::screen
                               ? write_taken_screen_capture(idle_mask_buffer(), taken_columns)
                               : write_taken_palette_capture();
    capture_waiting = waiting_capture::none;
    if (failed == 0) return;
    *waiting_capture_record = script::make_delay_record(script::delay_of(*waiting_capture_record));
    screen::error_beep();
}

RECORDER_CODE void close_script() {
    close_waiting = false;
    if (script_open) {
        if (!script_failed && current_used != 0) write_bytes(current_block(), current_used);
        files::close_file(script_handle);
    }
    script_open = false;
    if (kernel::can_unload())
        unload_armed = true;
    else
        screen::error_beep();
}

// Everything that waits for DOS, in the order the script needs: the capture
// before the block that holds its record, the blocks, the header's count of
// lost records, the close. DOS must be usable.
RECORDER_CODE void write_what_waits() {
    const uint16_t psp = kernel::switch_to_own_psp();
    write_waiting_capture();
    if (script_open) {
        write_full_blocks();
        if (missing_records != missing_records_in_header) write_missing_records();
    }
    if (close_waiting) close_script();
    kernel::set_current_psp(psp);
    take_down_loss_mark();
}

RECORDER_CODE bool something_waits() {
    return full_blocks != 0 || current_used == script::block_size || capture_waiting != waiting_capture::none ||
           close_waiting || missing_records != missing_records_in_header || loss_mark_shown;
}

// A read of the program that has taken no key yet loses nothing to a
// write, and it may be waiting for the very key just recorded.
RECORDER_CODE bool dos_usable_now() {
    return kernel::wait_for_dos(0) == 0 || !kernel::dos_busy_with_a_read_that_took_keys();
}

}  // namespace

RECORDING_STARTUP void begin_recording(uint16_t handle) {
    reset_recorder();
    // The live screen may be in any text mode the hardware shows, and the
    // mask editor edits the whole mask the screen file holds.
    size_capture_room(compared_columns_max, true, 0);
    script_handle = handle;
    script_open = true;
    menu_mode = operation_mode::record;
    script::make_companion_name(screen_file_name, companion_name_capacity, file_name, noted_directory,
                                script::screen_file_extension);
    files::delete_file(screen_file_name);
    recording_popup = special_action_popup;
    recording_active = true;
    last_event_time = screen::read_ticks();
}

RECORDER_CODE void measure_delay(script::record_kind kind) {
    const uint32_t now = screen::read_ticks();
    int32_t delay = int32_t(now - last_event_time);
    last_event_time = now;
    if (delay < 0) delay += int32_t(ticks_per_day);
    uint32_t ticks = uint32_t(delay) < least_recorded_delay ? least_recorded_delay : uint32_t(delay);
    if (ticks > longest_record_delay || kind == script::record_kind::end) {
        append_record(kind == script::record_kind::end ? script::make_end_record(ticks)
                                                       : script::make_delay_record(ticks));
        ticks = least_recorded_delay;
    }
    current_delay = ticks;
}

RECORDER_CODE script::script_record* append_record(const script::script_record& record) {
    if (!script_open || script_failed || close_waiting) return nullptr;
    if (current_used == script::block_size) {
        // Every block is full and DOS has not been usable since.
        report_lost_record();
        return nullptr;
    }
    script::script_record* const at = reinterpret_cast<script::script_record*>(current_block() + current_used);
    *at = record;
    current_used = uint16_t(current_used + script::record_size);
    if (current_used == script::block_size && full_blocks < record_blocks - 1) {
        ++full_blocks;
        current_used = 0;
    }
    return at;
}

RECORDER_CODE void write_when_dos_allows() {
    if (!something_waits()) return;
    if (dos_usable_now())
        write_what_waits();
    else
        kernel::request_dos_turn();
}

RECORDER_CODE uint16_t record_key(uint16_t key_word) {
    if (!popup_active && recording_active && script_open) {
        measure_delay(script::record_kind::delay);
        append_record(script::make_key_record(platform::peek8(platform::bios_data::shift_flags),
                                              platform::peek8(platform::bios_data::shift_flags_2), key_word,
                                              uint16_t(current_delay)));
        write_when_dos_allows();
    }
    kernel::release_key();
    return 0;
}

RECORDER_CODE uint16_t recorder_dos_turn(uint16_t) {
    if (kernel::wait_for_dos(0) == 0)
        write_what_waits();
    else if (something_waits())
        kernel::request_dos_turn();
    if (unload_armed) kernel::request_unload();
    return 0;
}

RECORDER_CODE script::script_record prepare_screen_record() {
    measure_delay(script::record_kind::delay);
    return script::make_screen_record(platform::peek8(platform::bios_data::columns),
                                      platform::peek16(platform::bios_data::page_length), uint8_t(cursor_position),
                                      uint8_t(cursor_position >> 8), uint16_t(current_delay));
}

RECORDER_CODE uint8_t record_screen_capture(const script::script_record& record, capture_kind kind) {
    if (capture_waiting != waiting_capture::none) return 1;
    script::blockout_mask& mask = idle_mask_buffer();
    script::fill_mask(mask, true);
    if (kind != capture_kind::full_screen && !mask_editor(mask, kind == capture_kind::enable_areas)) return 1;
    // The capture shows the program's screen, not the mark.
    take_down_loss_mark();
    taken_columns = take_screen_capture();
    if (taken_columns == 0) return 1;
    waiting_capture_record = append_record(record);
    if (waiting_capture_record == nullptr) return 1;
    capture_waiting = waiting_capture::screen;
    return 0;
}

RECORDER_CODE uint8_t record_palette_capture() {
    if (capture_waiting != waiting_capture::none) return 1;
    take_palette_capture();
    waiting_capture_record = append_record(script::make_palette_record(uint16_t(current_delay)));
    if (waiting_capture_record == nullptr) return 1;
    capture_waiting = waiting_capture::palette;
    return 0;
}

RECORDER_CODE void record_time_delay(uint32_t ticks) {
    append_record(script::make_delay_record(ticks));
    current_delay = ticks;
}

RECORDER_CODE void reset_timer() {
    const uint32_t now = screen::read_ticks();
    int32_t delay = int32_t(now - last_event_time);
    if (delay < 0) delay += int32_t(ticks_per_day);
    current_delay = uint32_t(delay);
    last_event_time = now;
}

RECORDER_CODE void suspend_recording() { recording_active = false; }

RECORDER_CODE void resume_recording() {
    recording_active = true;
    reset_timer();
}

RECORDER_CODE void exit_recording() {
    if (ended) return;
    measure_delay(script::record_kind::end);
    recording_active = false;
    ended = true;
    close_waiting = true;
    write_when_dos_allows();
}

RECORDER_CODE void record_warm_boot() {
    append_record(script::make_reset_record(uint16_t(current_delay)));
    exit_recording();
}

RECORDER_CODE bool recording_ended() { return ended; }

STARTUP_ONLY void reset_recorder() {
    script_handle = 0;
    script_open = script_failed = ended = close_waiting = false;
    oldest_full = full_blocks = 0;
    capture_waiting = waiting_capture::none;
    waiting_capture_record = nullptr;
    missing_records = missing_records_in_header = 0;
    loss_mark_shown = false;
    current_used = 0;
    written_length = script::header_size;
    recording_active = popup_active = false;
    last_event_time = current_delay = 0;
}

}  // namespace engine
