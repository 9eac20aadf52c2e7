// INTBENCH.EXE: how fast a program's interrupt calls run, for the cost of
// a resident copy's hooks.
//   INTBENCH LOG TICKS
// Runs each loop of the table for TICKS BIOS ticks, from a tick edge, and
// appends "NAME COUNT TICKS" to LOG: a loop with no call ("cpu", which also
// pays for the timer interrupts that arrive meanwhile) and loops of INT 21h
// AH=19h and 0Bh, INT 16h AH=02h and 01h and INT 28h. None of the calls
// waits or changes the machine, and a key that arrives is left where it is.
#include "platform/dos/entry.h"
#include "tests/target/dos_io.h"

extern "C" uint32_t count_interrupt_loop(uint16_t loop, uint16_t ax, uint16_t end_tick);

namespace {

struct timed_loop {
    const char* name;
    uint16_t loop;  // as count_interrupt_loop numbers them
    uint16_t ax;
};

const timed_loop loops[] = {
    {"cpu", 0, 0},           {"int21-19", 1, 0x1900}, {"int21-0b", 1, 0x0B00},
    {"int16-02", 2, 0x0200}, {"int16-01", 2, 0x0100}, {"int28", 3, 0},
};

uint16_t low_tick() { return uint16_t(target::bios_ticks()); }

}  // namespace

extern "C" int program_main() {
    char tail[64];
    target::read_command_tail(tail, sizeof tail);
    const char* cursor = tail;
    char log_name[16];
    char word[12];
    target::next_word(&cursor, log_name, sizeof log_name);
    target::next_word(&cursor, word, sizeof word);
    const uint32_t ticks = target::parse_count(word);
    if (log_name[0] == 0 || ticks == 0 || ticks > 1000) {
        target::print("usage: INTBENCH LOG TICKS (1 to 1000)\r\n");
        return 1;
    }
    for (const timed_loop& loop : loops) {
        const uint16_t start = low_tick();
        while (low_tick() == start) {}
        const uint32_t count = count_interrupt_loop(loop.loop, loop.ax, uint16_t(low_tick() + ticks));
        target::append_line(log_name,
                            target::line_buffer().text(loop.name).ch(' ').dec(count).ch(' ').dec(ticks).c_str());
    }
    return 0;
}
