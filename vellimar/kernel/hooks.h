// The interrupt hooks: key service 16h, hot key 09h, timer 08h, DOS idle
// 28h, and the DOS service 21h hook that gives DOSBox a busy signal.
#pragma once

#include <stdint.h>

#include "platform/interrupts.h"

namespace kernel {

// Which entry stub serves which hook of this program.
namespace hook_slot {
constexpr platform::hook_id timer = platform::vector_stub(0);
constexpr platform::hook_id hot_key = platform::vector_stub(1);
constexpr platform::hook_id key_service = platform::vector_stub(2);
constexpr platform::hook_id dos_service = platform::vector_stub(3);
constexpr platform::hook_id dos_idle = platform::vector_stub(4);
// The return of a program's read, and the end of a program inside one.
constexpr platform::hook_id dos_return = platform::trap_stub(0);
constexpr platform::hook_id program_end = platform::trap_stub(1);
}  // namespace hook_slot

struct hook_record {
    uint16_t next;  // data offset of the next record, 0 ends the list
    uint16_t previous_offset;
    uint16_t previous_segment;
    uint16_t vector;
};
static_assert(sizeof(hook_record) == 8);

// Points `vector` at the entry stub of `hook` unless that hook is in place
// already; the previous handler goes into the stub's chain slot and the
// record, and the record heads the list. Returns false when nothing was done.
bool hook_vector(uint8_t vector, platform::hook_id hook);
// Gives every hooked vector its previous handler back, newest first.
void restore_vectors();
// Where the list head lies, for the resident header.
const uint16_t* hook_list_head_address();
// Whether every hooked vector still holds a handler in `code_segment`.
bool all_vectors_point_into(uint16_t code_segment);
// Points every hooked vector that holds a handler in `from` at the same
// offset in `to`: the copy's code moved there.
void move_vectors(uint16_t from, uint16_t to);

// Installed when going resident (idle and DOS hooks) or by the task
// installers; hooks that are in place already are left alone.
void hook_dos_idle();
void hook_dos_service();
void hook_timer();
void hook_key_service();
void hook_hot_key();

// Lets INT 28h reach its handler while the kernel requests hold work for
// an idle point, and passes it on in the stub otherwise; called on every
// change of the requests.
void filter_idle_calls();

// The recording switches read by the key hook.
void recording_on();
void recording_off();
void release_key();

// The hot-key table at PSP:0080h, one byte per make code.
constexpr uint16_t scan_table_bytes = 128;
uint8_t read_scan_entry(uint8_t scan_code);

// Clears the hooks' state; used by the start-up and by host tests.
void reset_hooks();

}  // namespace kernel
