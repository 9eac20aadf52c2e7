// DOSSHIM.EXE: a resident test program, loaded first in DOSBox, that makes
// INT 21h behave as MS-DOS and FreeDOS do where the resident kernel depends
// on it (DOSBox runs every call atomically in host code instead).
//   DOSSHIM word...        go resident with the behaviours the words name
//   DOSSHIM REPORT file    write the resident copy's counts to `file`:
//                          "SHIM SWITCHED n TICKS n IDLE n BREAKS n
//                          CRITICAL n NESTED n" (decimal); exit code 1 when
//                          no copy is resident
// Words:
//   INDOS      the InDOS byte (INT 21h AH=34h) counts the calls in progress,
//              as DOS does; terminations (00h, 31h, 4Ch) and exec (4Bh)
//              pass untouched
//   STACK      calls above 0Ch run with interrupts enabled on the shim's
//              stack, and reads and writes (3Fh/40h) first wait one timer
//              tick, so timer and keyboard interrupts arrive inside them
//   IDLE       console waits (01h, 07h, 08h, 0Ah, cooked 3Fh) issue INT 28h
//              until a key is there; cooked console reads are line-edited
//              here (Backspace, Enter adds CR LF, up to 127 characters, a
//              line served across calls with smaller counts)
//   BREAK      Ctrl-C read by 01h, 08h, 0Ah or a cooked 3Fh echoes ^C and
//              issues INT 23h: a handler returning with CF clear restarts
//              the call, one returning with CF set, or DOSBox's own handler
//              (which does nothing), ends the program with exit code 0
//   CRIT name  creating or opening a file called `name` (3Ch, 3Dh, 5Bh)
//              issues INT 24h (AH 39h/3Bh: directory area, all answers
//              allowed; AL the drive; DI 02h not ready; BP:SI a block device
//              header) with the critical-error flag set and InDOS cleared;
//              answers: 0 the call goes on, 1 retry (the error stays for two
//              retries, then the call goes on), 2 the program ends, 3 the
//              call fails with CF set and AX=53h. DOSBox's own INT 24h keeps
//              AL (the drive, 2 for C:), so without a handler the answer is 2
//   ALL        INDOS STACK IDLE BREAK
// A program ended here leaves through DOSBox's own AH=4Ch from the caller's
// stack, so the hooks installed after the shim never see the termination.
#include "platform/dos/entry.h"
#include "platform/image.h"
#include "platform/interrupts.h"
#include "platform/pc.h"
#include "tests/target/dos_io.h"

namespace {

using platform::biosregs;
using platform::far_ptr;
using platform::hook_action;
using platform::hook_id;
using platform::interrupt_frame;

// The entry stub of the one vector the shim hooks, INT 21h.
constexpr hook_id dos_stub = platform::vector_stub(0);

constexpr uint8_t option_indos = 0x01;
constexpr uint8_t option_stack = 0x02;
constexpr uint8_t option_idle = 0x04;
constexpr uint8_t option_break = 0x08;
constexpr uint8_t option_critical = 0x10;

struct option_word {
    const char* word;
    uint8_t options;
};
const option_word option_table[] = {
    {"INDOS", option_indos},
    {"STACK", option_stack},
    {"IDLE", option_idle},
    {"BREAK", option_break},
    {"ALL", option_indos | option_stack | option_idle | option_break},
};

// What the shim did, read back from the resident copy by DOSSHIM REPORT at
// the same offset in its data segment.
struct shim_record {
    uint16_t calls_switched;   // calls above 0Ch run with interrupts enabled
    uint16_t ticks_waited;     // ticks waited before a read or write
    uint16_t idle_calls;       // INT 28h issued
    uint16_t break_ends;       // programs ended by Ctrl-C
    uint16_t critical_errors;  // INT 24h issued
    uint16_t nested_calls;     // calls entered while another was in progress
};
shim_record record = {};

uint8_t options = 0;
far_ptr indos = {};
far_ptr default_break_handler = {};
uint8_t calls_in_progress = 0;
char critical_name[13] = {};

// The cooked console line: what was typed up to Enter, handed out from
// `line_served` on until all of it has been read.
constexpr uint16_t line_limit = 127;
char line[line_limit + 2];
uint16_t line_length = 0;
uint16_t line_served = 0;

// A block device header for BP:SI of INT 24h: no next driver, one unit.
const uint8_t device_header[18] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0,   0,   0,
                                   0,    1,    'D',  'O',  'S',  'S',  'H', 'I', 'M'};

