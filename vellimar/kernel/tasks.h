// Resident tasks: activation on the task stack pool, waiting for DOS, the
// break vectors swapped while a task runs, and PSP switching.
#pragma once

#include <stdint.h>

namespace kernel {

// A task body: one 16-bit argument, a 16-bit result that is kept unused.
using task_entry = uint16_t (*)(uint16_t argument);

struct task_record {
    task_entry entry;
    uint16_t stack_size;
    uint8_t run_mask;
    int8_t dos_state;
};

enum class task_kind : uint8_t { key, hot_key, timer };

// The refusal masks of the hooks that start each task.
constexpr uint8_t key_refusal = 0x7F;
constexpr uint8_t hot_key_refusal = 0xFF;
constexpr uint8_t timer_refusal = 0x81;

// Measured in DOSBox, a player activation that compares a screen or shows a
// debug window reaches about 920 bytes deep, hooks that interrupt it (they
// stay on the task's stack) included: g++ -m16 keeps 32-bit stack slots and
// every BIOS call a 44-byte register block, so 600 bytes, enough for
// 16-bit code, are too few.
constexpr uint16_t task_pool_bytes = 1536;
// The one pool every task takes its stack from.
void* task_stack_pool();
// The pool's top becomes start + size rounded up to even (keep_resident).
void set_task_pool(void* start, uint16_t size);
// The mask the hook that starts `kind` tests active_mask against.
uint8_t refusal_mask(task_kind kind);

// Installers, called by the main routine in the transient phase.
void install_key_task(task_entry entry, uint16_t stack_size, uint8_t refusal_mask);
// `hot_keys`: words of scan code (low) and shift mask (high), ended by a
// word whose low byte is 0 or 80h and above.
void install_hot_key_task(const uint16_t* hot_keys, task_entry entry, uint16_t stack_size, uint8_t refusal_mask);
void install_timer_task(task_entry entry, uint16_t stack_size, uint8_t refusal_mask);

// Runs `kind` with `argument` on a stack from the pool, from a hook with
// interrupts disabled. False: refused for lack of stack, nothing changed.
bool activate_task(task_kind kind, uint16_t argument);
// Whether the pool could give `kind` its stack now.
bool stack_available(task_kind kind);
bool task_installed(task_kind kind);

// Called by a task: 0 when DOS may be used now, 1 when it may not (count 0,
// or the count ran out in ticks of a busy DOS).
uint16_t wait_for_dos(uint16_t count);
// The resumption of a suspended wait: from the timer every tick, from INT 28h
// (DOS busy, but file calls allowed), or where DOS has just been left (the
// end of a read of the program).
void check_waiting_task_on_tick();
void resume_waiting_task_from_idle();
void resume_waiting_task_with_dos_free();
// What resumed the last wait (none when it answered at once), for tests
// that must tell the paths apart.
enum class resumption : uint8_t { none, tick, count_ran_out, dos_idle, dos_left };
resumption last_resumption();

// Called by a task that has DOS work it could not do: the timer task runs
// once more, with `dos_turn_argument`, as soon as DOS may be used (the end
// of the program's read, INT 28h, a tick on which DOS is free), and
// wait_for_dos(0) says so inside that activation. Timed activations never
// pass that argument.
constexpr uint16_t dos_turn_argument = 0xFFFF;
void request_dos_turn();
// The idle points' side: runs the requested turn, clearing the request.
// `from_dos_idle`: inside INT 28h, where InDOS is set but DOS may be used.
void give_dos_turn(bool from_dos_idle);

// DOS may be used when neither DOS's busy word nor a read of the program
// in progress says otherwise.
bool dos_busy();
// The same, but for a read that has taken no key yet: work that must not
// wait for the end of the program's read (the keys that end it may be the
// ones the work is for) may go ahead there, at the cost of that read's echo
// if it reads a file (see console_reads.h).
bool dos_busy_with_a_read_that_took_keys();

// Exchanges INT 1Bh, 23h and 24h with the saved (initially substitute)
// handlers.
void swap_break_vectors();

// Makes this program's PSP the one that owns the files of the DOS calls
// and returns the one before; set_current_psp (dos_services) puts it back.
uint16_t switch_to_own_psp();

// Start-up set-up: DOS's busy word (INT 21h 34h), Ctrl-Break checking off,
// and the substitute break handlers at PSP:007Dh.
void set_up_break_and_dos_busy();
void prepare_substitute_break_handlers();
// The same in the PSP at `psp`, where a copy loaded high moves them.
void place_substitute_break_handlers(uint16_t psp);

// Clears the task state; used by the start-up and by host tests.
void reset_tasks();

}  // namespace kernel
