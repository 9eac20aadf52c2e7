// SPLITBAD's kept half: one reference of each kind into the transient half,
// two into start-up-only pieces of its own that lie in dropped ranges
// (those the link names by section and offset), from its core into its
// optional part, which plain playback would not have, from the
// optional part into the options' code, from the debug windows into what
// only recording keeps of it, from the player into the recorder, which
// shares its place, from the recorder into the options' code, which
// recording drops, from start-up code into the recorder, into the options
// and into the debug windows' data before they could have been copied in,
// and from the core into the resident tail's linked place, where nothing of
// it is once going resident moved it. Besides, an object in the code
// segment and a function in the data segment. The two jumps are in
// platform/dos/fixtures/split_bad.asm, where the compiler cannot choose
// them.
#include "platform/image.h"
#include "tests/target/split_fixture.h"

extern "C" void kept_jump();
extern "C" void kept_branch();

namespace split {

namespace {

[[gnu::section(".transient.data.startup_value")]] int startup_value = 7;

// First in the transient code, so that a branch target computed short of
// it would fall into the kept code.
[[gnu::section(".transient.text.startup_helper"), gnu::noinline]] int startup_helper() { return startup_value; }

OPTIONAL_RESIDENT_DATA int optional_count;
OPTIONS_DATA int options_count;
DEBUG_WINDOWS_DATA int debug_windows_count;

RESIDENT_TAIL_DATA int tail_room[4];
// Both initialised, so that they lie in .data: a kept object ending where
// the optional part's data begins would excuse the core's read of its first
// datum as a loop's end pointer.
int tail_fallback = 1;
int* tail = &tail_fallback;

}  // namespace

namespace {

RECORDER_CODE [[gnu::noinline]] void recorder_work();
OPTIONS_CODE [[gnu::noinline]] void options_work();
OPTIONAL_RECORDING [[gnu::noinline]] void recording_optional_work();
DEBUG_WINDOWS_CODE [[gnu::noinline]] void debug_windows_work();
PLAYER_CODE [[gnu::noinline]] void player_work();

[[gnu::noinline]] void no_player() {}

// The core reaches the player only through this, as it must. Initialised,
// so that it lies in .data, as tail_fallback does.
void (*player_entry)() = no_player;

}  // namespace

void (*recorder_entry)() = no_player;
void (*options_entry)() = no_player;
void (*debug_windows_entry)() = no_player;

// Start-up code may hand out the recorder only where a recording starts,
// once the recorder has been copied in.
[[gnu::noinline]] STARTUP_ONLY void hand_out_recorder_early() { recorder_entry = recorder_work; }
// Likewise the options, where they are chosen.
[[gnu::noinline]] STARTUP_ONLY void hand_out_options_early() { options_entry = options_work; }
[[gnu::noinline]] RECORDING_STARTUP void hand_out_recorder() { recorder_entry = recorder_work; }
[[gnu::noinline]] OPTIONS_STARTUP void hand_out_options() { options_entry = options_work; }
[[gnu::noinline]] DEBUG_WINDOWS_STARTUP void hand_out_debug_windows() { debug_windows_entry = debug_windows_work; }
// Their data, too, lies elsewhere until they are copied in.
[[gnu::noinline]] STARTUP_ONLY void clear_debug_windows_early() { debug_windows_count = 0; }

STARTUP_ONLY void point_at_tail() {
    tail = tail_room;
    player_entry = player_work;
    hand_out_recorder_early();
    hand_out_recorder();
    hand_out_options_early();
    hand_out_options();
    hand_out_debug_windows();
    clear_debug_windows_early();
}

void (*handlers[])() = {transient_handler};

namespace {

void options_work() {
    options_count += tail_fallback;
    tail_fallback = options_count * 3;
}

void recording_optional_work() { optional_count += 2; }

// What lies under the debug windows is gone once they are copied in.
void debug_windows_work() {
    recording_optional_work();
    ++debug_windows_count;
}

void recorder_work() {
    options_work();
    recording_optional_work();
    ++optional_count;
}

void player_work() {
    recorder_work();
    ++tail_fallback;
}

// A table mark on a function, which the compiler lets through.
OPTIONAL_RESIDENT_TABLE [[gnu::noinline]] int tabled_work() { return 2; }

// The optional part may use the core: only the reverse is refused, and so
// is its use of the options' code, which lies over it.
OPTIONAL_RESIDENT [[gnu::noinline]] void optional_work() {
    optional_count += handlers[0] != nullptr;
    optional_count += tabled_work();
    options_work();
}

}  // namespace

// Where STARTUP_ONLY on an object would put it, had the mark not refused
// to compile; kept by the link, though nothing reads it.
[[gnu::section(".transient.text.startup.code_constant"), gnu::used, gnu::retain]] const int code_constant = 5;

[[gnu::noinline]] int kept_call() {
    transient_called();
    return 1;
}

[[gnu::noinline]] int kept_read() { return transient_read; }

[[gnu::noinline]] void kept_write(int value) { transient_written = value; }

[[gnu::noinline]] int kept_transient_local_read() { return startup_value; }

[[gnu::noinline]] int kept_local_call() { return startup_helper() + 1; }

[[gnu::noinline]] int kept_tail_read() { return tail_room[0] + *tail; }

[[gnu::noinline]] int core_uses_optional() {
    optional_work();
    return optional_count;
}

int kept_work() {
    kept_jump();
    kept_branch();
    handlers[0]();
    player_entry();
    kept_write(kept_call() + kept_read() + kept_transient_local_read() + kept_local_call() + core_uses_optional() +
               kept_tail_read());
    return 0;
}

}  // namespace split