enum class outcome { done, pass_on, terminate };

bool enabled(uint8_t option) { return (options & option) != 0; }

void adjust_indos(int8_t by) {
    if (enabled(option_indos)) platform::poke8(indos, uint8_t(platform::peek8(indos) + by));
}

void call_dos(biosregs& r) { platform::call_previous(dos_stub, r); }

void echo(char c) {
    biosregs r = platform::service_registers(uint16_t(0x0E00 | uint8_t(c)));  // INT 10h AH=0Eh: teletype
    r.bx = 0x0007;
    platform::intcall(0x10, r, r);
}

void echo_text(const char* text) {
    while (*text) echo(*text++);
}

// INT 16h AH=11h until a key waits, with INT 28h between the polls as DOS's
// console input does; the key stays in the buffer.
uint16_t wait_for_key() {
    platform::enable_interrupts();
    for (;;) {
        biosregs r = platform::service_registers(0x1100);  // INT 16h AH=11h: key waiting?
        platform::intcall(0x16, r, r);
        if (!r.zero()) {
            platform::disable_interrupts();
            return r.ax;
        }
        if (enabled(option_idle)) {
            biosregs idle = platform::service_registers(0);
            platform::intcall(0x28, idle, idle);  // INT 28h: DOS idle, file calls allowed
            ++record.idle_calls;
        }
    }
}

uint16_t take_key() {
    biosregs r = platform::service_registers(0x1000);  // INT 16h AH=10h: read key
    platform::enable_interrupts();
    platform::intcall(0x16, r, r);
    platform::disable_interrupts();
    return r.ax;
}

// Ctrl-C as DOS handles it: ^C on the console, then the program's INT 23h.
// DOSBox's own handler does nothing, so it stands for DOS's default one,
// which ends the program.
bool break_ends_program(const interrupt_frame& frame) {
    echo_text("^C\r\n");
    bool ends = true;
    if (platform::get_vector(0x23) != default_break_handler) {
        biosregs r = frame.regs;
        r.eflags = frame.flags & ~platform::flag_carry;
        platform::enable_interrupts();
        platform::intcall(0x23, r, r);  // INT 23h: the program's Ctrl-C handler
        platform::disable_interrupts();
        ends = r.carry();
    }
    if (ends) ++record.break_ends;
    return ends;
}

// Waits for the key a single-character read or 0Ah will take; a Ctrl-C
// there is taken out of the buffer and handled as DOS does.
outcome wait_for_console(const interrupt_frame& frame, bool checks_break) {
    for (;;) {
        uint16_t key = wait_for_key();
        if (!checks_break || !enabled(option_break) || (key & 0xFF) != 0x03) return outcome::pass_on;
        take_key();
        if (break_ends_program(frame)) return outcome::terminate;
    }
}

// INT 21h AX=4400h: device information; a console input device that is not
// in raw mode gets DOS's line editing.
bool is_cooked_console(uint16_t handle) {
    biosregs r = platform::service_registers(0x4400);
    r.bx = handle;
    call_dos(r);
    return !r.carry() && (r.dx & 0x81) == 0x81 && (r.dx & 0x20) == 0;
}

// The typed line up to Enter, with DOS's editing; extended keys are left
// out. A Ctrl-C throws the line away.
outcome read_line(const interrupt_frame& frame) {
    line_length = line_served = 0;
    for (;;) {
        wait_for_key();
        uint16_t key = take_key();
        char c = char(key & 0xFF);
        if (c == 0x03 && enabled(option_break)) {
            if (break_ends_program(frame)) return outcome::terminate;
            line_length = 0;
        } else if (c == 0 || (uint8_t(c) == 0xE0 && (key >> 8) != 0) || c == '\n') {
            continue;
        } else if (c == '\b') {
            if (line_length == 0) continue;
            --line_length;
            echo_text("\b \b");
        } else if (c == '\r') {
            line[line_length++] = '\r';
            line[line_length++] = '\n';
            echo_text("\r\n");
            return outcome::done;
        } else if (line_length == line_limit) {
            echo('\a');
        } else {
            line[line_length++] = c;
            echo(c);
        }
    }
}

