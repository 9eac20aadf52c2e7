// Reads in progress as a small stack, newest last, with the two return traps'
// slots kept pointing where the newest read and the newest patched program
// go on to.
#include "vellimar/kernel/console_reads.h"

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "vellimar/kernel/hooks.h"

namespace kernel {

namespace {

using platform::far_ptr;
using platform::hook_id;

struct read_record {
    uint16_t reader_psp;
    far_ptr reader_stack;       // SS:SP before the reader's INT 21h
    far_ptr return_address;     // where the read goes back to
    far_ptr terminate_address;  // the reader's PSP:0Ah before the program_end trap
    bool terminate_patched;
    uint16_t keyboard_head;  // the BIOS buffer's head when the read began
    bool keys_taken;         // the head has been seen elsewhere since
};

read_record reads[console_read_capacity] = {};
uint8_t read_count = 0;

constexpr uint16_t psp_terminate_address = 0x0A;

void write_slot(hook_id trap, far_ptr to) {
    platform::poke32(platform::chain_slot(trap), uint32_t(to.seg) << 16 | to.off);
}

far_ptr read_far(far_ptr at) { return {platform::peek16(at), platform::peek16(at.advanced(2))}; }
void write_far(far_ptr at, far_ptr value) {
    platform::poke16(at, value.off);
    platform::poke16(at.advanced(2), value.seg);
}

// The traps return to what the newest records say.
void aim_traps() {
    if (read_count != 0) write_slot(hook_slot::dos_return, reads[read_count - 1].return_address);
    for (uint8_t i = read_count; i-- > 0;)
        if (reads[i].terminate_patched) {
            write_slot(hook_slot::program_end, reads[i].terminate_address);
            return;
        }
}

// The reader's terminate address goes back when the read that took it ends.
void drop_newest() {
    const read_record& newest = reads[--read_count];
    if (newest.terminate_patched) write_far({psp_terminate_address, newest.reader_psp}, newest.terminate_address);
}

bool terminate_taken_for(uint16_t psp) {
    for (uint8_t i = 0; i < read_count; ++i)
        if (reads[i].reader_psp == psp && reads[i].terminate_patched) return true;
    return false;
}

}  // namespace

void forget_left_reads(const platform::interrupt_frame& frame) {
    const far_ptr caller = platform::interrupted_stack(frame);
    const uint8_t count_before = read_count;
    while (read_count != 0) {
        const far_ptr read_stack = reads[read_count - 1].reader_stack;
        if (caller.seg != read_stack.seg || caller.off < read_stack.off) break;
        drop_newest();
    }
    // Every DOS call of the program passes here: the traps move only when a
    // read was dropped.
    if (read_count != count_before) aim_traps();
}

bool begin_read(platform::interrupt_frame& frame, uint16_t reader_psp) {
    if (read_count == console_read_capacity) return false;
    read_record& record = reads[read_count];
    record.reader_psp = reader_psp;
    record.reader_stack = platform::interrupted_stack(frame);
    record.return_address = {frame.ip, frame.cs};
    record.keyboard_head = platform::peek16(platform::bios_data::keyboard_head);
    record.keys_taken = false;
    record.terminate_patched = !terminate_taken_for(reader_psp);
    if (record.terminate_patched) {
        const far_ptr at{psp_terminate_address, reader_psp};
        record.terminate_address = read_far(at);
        write_far(at, platform::hook_entry(hook_slot::program_end));
    }
    ++read_count;
    aim_traps();
    const far_ptr trap = platform::hook_entry(hook_slot::dos_return);
    frame.ip = trap.off;
    frame.cs = trap.seg;
    return true;
}

void end_newest_read() {
    if (read_count == 0) return;
    drop_newest();
    aim_traps();
}

void end_reads_of_ended_program() {
    // The ended program's reads lie above every read still live: nothing
    // else of the machine ran inside them but what DOS ended with them.
    while (read_count != 0) {
        const read_record ended = reads[--read_count];
        if (!ended.terminate_patched) continue;
        platform::set_vector(0x22, ended.terminate_address);
        break;
    }
    aim_traps();
}

uint16_t console_reads_in_progress() { return read_count; }

bool reads_have_taken_keys() {
    // Sticky, since a head that went once round the buffer reads as before;
    // asked on every tick, far more often than sixteen keys can come.
    const uint16_t head = platform::peek16(platform::bios_data::keyboard_head);
    bool taken = false;
    for (uint8_t i = 0; i < read_count; ++i) {
        if (reads[i].keyboard_head != head) reads[i].keys_taken = true;
        taken = taken || reads[i].keys_taken;
    }
    return taken;
}

void discount_own_key_read(uint16_t head_before) {
    const uint16_t head = platform::peek16(platform::bios_data::keyboard_head);
    for (uint8_t i = 0; i < read_count; ++i)
        if (!reads[i].keys_taken && reads[i].keyboard_head == head_before) reads[i].keyboard_head = head;
}

void reset_console_reads() {
    read_count = 0;
    write_slot(hook_slot::dos_return, {0xFFFF, 0xFFFF});
    write_slot(hook_slot::program_end, {0xFFFF, 0xFFFF});
}

}  // namespace kernel
