// SHIMTEST.EXE: what a program sees of DOS under DOSSHIM, written to
// SHIMTEST.LOG.
//   SHIMTEST CALL            a file write with the timer watched: "T n INDOS
//                            i CS ssss OWN ssss" for the ticks that came
//                            during the write, the InDOS byte and the
//                            interrupted code segment at the first of them
//   SHIMTEST GUARD           the same with this program's interrupt stack
//                            full: "T n INDOS i CS ssss OWN ssss TICKS t",
//                            t the BIOS ticks that passed during the write
//   SHIMTEST IDLE            a console line read with INT 28h watched: the
//                            first INT 28h appends "I INDOS i" to IDLE.LOG
//                            (file calls inside INT 28h) and stores the
//                            keys "hx", Backspace, "i", Enter; the line is
//                            read in calls of 3 bytes: "L hex..." per call,
//                            then "N n" INT 28h seen
//   SHIMTEST BREAK [CONTINUE] stores "ab", Ctrl-C, "xy", Enter and reads a
//                            line ("R" before, "L hex..." after); CONTINUE
//                            installs an INT 23h handler that continues,
//                            and "C n" counts its calls
//   SHIMTEST CRIT answer name creates `name` with an INT 24h handler that
//                            answers `answer` (0-3): "E n AH hh AL hh DI hhhh
//                            DEV name FLAGS cc ii" for n INT 24h calls, the
//                            registers and the critical-error and InDOS
//                            bytes in the first, then "R cf ax" for the call
// A program ended inside its call writes no line after it.
#include "platform/dos/entry.h"
#include "platform/interrupts.h"
#include "platform/pc.h"
#include "tests/target/dos_io.h"

namespace {

using platform::biosregs;
using platform::far_ptr;
using platform::hook_action;
using platform::hook_id;
using platform::interrupt_frame;

// One entry stub per vector this program hooks.
constexpr hook_id timer_stub = platform::vector_stub(0);
constexpr hook_id idle_stub = platform::vector_stub(1);
constexpr hook_id break_stub = platform::vector_stub(2);
constexpr hook_id critical_error_stub = platform::vector_stub(3);

const char log_name[] = "SHIMTEST.LOG";
far_ptr indos = {};

void log(const target::line_buffer& line) { target::append_line(log_name, line.c_str()); }

void store_key(uint16_t key) {
    biosregs r = platform::service_registers(0x0500);  // INT 16h AH=05h: store key
    r.cx = key;
    platform::intcall(0x16, r, r);
}

void store_keys(const uint16_t* keys, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) store_key(keys[i]);
}

// The ticks that arrive while `watching` is set.
bool watching = false;
uint16_t ticks_seen = 0;
uint8_t indos_at_tick = 0;
uint16_t cs_at_tick = 0;

hook_action on_timer(interrupt_frame& frame) {
    if (watching && ticks_seen++ == 0) {
        indos_at_tick = platform::peek8(indos);
        cs_at_tick = frame.cs;
    }
    return hook_action::chain;
}

}  // namespace

// Where the entry stubs build a frame entered on a foreign stack.
extern "C" uint16_t platform_interrupt_mark;
extern "C" uint8_t platform_interrupt_stack[];