// A cooked console read: a new line when the last one has been handed out,
// then as much of it as the caller asked for.
outcome read_console(interrupt_frame& frame) {
    if (line_served == line_length) {
        outcome o = read_line(frame);
        if (o != outcome::done) return o;
    }
    uint16_t count = uint16_t(line_length - line_served);
    if (frame.regs.cx < count) count = frame.regs.cx;
    platform::far_copy({frame.regs.dx, frame.regs.ds}, platform::to_far(line + line_served), count);
    line_served = uint16_t(line_served + count);
    frame.regs.ax = count;
    frame.flags = uint16_t(frame.flags & ~platform::flag_carry);
    return outcome::done;
}

void wait_one_tick() {
    platform::enable_interrupts();
    uint32_t start = target::bios_ticks();
    while (target::bios_ticks() == start) {}
    platform::disable_interrupts();
    ++record.ticks_waited;
}

bool names_critical_file(far_ptr name) {
    // The last part of the path, compared without regard to case.
    char last[sizeof critical_name] = {};
    uint16_t n = 0;
    for (uint16_t i = 0; i < 128; ++i) {
        char c = char(platform::peek8(name.advanced(i)));
        if (c == 0) break;
        if (c == '\\' || c == '/' || c == ':') {
            n = 0;
        } else if (n + 1u < sizeof last) {
            last[n++] = c;
        }
        last[n] = 0;
    }
    return target::equal_ignoring_case(last, critical_name);
}

// INT 24h as DOS raises it for a failing directory access on the current
// drive, with DOS's flags as they are while the handler runs.
outcome raise_critical_error(interrupt_frame& frame, bool writing) {
    biosregs drive = platform::service_registers(0x1900);  // INT 21h AH=19h: current drive
    call_dos(drive);
    for (uint8_t retries = 0;; ++retries) {
        biosregs r = platform::service_registers(0);
        r.ah = uint8_t(0x38 | 0x04 | (writing ? 0x01 : 0x00));  // ignore, retry, fail allowed; directory
        r.al = drive.al;
        r.di = 0x0002;  // drive not ready
        far_ptr header = platform::to_far(device_header);
        r.bp = header.seg;
        r.si = header.off;
        ++record.critical_errors;
        far_ptr critical_flag{uint16_t(indos.off - 1), indos.seg};
        uint8_t saved_indos = platform::peek8(indos);
        platform::poke8(critical_flag, 1);
        platform::poke8(indos, 0);
        platform::enable_interrupts();
        platform::intcall(0x24, r, r);  // INT 24h: critical error handler
        platform::disable_interrupts();
        platform::poke8(critical_flag, 0);
        platform::poke8(indos, saved_indos);
        switch (r.al) {
        case 0: return outcome::pass_on;
        case 1:
            if (retries < 2) continue;
            return outcome::pass_on;
        case 2: return outcome::terminate;
        default:
            frame.regs.ax = 0x53;  // fail on INT 24h
            frame.flags |= platform::flag_carry;
            return outcome::done;
        }
    }
}

outcome serve(interrupt_frame& frame) {
    uint8_t function = frame.regs.ah;
    switch (function) {
    case 0x01:
    case 0x08:
    case 0x0A: return wait_for_console(frame, true);
    case 0x07: return wait_for_console(frame, false);
    case 0x3F:
        if ((enabled(option_idle) || enabled(option_break)) && is_cooked_console(frame.regs.bx))
            return read_console(frame);
        if (enabled(option_stack)) wait_one_tick();
        return outcome::pass_on;
    case 0x40:
        if (enabled(option_stack)) wait_one_tick();
        return outcome::pass_on;
    case 0x3C:
    case 0x3D:
    case 0x5B:
        if (enabled(option_critical) && names_critical_file({frame.regs.dx, frame.regs.ds}))
            return raise_critical_error(frame, function != 0x3D);
        return outcome::pass_on;
    default: return outcome::pass_on;
    }
}

void pass_on(interrupt_frame& frame) {
    biosregs r = frame.regs;
    r.eflags = frame.flags;
    bool switched = frame.regs.ah > 0x0C && enabled(option_stack);
    if (switched) {
        ++record.calls_switched;
        platform::enable_interrupts();
    }
    call_dos(r);
    platform::disable_interrupts();
    frame.regs = r;
    constexpr uint16_t status_flags = 0x08D5;  // OF SF ZF AF PF CF
    frame.flags = uint16_t((frame.flags & ~status_flags) | (r.flags & status_flags));
}

