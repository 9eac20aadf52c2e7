// KTEST.EXE: the resident kernel with test task bodies, to prove it alone.
//   KTEST keys     playback layout: goes resident; a timer task stuffs one
//                  key of `keys` every 3 ticks ('~' is Enter) and after each
//                  key appends to KTEST.LOG once DOS may be used; when all
//                  keys are out and one more write is done it unloads, or
//                  says it cannot.
//   KTEST REC log  record layout: goes resident with the key hook; the key
//                  task appends "K kkkk" to `log` for every key offered to
//                  it, holding the keys while DOS is busy; after Esc, with
//                  every key written, it unloads, or says it cannot.
//   KTEST PROBE    exit code 1 with the resident message when a copy is
//                  resident, else 2.
// KTEST.LOG lines: "W rrrr kkkk ssss p" a write, rrrr 1 when a read in
// progress had taken keys, kkkk keys stuffed, ssss writes so far given up
// because DOS stayed busy, p what resumed the wait before it ('-' no wait,
// 'T' a free tick, 'I' INT 28h, 'L' DOS just left); "U" unload requested,
// "N" unload refused (a vector was hooked after us).
// KTEST.END is created when the task is done. KTEST.LAY, written before
// going resident, holds "kept-code moved-data stack-pool paragraphs" of
// the resident copy, in hex.
#include "files/dos_files.h"
#include "platform/dos/entry.h"
#include "platform/image.h"
#include "platform/pc.h"
#include "vellimar/kernel/console_reads.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/kernel/hooks.h"
#include "vellimar/kernel/keyboard_services.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/kernel/tasks.h"
#include "vellimar/kernel/timed_event.h"
#include "vellimar/main/main_routine.h"
#include "vellimar/main/startup.h"

namespace {

constexpr uint16_t pace_ticks = 3;
constexpr uint16_t busy_ticks = 3;
constexpr uint16_t hot_keys[] = {0x0614, 0};

char keys[80];
char log_name[80] = "KTEST.LOG";
uint16_t next_key = 0;
uint16_t skipped = 0;

void append_to(const char* name, const char* line) {
    uint16_t psp = kernel::switch_to_own_psp();
    uint16_t handle = files::open_file(name);
    if (files::dos_error != 0) handle = files::create_file(name, 0);
    if (files::dos_error == 0) {
        files::seek_file(handle, 0, 0, 2);
        uint16_t length = 0;
        while (line[length]) ++length;
        files::write_file(handle, line, length);
        files::close_file(handle);
    }
    kernel::set_current_psp(psp);
}

void append_line(const char* line) { append_to(log_name, line); }

void put_hex(char* at, uint16_t value) {
    for (int i = 3; i >= 0; --i, value >>= 4) at[i] = "0123456789ABCDEF"[value & 15];
}

void finish(const char* line) {
    append_line(line);
    uint16_t psp = kernel::switch_to_own_psp();
    uint16_t handle = files::create_file("KTEST.END", 0);
    if (files::dos_error == 0) files::close_file(handle);
    kernel::set_current_psp(psp);
}

void request_unload_if_possible() {
    if (kernel::can_unload()) {
        finish("U\r\n");
        kernel::request_unload();
    } else {
        finish("N\r\n");
    }
}

uint16_t stuff_and_write(uint16_t) {
    if (keys[next_key]) {
        char c = keys[next_key++];
        kernel::stuff_key(c == '~' ? 0x1C0D : uint16_t(uint8_t(c)));
    }
    if (kernel::wait_for_dos(busy_ticks) == 0) {
        char line[] = "W rrrr kkkk ssss p\r\n";
        put_hex(line + 2, kernel::reads_have_taken_keys() ? 1 : 0);
        put_hex(line + 7, next_key);
        put_hex(line + 12, skipped);
        // A wait whose count ran out answered 1: no write follows it.
        line[17] = "-T-IL"[uint8_t(kernel::last_resumption())];
        append_line(line);
        if (!keys[next_key]) {
            request_unload_if_possible();
            return 0;
        }
    } else {
        ++skipped;
    }
    kernel::schedule_event(pace_ticks);
    return 0;
}

// Keys offered while DOS could not be used, in order: inside a program's
// line read DOS stays busy until the read has all its keys.
constexpr uint16_t held_keys_max = 64;
uint16_t held_keys[held_keys_max];
uint16_t held_count = 0;

// Kept only by the record layout, as the recorder is.
RECORDER_CODE uint16_t record_key(uint16_t key) {
    if (held_count < held_keys_max) held_keys[held_count++] = key;
    if (kernel::wait_for_dos(busy_ticks) == 0) {
        for (uint16_t i = 0; i < held_count; ++i) {
            char line[] = "K kkkk\r\n";
            put_hex(line + 2, held_keys[i]);
            append_line(line);
        }
        held_count = 0;
    }
    kernel::release_key();
    if (key == 0x011B && held_count == 0) request_unload_if_possible();
    return 0;
}

uint16_t ignore_hot_key(uint16_t) { return 0; }

void write_layout() {
    kernel::resident_layout layout = kernel::compute_resident_layout();
    char line[] = "cccc dddd pppp rrrr\r\n";
    put_hex(line, layout.kept_code);
    put_hex(line + 5, layout.moved_data);
    put_hex(line + 10, layout.stack_pool);
    put_hex(line + 15, layout.paragraphs);
    append_to("KTEST.LAY", line);
}

const char* copy_word(const char* from, char* to, uint16_t size) {
    uint16_t n = 0;
    for (; from[n] && from[n] != ' ' && n + 1 < size; ++n) to[n] = from[n];
    to[n] = 0;
    return from + n;
}

bool same_word(const char* text, const char* word) {
    for (; *word; ++text, ++word)
        if ((*text & ~0x20) != *word) return false;
    return *text == 0 || *text == ' ';
}

// With the start-up entry: runs once, and calls into the start-up library
// that going resident drops.
[[gnu::section(".text.entry")]] uint8_t ktest_main() {
    const char* tail = startup::command_tail();
    while (*tail == ' ') ++tail;
    if (kernel::find_resident_copy(kernel::program_id) != 0) {
        startup::show_message(startup::already_present_text);
        return 1;
    }
    if (same_word(tail, "PROBE") || *tail == 0) return 2;
    if (same_word(tail, "REC")) {
        tail += 3;
        while (*tail == ' ') ++tail;
        if (*tail) copy_word(tail, log_name, sizeof log_name);
        platform::load_recorder_code();
        startup::install_recording(record_key, ignore_hot_key, nullptr, hot_keys);
    } else {
        copy_word(tail, keys, sizeof keys);
        startup::install_playback(stuff_and_write, ignore_hot_key, hot_keys, kernel::resident_part::player);
    }
    write_layout();
    return 0;
}

}  // namespace

extern "C" [[gnu::section(".text.entry")]] int program_main() { startup::run_startup(ktest_main); }