namespace {

// `full`: the mark a few bytes above the interrupt stack's bottom, so that
// a tick arriving on the shim's stack finds no room and must pass to the
// BIOS untouched.
int watch_a_write(bool full) {
    int handle = target::create_file("CALL.DAT");
    if (handle < 0) return 1;
    // Started right after a tick, so that an atomic write sees none.
    uint32_t start = target::bios_ticks();
    while (target::bios_ticks() == start) {}
    start = target::bios_ticks();
    const uint16_t mark = platform_interrupt_mark;
    target::install_hook(0x08, timer_stub, on_timer);
    if (full) platform_interrupt_mark = uint16_t(reinterpret_cast<uintptr_t>(platform_interrupt_stack) + 64);
    watching = true;
    target::write_text(handle, "data");
    watching = false;
    platform_interrupt_mark = mark;
    target::remove_hook(0x08, timer_stub);
    target::close_file(handle);
    target::line_buffer line;
    line.text("T ").dec(ticks_seen).text(" INDOS ").dec(indos_at_tick).text(" CS ").hex(cs_at_tick, 4);
    line.text(" OWN ").hex(platform::code_segment(), 4);
    if (full) line.text(" TICKS ").dec(target::bios_ticks() - start);
    log(line);
    return 0;
}

uint16_t idle_calls = 0;

hook_action on_idle(interrupt_frame&) {
    if (idle_calls++ == 0) {
        target::line_buffer line;
        line.text("I INDOS ").dec(platform::peek8(indos));
        target::append_line("IDLE.LOG", line.c_str());
        const uint16_t keys[] = {0x2368, 0x2D78, 0x0E08, 0x1769, 0x1C0D};  // h x Backspace i Enter
        store_keys(keys, 5);
    }
    return hook_action::chain;
}

void log_read(uint16_t count) {
    char buffer[130];
    int n = target::read_file(0, buffer, count);  // INT 21h AH=3Fh from the console
    target::line_buffer line;
    line.text("L");
    for (int i = 0; i < n; ++i) line.ch(' ').hex(uint8_t(buffer[i]), 2);
    log(line);
}

int read_while_idle() {
    target::install_hook(0x28, idle_stub, on_idle);
    log_read(3);
    log_read(3);
    target::remove_hook(0x28, idle_stub);
    target::line_buffer line;
    line.text("N ").dec(idle_calls);
    log(line);
    return 0;
}

uint16_t break_calls = 0;

hook_action on_break(interrupt_frame& frame) {
    ++break_calls;
    frame.flags = uint16_t(frame.flags & ~platform::flag_carry);
    return hook_action::return_from_interrupt;
}

int read_with_break(bool continues) {
    const uint16_t keys[] = {0x1E61, 0x3062, 0x2E03, 0x2D78, 0x1579, 0x1C0D};  // a b Ctrl-C x y Enter
    store_keys(keys, continues ? 6 : 3);
    if (continues) target::install_hook(0x23, break_stub, on_break);
    target::line_buffer before;
    log(before.text("R"));
    log_read(128);
    target::line_buffer line;
    line.text("C ").dec(break_calls);
    log(line);
    return 0;
}

uint8_t answer = 0;
uint16_t critical_calls = 0;
biosregs critical_regs = {};
uint8_t flags_at_error[2] = {};

hook_action on_critical_error(interrupt_frame& frame) {
    if (critical_calls++ == 0) {
        critical_regs = frame.regs;
        flags_at_error[0] = platform::peek8({uint16_t(indos.off - 1), indos.seg});
        flags_at_error[1] = platform::peek8(indos);
    }
    frame.regs.al = answer;
    return hook_action::return_from_interrupt;
}

int create_with_error(const char* name) {
    target::install_hook(0x24, critical_error_stub, on_critical_error);
    biosregs r = platform::service_registers(0x3C00);  // INT 21h AH=3Ch: create
    r.dx = platform::to_far(name).off;
    platform::intcall(0x21, r, r);
    target::remove_hook(0x24, critical_error_stub);
    if (!r.carry()) target::close_file(r.ax);
    target::line_buffer error;
    error.text("E ").dec(critical_calls).text(" AH ").hex(critical_regs.ah, 2).text(" AL ").hex(critical_regs.al, 2);
    error.text(" DI ").hex(critical_regs.di, 4).text(" DEV ");
    // The device header's name field, 8 characters at offset 0Ah + 1.
    for (uint16_t i = 0; i < 7 && critical_calls; ++i)
        error.ch(char(platform::peek8({uint16_t(critical_regs.si + 11 + i), critical_regs.bp})));
    error.text(" FLAGS ").hex(flags_at_error[0], 2).ch(' ').hex(flags_at_error[1], 2);
    log(error);
    target::line_buffer result;
    log(result.text("R ").dec(r.carry() ? 1 : 0).ch(' ').hex(r.ax, 4));
    return 0;
}

int usage() {
    target::print("usage: SHIMTEST CALL|GUARD|IDLE|BREAK [CONTINUE]|CRIT answer name\r\n");
    return 2;
}

}  // namespace

extern "C" int program_main() {
    char tail[128];
    target::read_command_tail(tail, sizeof tail);
    const char* cursor = tail;
    char word[16], name[80];
    if (!target::next_word(&cursor, word, sizeof word)) return usage();
    indos = target::indos_address();
    if (target::equal_ignoring_case(word, "CALL")) return watch_a_write(false);
    if (target::equal_ignoring_case(word, "GUARD")) return watch_a_write(true);
    if (target::equal_ignoring_case(word, "IDLE")) return read_while_idle();
    if (target::equal_ignoring_case(word, "BREAK")) {
        bool continues = target::next_word(&cursor, word, sizeof word) && target::equal_ignoring_case(word, "CONTINUE");
        return read_with_break(continues);
    }
    if (target::equal_ignoring_case(word, "CRIT") && target::next_word(&cursor, word, sizeof word) &&
        target::next_word(&cursor, name, sizeof name)) {
        answer = uint8_t(word[0] - '0');
        return create_with_error(name);
    }
    return usage();
}
