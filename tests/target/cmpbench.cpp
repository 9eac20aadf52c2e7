// CMPBENCH.EXE: the engine's screen comparison against a bare BIOS loop.
//   CMPBENCH N
// Draws an 80 x 25 screen, captures it into CMPBENCH.SCN with every cell
// compared, then times in BIOS ticks N bare reads of the screen, N loads of
// the capture and N loads each followed by the engine's comparison, and
// writes "NAME N TICKS" lines to CMPBENCH.LOG. A last line "check ok" says
// that every timed comparison passed and that one changed cell fails one.
#include "platform/dos/entry.h"
#include "script/blockout_mask.h"
#include "script/records.h"
#include "tests/target/dos_io.h"
#include "vellimar/engine/capture_room.h"
#include "vellimar/engine/comparison.h"
#include "vellimar/engine/live_screen.h"

extern "C" void bare_screen_read(uint16_t columns);

namespace {

constexpr const char* log_name = "CMPBENCH.LOG";
constexpr uint16_t columns = 80;

script::blockout_mask full_mask;
script::script_record record;
bool all_passed = true;

void draw_screen() {
    // Varied characters and colours, so that no row packs into one run.
    for (uint16_t row = 0; row < engine::live_rows; ++row)
        for (uint16_t column = 0; column < columns; ++column)
            engine::write_live_cell(column, row,
                                    uint16_t((row * 7 + column / 4) % 0x70 << 8 | ('!' + (row * 3 + column) % 90)));
}

void load() {
    engine::reset_captures();
    engine::load_capture(record);
}

void compare() {
    load();
    const engine::comparison_result result = engine::compare_screen(record);
    if (result.found != engine::capture_found::compared || result.failed) all_passed = false;
}

void bare() { bare_screen_read(columns); }

// Starts on a tick edge so that the count is not a tick short.
void time_loop(const char* name, uint32_t n, void (*work)()) {
    uint32_t start = target::bios_ticks();
    while (target::bios_ticks() == start) {}
    start = target::bios_ticks();
    for (uint32_t i = 0; i < n; ++i) work();
    const uint32_t ticks = target::bios_ticks() - start;
    target::append_line(log_name, target::line_buffer().text(name).ch(' ').dec(n).ch(' ').dec(ticks).c_str());
}

}  // namespace

extern "C" int program_main() {
    char tail[32];
    target::read_command_tail(tail, sizeof tail);
    const char* cursor = tail;
    char word[12];
    target::next_word(&cursor, word, sizeof word);
    const uint32_t n = target::parse_count(word);
    if (n == 0) {
        target::print("usage: CMPBENCH N\r\n");
        return 1;
    }
    const char name[] = "CMPBENCH.SCN";
    for (uint16_t i = 0; i < sizeof name; ++i) engine::screen_file_name[i] = name[i];
    // As a playback of 80-column scripts sizes it.
    engine::size_capture_room(columns, false, 0);
    script::fill_mask(full_mask, true);
    draw_screen();
    const uint8_t taken = engine::take_screen_capture();
    if (taken == 0 || engine::write_taken_screen_capture(full_mask, taken) != 0) {
        target::print("capture failed\r\n");
        return 1;
    }
    record = script::make_screen_record(columns, 0x1000, 0, 0, 5);

    time_loop("bare", n, bare);
    time_loop("load", n, load);
    time_loop("compare", n, compare);

    // The timed work compared for real: one changed cell fails.
    engine::write_live_cell(79, 24, 0x4F58);
    compare();
    const bool changed_fails = !all_passed;
    all_passed = true;
    draw_screen();
    compare();
    target::append_line(log_name, all_passed && changed_fails ? "check ok" : "check failed");
    return 0;
}
