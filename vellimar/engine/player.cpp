// The player: one record per timer activation, keys into the BIOS buffer, comparisons at capture points.
#include "vellimar/engine/player.h"

#include "files/dos_files.h"
#include "platform/bios_data_area.h"
#include "platform/image.h"
#include "platform/pc.h"
#include "script/companion_names.h"
#include "script/records.h"
#include "text/strings.h"
#include "vellimar/engine/batch.h"
#include "vellimar/engine/capture_room.h"
#include "vellimar/engine/comparison.h"
#include "vellimar/engine/debug_windows.h"
#include "vellimar/engine/live_screen.h"
#include "vellimar/engine/playback_log.h"
#include "vellimar/engine/playback_options.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/kernel/keyboard_services.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/tasks.h"
#include "vellimar/kernel/timed_event.h"
#include "vellimar/screen/keyboard.h"
#include "vellimar/screen/sound.h"

namespace engine {

int16_t screen_number = 0;
int16_t palette_number = 0;
uint16_t cursor_position = 0;
bool finished = false;
bool unload_armed = false;

namespace {

constexpr uint16_t dos_wait_ticks = 5;
// Any vector will do to reach the reset entry: the restart rebuilds the
// whole table.
constexpr uint8_t restart_vector = 0xF1;
constexpr platform::far_ptr reset_entry = {0x0000, 0xFFFF};

uint16_t script_handle;
bool script_open = false;

// The block the current record is in and the blocks after it, read ahead
// whenever DOS may be used: a console line of 128 keys with its records
// reaches at most three blocks further, so a block boundary inside the
// line never waits for a DOS that is busy with the read.
constexpr uint8_t block_ring = block_ring_blocks;
uint8_t blocks[block_ring][script::block_size];
uint16_t block_counts[block_ring];
uint8_t current_block = 0;
uint8_t blocks_ahead = 0;
uint16_t block_position = 0;
uint16_t block_bytes_left = 0;
// The block holding the next record could not be read when its delay was
// due; that delay is waited once the block is in.
bool delay_owed = false;
// Captures of the next screen and palette records read ahead, at most one
// of each kind.
uint8_t captures_read_ahead = 0;

// A block shorter than 512 bytes was read: the script ends in it, and
// what follows reads as zeros without DOS.
bool last_block_read = false;

// The current record's delay has run out; only DOS or keys the program has
// not taken yet hold it back. A DOS turn acts on nothing else: the end of a
// console read comes long before the delay of the record after its Enter.
bool record_due = false;

// The batch's next script is opened as soon as only delay records and the
// end are left of this one and DOS may be used: when the end falls due the
// program may well be waiting in its next line read, where a file read of
// ours would cost that line its echo on DOSBox. The records left are kept
// here, and the blocks hold the next script.
constexpr uint8_t tail_capacity = 4;
script::script_record script_tail[tail_capacity];
uint8_t tail_count = 0;
uint8_t tail_position = 0;
bool next_started = false;

uint8_t ring_slot(uint8_t ahead) { return uint8_t((current_block + ahead) % block_ring); }

// DOS work of one activation: usable at once, after a wait, or not at all.
struct dos_access {
    bool usable;
    bool acquired;
    uint16_t interrupted_psp;
};

PLAYER_CODE bool use_dos(dos_access& dos) {
    if (dos.acquired) return true;
    // A read of the program that has taken no key yet may be waiting for
    // keys behind this very work: it may not hold it back, not even for
    // the wait, which it would only outlast.
    if (!dos.usable)
        dos.usable = !kernel::dos_busy_with_a_read_that_took_keys() || kernel::wait_for_dos(dos_wait_ticks) == 0 ||
                     !kernel::dos_busy_with_a_read_that_took_keys();
    if (!dos.usable) return false;
    dos.interrupted_psp = kernel::switch_to_own_psp();
    dos.acquired = true;
    log_deferred = false;
    // Lines kept back come before those of the comparisons kept for later.
    flush_pending_log();
    if (playback_options) playback_options->write_pending();
    make_deferred_comparisons();
    return true;
}

PLAYER_CODE void release_dos(dos_access& dos) {
    if (dos.acquired) kernel::set_current_psp(dos.interrupted_psp);
    // Lines of a later activation that finds DOS busy wait in memory.
    log_deferred = true;
}

// A short read leaves zeros behind the data, so a missing end record
// reads as kind 0.
PLAYER_CODE uint16_t read_block_into(uint8_t (&buffer)[script::block_size]) {
    for (uint8_t& byte : buffer) byte = 0;
    if (!script_open) return 0;
    uint16_t read = files::read_file(script_handle, buffer, script::block_size);
    if (files::dos_error != 0) read = 0;
    if (read < script::block_size) last_block_read = true;
    return read;
}

// The block just read becomes the current one, from its first record.
PLAYER_CODE void take_block(uint16_t bytes) {
    block_bytes_left = bytes;
    block_position = 0;
    need_block = false;
}

PLAYER_CODE bool fetch_block(dos_access& dos) {
    if (blocks_ahead > 0) {
        current_block = ring_slot(1);
        --blocks_ahead;
        take_block(block_counts[current_block]);
        return true;
    }
    if (last_block_read) {
        for (uint8_t& byte : blocks[current_block]) byte = 0;
        take_block(0);
        return true;
    }
    if (!use_dos(dos)) return false;
    take_block(read_block_into(blocks[current_block]));
    return true;
}

PLAYER_CODE const script::script_record& current_record() {
    return *reinterpret_cast<const script::script_record*>(blocks[current_block] + block_position);
}

// The record the next activation acts on.
PLAYER_CODE const script::script_record& record_to_act_on() {
    return tail_count != 0 ? script_tail[tail_position] : current_record();
}

// The capture-owning record after the first `skip` ones, from the current
// record on through the blocks read ahead; null when the script ends first.
PLAYER_CODE const script::script_record* capture_record_ahead(uint8_t skip) {
    for (uint8_t ahead = 0; ahead <= blocks_ahead; ++ahead) {
        const uint8_t slot = ring_slot(ahead);
        const uint16_t start = ahead == 0 ? block_position : 0;
        const uint16_t end = ahead == 0 ? uint16_t(block_position + block_bytes_left) : block_counts[slot];
        for (uint16_t at = start; at + script::record_size <= end; at = uint16_t(at + script::record_size)) {
            const auto& record = *reinterpret_cast<const script::script_record*>(blocks[slot] + at);
            const script::record_kind kind = kind_of(record);
            if (kind == script::record_kind::none || kind == script::record_kind::end) return nullptr;
            if (owns_capture(record) && skip-- == 0) return &record;
        }
    }
    return nullptr;
}

// DOS work done early, whenever DOS may be used, so that the work of the
// records ahead never waits for a DOS that is busy with a console read.
PLAYER_CODE void read_ahead_now() {
    // A short block is the script's last; nothing follows it.
    while (script_open && !last_block_read && blocks_ahead < block_ring - 1) {
        const uint8_t slot = ring_slot(uint8_t(blocks_ahead + 1));
        block_counts[slot] = read_block_into(blocks[slot]);
        ++blocks_ahead;
    }
    while (captures_read_ahead < 2) {
        const script::script_record* record = capture_record_ahead(captures_read_ahead);
        if (!record || is_capture_loaded(kind_of(*record))) return;
        load_capture(*record);
        ++captures_read_ahead;
    }
}

PLAYER_CODE void advance_record() {
    block_position = uint16_t(block_position + script::record_size);
    block_bytes_left = block_bytes_left > script::record_size ? uint16_t(block_bytes_left - script::record_size) : 0;
    if (block_bytes_left == 0) need_block = true;
}

PLAYER_CODE bool needs_dos(const script::script_record& record) {
    switch (kind_of(record)) {
    case script::record_kind::end:
    case script::record_kind::none: return true;  // closing the script, the next of a batch
    case script::record_kind::screen:
    case script::record_kind::palette: return !is_capture_loaded(kind_of(record)) || has_deferred_comparisons();
    default: return false;
    }
}

PLAYER_CODE bool is_comparison(const script::script_record& record) {
    return kind_of(record) == script::record_kind::screen || kind_of(record) == script::record_kind::palette;
}

PLAYER_CODE void feed_key(const script::script_record& record) {
    platform::poke8(platform::bios_data::shift_flags, script::shift_flags_of(record));
    platform::poke8(platform::bios_data::shift_flags_2, script::shift_flags_2_of(record));
    kernel::stuff_key(script::key_word_of(record));
}

[[noreturn]] void restart_machine() {
    platform::disable_interrupts();
    platform::set_vector(restart_vector, reset_entry);
    platform::biosregs r;
    platform::initregs(r);
    platform::intcall(restart_vector, r, r);
    for (;;) {}
}

PLAYER_CODE void reset_block_state() {
    need_block = true;
    blocks_ahead = 0;
    last_block_read = false;
    delay_owed = false;
    captures_read_ahead = 0;
}

PLAYER_CODE void end_script() {
    screen::tone(2000, 10);
    screen::tone(1000, 30);
    const bool opened_early = tail_count != 0;
    tail_count = 0;
    // Starting the next script closed this one.
    if (!(opened_early && next_started)) {
        if (script_open) files::close_file(script_handle);
        script_open = false;
    }
    if (kernel::can_unload())
        unload_armed = true;
    else
        screen::error_beep();
    if (opened_early ? next_started : batch_mode && start_next_batch_script()) {
        schedule_next(batch_pause);
        return;
    }
    finished = true;
    kernel::schedule_event(retry_delay);
}

// Whenever DOS may be used: once the rest of this script is delays and the
// end, within the current block.
PLAYER_CODE void open_next_script_ahead() {
    if (!batch_mode || finished || tail_count != 0 || need_block) return;
    uint8_t count = 0;
    for (uint16_t at = block_position; at < script::block_size; at = uint16_t(at + script::record_size)) {
        const auto& record = *reinterpret_cast<const script::script_record*>(blocks[current_block] + at);
        const script::record_kind kind = kind_of(record);
        const bool end = kind == script::record_kind::end || kind == script::record_kind::none;
        // Behind a short block's data lie zeros, an end.
        if ((!end && kind != script::record_kind::delay) || count == tail_capacity) return;
        script_tail[count++] = record;
        if (!end) continue;
        // A DOS turn at INT 28h inside the program's read would hold back
        // the last key fed for as long as the files take: the next turn
        // comes once the program has taken it.
        if (screen::key_waiting() != screen::no_key) {
            kernel::request_dos_turn();
            return;
        }
        tail_position = 0;
        tail_count = count;
        next_started = start_next_batch_script();
        return;
    }
}

PLAYER_CODE void read_ahead(dos_access& dos) {
    if (!dos.acquired) return;
    read_ahead_now();
    open_next_script_ahead();
}

// The step every comparison starts with, with or without the options: the
// record counted (`count`), then kept for later or its capture taken out of
// those read ahead. The count of the record's kind, which numbers it among
// the script's screens or palettes; null when it is kept for later. In the
// player's part, which every playback keeps.
PLAYER_CODE const int16_t* start_comparison(const script::script_record& record, bool later, bool count) {
    int16_t& number = kind_of(record) == script::record_kind::screen ? screen_number : palette_number;
    if (count) ++number;
    // A comparison kept for later is made once, on the screen as it was.
    if (later) {
        defer_comparison(record, cursor_position, number);
        return nullptr;
    }
    if (is_capture_loaded(kind_of(record))) --captures_read_ahead;
    return &number;
}

// Acts on the current record. False when the record ended the script.
// `later`: a comparison kept for the first moment DOS may be used.
PLAYER_CODE bool act_on(const script::script_record& record, dos_access& dos, bool later) {
    switch (kind_of(record)) {
    case script::record_kind::end:
    case script::record_kind::none: end_script(); return false;
    case script::record_kind::delay: break;  // its delay has been waited already
    case script::record_kind::key: feed_key(record); break;
    case script::record_kind::reset:
        // The lines of this run must reach the log before the restart; the
        // wait for DOS is bounded, since a program waiting in a console read
        // for keys that will never come would hold it for ever.
        if (is_log_pending() || has_deferred_comparisons()) use_dos(dos);
        restart_machine();
    case script::record_kind::palette:
    case script::record_kind::screen: {
        if (playback_options) return playback_options->act_on_comparison(record, later);
        const int16_t* number = start_comparison(record, later, true);
        if (!number) break;
        if (kind_of(record) == script::record_kind::screen)
            check_screen_record(record, compare_screen(record), cursor_position, *number);
        else
            check_palette_record(compare_palette(record), *number);
        break;
    }
    default: screen::error_beep(); break;
    }
    return true;
}

PLAYER_CODE void play_one_record(dos_access& dos) {
    if (finished) {
        if ((!is_log_pending() || use_dos(dos)) && kernel::can_unload()) {
            kernel::request_unload();
            return;
        }
        kernel::schedule_event(retry_delay);
        return;
    }
    cursor_position = read_cursor_position();
    if (tail_count == 0 && need_block) {
        if (!fetch_block(dos)) {
            kernel::schedule_event(retry_delay);
            return;
        }
        if (delay_owed) {
            delay_owed = false;
            schedule_next(script::delay_of(current_record()));
            return;
        }
    }
    // The program under test has not taken the keys fed so far.
    if (screen::key_waiting() != screen::no_key) {
        kernel::schedule_event(retry_delay);
        return;
    }
    const script::script_record& record = record_to_act_on();
    // A comparison never waits for DOS: the keys that the program's read is
    // waiting for come after it.
    const bool later = needs_dos(record) && is_comparison(record) && !dos.acquired;
    if (later ? !can_defer_comparison() : needs_dos(record) && !use_dos(dos)) {
        kernel::schedule_event(retry_delay);
        return;
    }
    if (is_single_step()) debug_display.show_step(record);
    if (!act_on(record, dos, later)) return;
    if (tail_count != 0) {
        schedule_next(script::delay_of(script_tail[++tail_position]));
        return;
    }
    advance_record();
    if (need_block && !fetch_block(dos)) {
        delay_owed = true;
        kernel::schedule_event(retry_delay);
        return;
    }
    const script::script_record& upcoming = current_record();
    schedule_next(script::delay_of(upcoming));
    read_ahead(dos);
}

}  // namespace

namespace {

// The retries left to the screen record being settled.
OPTIONS_DATA uint16_t settle_left;
OPTIONS_DATA bool settling;

}  // namespace

OPTIONS_CODE bool act_on_comparison_with_options(const script::script_record& record, bool later) {
    // A screen being settled was counted when it was met first.
    const int16_t* number = start_comparison(record, later, !settling);
    if (!number) return true;
    if (kind_of(record) != script::record_kind::screen) {
        const comparison_result result = compare_palette(record);
        check_palette_record(result, *number);
        keep_actual_palette(result, *number);
        return true;
    }
    const comparison_result result = compare_screen(record);
    const uint16_t live_columns = read_live_columns();
    const uint16_t page_length = platform::peek16(platform::bios_data::page_length);
    const bool passed = !result.failed && !cursor_differs(record, cursor_position) &&
                        !screen_size_differs(record, live_columns, page_length);
    // Only a comparison that was made can pass on a later tick.
    const bool comparable = result.found == capture_found::compared || result.found == capture_found::other_geometry;
    if (!settling) settle_left = settle_ticks;
    const bool settle = !passed && comparable && settle_left > 0;
    // The actual screen is kept before the lines are logged, so that one
    // with no room to wait in is compared again rather than lost.
    if (settle ||
        !keep_actual_screen(record, result, cursor_position, live_columns, page_length, *number, nullptr, 0)) {
        settling = true;
        hold_screen_capture();
        ++captures_read_ahead;
        if (settle) --settle_left;
        kernel::schedule_event(settle ? 1 : retry_delay);
        return false;
    }
    settling = false;
    check_screen_record(record, result, cursor_position, *number);
    return true;
}

OPTIONS_CODE void stop_settling() { settling = false; }

PLAYER_CODE uint32_t scale_delay(speed chosen, uint32_t delay) {
    auto halved = [](uint32_t d) { return d >> 1 == 0 ? uint32_t(1) : d >> 1; };
    switch (chosen) {
    case speed::maximum: return 3;
    case speed::four_times: return halved(halved(delay));
    case speed::two_times: return halved(delay);
    case speed::same: return delay;
    case speed::half: return delay << 1;
    case speed::slow: return 36;
    }
    return delay;
}

PLAYER_CODE void schedule_next(uint32_t delay) {
    record_due = false;
    kernel::schedule_event(scale_delay(playback_speed, delay));
}

PLAYER_CODE bool start_script() {
    if (script_open) files::close_file(script_handle);
    script_open = false;
    reset_block_state();
    reset_captures();
    screen_number = 0;
    palette_number = 0;
    script::make_companion_name(screen_file_name, companion_name_capacity, file_name, noted_directory,
                                script::screen_file_extension);
    script_handle = files::open_file(file_name);
    if (files::dos_error != 0) {
        // A single script has no batch to say so for it.
        if (!batch_mode) log_joined("Can't open ", file_name, "");
        return false;
    }
    script_open = true;
    // Only its revision is needed, so the header goes where the first
    // records will.
    static_assert(sizeof(script::script_header) <= script::block_size);
    auto& header = *reinterpret_cast<script::script_header*>(blocks[current_block]);
    for (uint8_t& byte : header.bytes) byte = 0;
    files::read_file(script_handle, header.bytes, script::header_size);
    if (batch_mode) log_joined("\r\nStarting playback of ", file_name, ".\r\n");
    if (script::header_revision(header) != script::supported_revision) {
        log_joined("File ", file_name, " is not compatible with this revision\r\n");
        files::close_file(script_handle);
        script_open = false;
        return false;
    }
    if (playback_options) playback_options->start_script();
    // DOS is free now; in a console read of the program under test it may
    // not be when the first record falls due.
    take_block(read_block_into(blocks[current_block]));
    read_ahead_now();
    return true;
}

STARTUP_ONLY void start_playback() {
    finished = false;
    tail_count = 0;
    unload_armed = false;
    log_deferred = false;
    // In a batch the list names the log, which collects all its scripts.
    script::make_companion_name(log_file_name, companion_name_capacity, file_name, noted_directory,
                                script::log_file_extension);
    delete_log();
    // Before the first script is opened, whose first capture is read ahead
    // into the room. Palettes kept for later wait in the cells' room.
    const screens_found screens = batch_mode ? find_screens_of_batch(file_name) : find_screens_of_script(file_name);
    size_capture_room(screens.widest, false,
                      screens.palettes ? uint16_t(deferred_comparisons_max * script::palette_registers) : 0);
    const bool started = batch_mode ? start_batch() : start_script();
    if (!started) finished = true;
}

void reset_player() {
    script_open = false;
    record_due = false;
    tail_count = 0;
    tail_position = 0;
    next_started = false;
    current_block = 0;
    block_position = 0;
    block_bytes_left = 0;
    reset_block_state();
}

PLAYER_CODE uint16_t player_activation(uint16_t argument) {
    dos_access dos = {kernel::wait_for_dos(0) == 0, false, 0};
    // The common case: take DOS now, so that the log is written directly.
    if (dos.usable) use_dos(dos);
    if (argument != kernel::dos_turn_argument) {
        record_due = true;
        play_one_record(dos);
    } else if (dos.acquired) {
        // A DOS turn: taking DOS wrote the held lines and made the kept
        // comparisons. The timed activations keep their pace, but an end
        // of script that fell due and waited for DOS is carried out now.
        read_ahead(dos);
        const script::script_record& record = record_to_act_on();
        const bool in_hand = tail_count != 0 || !need_block;
        if (finished || (record_due && in_hand && needs_dos(record) && !is_comparison(record))) play_one_record(dos);
    }
    if (!dos.acquired) kernel::request_dos_turn();
    release_dos(dos);
    return 0;
}

uint8_t* idle_block_ring() { return blocks[0]; }

}  // namespace engine