hook_action on_dos_call(interrupt_frame& frame) {
    uint8_t function = frame.regs.ah;
    // Calls that never return, and exec, whose child runs outside the call.
    if (function == 0x00 || function == 0x31 || function == 0x4B || function == 0x4C) return hook_action::chain;
    if (calls_in_progress != 0) ++record.nested_calls;
    ++calls_in_progress;
    adjust_indos(1);
    outcome o = serve(frame);
    if (o == outcome::pass_on) pass_on(frame);
    adjust_indos(-1);
    --calls_in_progress;
    if (o != outcome::terminate) return hook_action::return_from_interrupt;
    // End the program from the caller's own frame: DOSBox's AH=4Ch gets the
    // stack the call came with, and nothing of the shim is left running.
    line_length = line_served = 0;
    frame.regs.ax = 0x4C00;
    return hook_action::chain;
}

// The resident copy: the block of the memory chain named DOSSHIM that its
// own PSP heads, other than this one.
uint16_t find_resident_psp() {
    biosregs r = platform::service_registers(0x5200);  // INT 21h AH=52h: list of lists
    platform::intcall(0x21, r, r);
    uint16_t mcb = platform::peek16({uint16_t(r.bx - 2), r.es});
    for (unsigned guard = 0; guard < 1000; ++guard) {
        uint8_t kind = platform::peek8({0, mcb});
        if (kind != 'M' && kind != 'Z') return 0;
        uint16_t owner = platform::peek16({1, mcb});
        char name[9] = {};
        for (uint16_t i = 0; i < 8; ++i) name[i] = char(platform::peek8({uint16_t(8 + i), mcb}));
        if (owner == mcb + 1 && owner != platform::psp_segment() && target::equal_ignoring_case(name, "DOSSHIM"))
            return owner;
        if (kind == 'Z') return 0;
        mcb = uint16_t(mcb + platform::peek16({3, mcb}) + 1);
    }
    return 0;
}

int report(const char* file) {
    uint16_t psp = find_resident_psp();
    if (psp == 0) return 1;
    // The copy's code starts at PSP:0100h; its header holds its data segment.
    uint16_t data = platform::peek16({10, uint16_t(psp + 0x10)});
    shim_record seen;
    platform::far_copy(platform::to_far(&seen), {platform::to_far(&record).off, data}, sizeof seen);
    target::line_buffer text;
    text.text("SHIM SWITCHED ").dec(seen.calls_switched).text(" TICKS ").dec(seen.ticks_waited);
    text.text(" IDLE ").dec(seen.idle_calls).text(" BREAKS ").dec(seen.break_ends);
    text.text(" CRITICAL ").dec(seen.critical_errors).text(" NESTED ").dec(seen.nested_calls);
    int handle = target::create_file(file);
    if (handle < 0) return 2;
    target::write_text(handle, text.c_str());
    target::write_text(handle, "\r\n");
    target::close_file(handle);
    return 0;
}

int usage() {
    target::print("usage: DOSSHIM INDOS|STACK|IDLE|BREAK|ALL|CRIT name... or DOSSHIM REPORT file\r\n");
    return 2;
}

int go_resident() {
    indos = target::indos_address();
    default_break_handler = platform::get_vector(0x23);
    target::install_hook(0x21, dos_stub, on_dos_call);
    biosregs r = platform::service_registers(0x4900);  // INT 21h AH=49h: free the environment block
    r.es = platform::environment_segment();
    platform::intcall(0x21, r, r);
    // Everything up to the end of the zero-initialised data stays: the
    // interrupt stack is in it, the start-up stack behind it is not needed.
    uint16_t data_end = platform::read_image_layout().data_end;
    r = platform::service_registers(0x3100);  // INT 21h AH=31h: stay resident with DX paragraphs
    r.dx = uint16_t(platform::data_segment() - platform::psp_segment() + (data_end + 15) / 16);
    platform::intcall(0x21, r, r);
    return 1;
}

}  // namespace

extern "C" int program_main() {
    char tail[128];
    target::read_command_tail(tail, sizeof tail);
    const char* cursor = tail;
    char word[16];
    while (target::next_word(&cursor, word, sizeof word)) {
        if (target::equal_ignoring_case(word, "REPORT")) {
            if (options || !target::next_word(&cursor, word, sizeof word)) return usage();
            return report(word);
        }
        if (target::equal_ignoring_case(word, "CRIT")) {
            if (!target::next_word(&cursor, critical_name, sizeof critical_name)) return usage();
            options |= option_critical;
            continue;
        }
        bool known = false;
        for (const option_word& o : option_table) {
            if (!target::equal_ignoring_case(word, o.word)) continue;
            options |= o.options;
            known = true;
        }
        if (!known) return usage();
    }
    if (options == 0) return usage();
    return go_resident();
}
