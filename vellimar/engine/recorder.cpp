// Key records and their delays, the record blocks and their writes, and the popup's actions on the script.
#include "vellimar/engine/recorder.h"

#include "platform/image.h"
#include "platform/pc.h"
#include "script/companion_names.h"
#include "vellimar/engine/comparison.h"
#include "vellimar/engine/hot_key.h"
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
#include "vellimar/screen/sound.h"

namespace engine {

bool recording_active = false;
bool popup_active = false;
uint32_t last_event_time = 0;
uint32_t current_delay = 0;

namespace {

constexpr platform::far_ptr bda_shift_flags = {0x17, 0x40};
constexpr platform::far_ptr bda_shift_flags_2 = {0x18, 0x40};
constexpr platform::far_ptr bda_columns = {0x4A, 0x40};
constexpr platform::far_ptr bda_page_length = {0x4C, 0x40};
constexpr uint16_t dos_wait_ticks = 5;

// The record blocks lie in the player's block ring, idle while recording,
// and are used in turn: the current one fills while the full ones before it
// wait for DOS. Inside a console read DOS stays busy until the read has its
// line, and the keys of a line of 128 characters with their records fill
// at most three blocks, so the line never waits for a write.
constexpr uint8_t record_blocks = block_ring_blocks;

uint16_t script_handle = 0;
bool script_open = false;
// A write failed: the script was cut back to its last whole block, and
// nothing more is recorded into it.
bool script_failed = false;
bool ended = false;
uint8_t oldest_full = 0;
uint8_t full_blocks = 0;
uint16_t current_used = 0;
// The script's length up to the last block written whole.
uint32_t written_length = script::header_size;

uint8_t* block_at(uint8_t index) { return idle_block_ring() + uint16_t(index % record_blocks) * script::block_size; }
OPTIONAL_RESIDENT_LAST uint8_t* current_block() { return block_at(uint8_t(oldest_full + full_blocks)); }

// Cuts the script back to what was written whole (INT 21h AH=40h with no
// bytes cuts at the file pointer), so that a short write leaves no record
// in pieces, and stops recording into it.
OPTIONAL_RESIDENT_LAST void give_up_script() {
    kernel::seek_file(script_handle, uint16_t(written_length), uint16_t(written_length >> 16), kernel::seek_from_start);
    kernel::write_file(script_handle, block_at(0), 0);
    script_failed = true;
    frontend::error_beep();
}

OPTIONAL_RESIDENT_LAST bool write_bytes(const uint8_t* bytes, uint16_t count) {
    const uint16_t written = kernel::write_file(script_handle, bytes, count);
    if (kernel::dos_error == 0 && written == count) {
        written_length += count;
        return true;
    }
    give_up_script();
    return false;
}

// DOS must be usable and this program's PSP current.
OPTIONAL_RESIDENT_LAST void write_full_blocks() {
    for (; full_blocks != 0 && !script_failed; --full_blocks, oldest_full = uint8_t((oldest_full + 1) % record_blocks))
        write_bytes(block_at(oldest_full), script::block_size);
}

// The key task may wait for DOS; a read of the program that has taken no
// key yet loses nothing to a write, and it may be waiting for this very key.
OPTIONAL_RESIDENT_LAST bool may_write_now() {
    return kernel::wait_for_dos(0) == 0 || !kernel::dos_busy_with_a_read_that_took_keys() ||
           kernel::wait_for_dos(dos_wait_ticks) == 0;
}

OPTIONAL_RESIDENT_LAST void write_full_blocks_when_dos_allows() {
    if (full_blocks == 0 || script_failed || !may_write_now()) return;
    const uint16_t psp = kernel::switch_to_own_psp();
    write_full_blocks();
    kernel::set_current_psp(psp);
}

}  // namespace

STARTUP_ONLY void begin_recording(uint16_t handle) {
    reset_recorder();
    script_handle = handle;
    script_open = true;
    menu_mode = operation_mode::record;
    script::make_companion_name(screen_file_name, companion_name_capacity, file_name, noted_directory,
                                script::screen_file_extension);
    kernel::delete_file(screen_file_name);
    recording_popup = special_action_popup;
    recording_active = true;
    last_event_time = frontend::read_ticks();
}

OPTIONAL_RESIDENT_LAST void measure_delay(script::record_kind kind) {
    const uint32_t now = frontend::read_ticks();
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

OPTIONAL_RESIDENT_LAST void append_record(const script::script_record& record) {
    if (!script_open || script_failed) return;
    if (current_used == script::block_size) {
        // Every block is full and DOS has not been usable since: the record
        // has nowhere to go.
        frontend::error_beep();
        return;
    }
    uint8_t* const block = current_block();
    for (uint16_t i = 0; i < script::record_size; ++i) block[current_used + i] = record.bytes[i];
    current_used = uint16_t(current_used + script::record_size);
    if (current_used == script::block_size && full_blocks < record_blocks - 1) {
        ++full_blocks;
        current_used = 0;
    }
}

OPTIONAL_RESIDENT_LAST uint16_t record_key(uint16_t key_word) {
    if (!popup_active && recording_active && script_open) {
        measure_delay(script::record_kind::delay);
        append_record(script::make_key_record(platform::peek8(bda_shift_flags), platform::peek8(bda_shift_flags_2),
                                              key_word, uint16_t(current_delay)));
        write_full_blocks_when_dos_allows();
    }
    kernel::release_key();
    return 0;
}

OPTIONAL_RESIDENT_LAST script::script_record prepare_screen_record() {
    measure_delay(script::record_kind::delay);
    return script::make_screen_record(platform::peek8(bda_columns), platform::peek16(bda_page_length),
                                      uint8_t(cursor_position), uint8_t(cursor_position >> 8),
                                      uint16_t(current_delay));
}

OPTIONAL_RESIDENT_LAST uint8_t record_screen_capture(const script::script_record& record, capture_kind kind) {
    script::blockout_mask& mask = idle_mask_buffer();
    script::fill_mask(mask, true);
    if (kind != capture_kind::full_screen && !mask_editor(mask, kind == capture_kind::enable_areas)) return 1;
    if (capture_screen(mask) != 0) return 1;
    append_record(record);
    return 0;
}

OPTIONAL_RESIDENT_LAST uint8_t record_palette_capture() {
    if (capture_palette() != 0) return 1;
    append_record(script::make_palette_record(uint16_t(current_delay)));
    return 0;
}

OPTIONAL_RESIDENT_LAST void record_time_delay(uint32_t ticks) {
    append_record(script::make_delay_record(ticks));
    current_delay = ticks;
}

OPTIONAL_RESIDENT_LAST void reset_timer() {
    const uint32_t now = frontend::read_ticks();
    int32_t delay = int32_t(now - last_event_time);
    if (delay < 0) delay += int32_t(ticks_per_day);
    current_delay = uint32_t(delay);
    last_event_time = now;
}

OPTIONAL_RESIDENT_LAST void suspend_recording() { recording_active = false; }

OPTIONAL_RESIDENT_LAST void resume_recording() {
    recording_active = true;
    reset_timer();
}

OPTIONAL_RESIDENT_LAST void exit_recording() {
    measure_delay(script::record_kind::end);
    if (script_open) {
        write_full_blocks();
        if (!script_failed && current_used != 0) write_bytes(current_block(), current_used);
        kernel::close_file(script_handle);
    }
    script_open = false;
    recording_active = false;
    ended = true;
    if (kernel::can_unload())
        unload_armed = true;
    else
        frontend::error_beep();
}

OPTIONAL_RESIDENT_LAST void record_warm_boot() {
    append_record(script::make_reset_record(uint16_t(current_delay)));
    exit_recording();
}

OPTIONAL_RESIDENT_LAST bool recording_ended() { return ended; }

STARTUP_ONLY void reset_recorder() {
    script_handle = 0;
    script_open = script_failed = ended = false;
    oldest_full = full_blocks = 0;
    current_used = 0;
    written_length = script::header_size;
    recording_active = popup_active = false;
    last_event_time = current_delay = 0;
}

}  // namespace engine
