// The hooks' decisions: which calls pass to the previous handler, when a
// task starts, and the idle points that resume a waiting task or unload.
#include "vellimar/kernel/hooks.h"

#include "platform/bios_data_area.h"
#include "platform/image.h"
#include "platform/pc.h"
#include "platform/ports.h"
#include "vellimar/kernel/console_reads.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/kernel/tasks.h"
#include "vellimar/kernel/timed_event.h"

namespace kernel {

namespace {

using platform::hook_action;
using platform::hook_id;
using platform::interrupt_frame;
namespace ports = platform::ports;

// One record per hook, linked newest first; `next` holds the number of the
// next record plus one, so that 0 ends the list as a null offset would.
hook_record hook_table[platform::hook_count] = {};
uint16_t hook_list_head = 0;

bool recording = false;
bool pass_next_key = false;
uint8_t extended_bits = 0;

// What each handler acts on, as its stub's call filter: the stubs pass the
// rest on to the previous handler before building a frame, so that the
// program under test pays a few instructions for a call of no concern here.
// The timer and the hot key see every call; the others follow the state
// their handlers read.
//
// The key hook: reads and status calls of both families while recording
// (AH & EEh is 0 for 00h, 01h, 10h and 11h), a status call only while a key
// waits to be offered; reads alone while the popup has recording off.
constexpr platform::call_filter key_calls_recording{0xEE, 0x00, true};
constexpr platform::call_filter key_reads_only{0xEF, 0x00};

RECORDER_CODE void filter_key_calls() {
    platform::set_call_filter(hook_slot::key_service, recording ? key_calls_recording : key_reads_only);
}

// Every call while a read of the program is in progress, which the next
// call from its stack may show left; otherwise reads alone.
void filter_dos_calls() {
    platform::set_call_filter(hook_slot::dos_service,
                              console_reads_in_progress() != 0 ? platform::every_call : platform::function_call(0x3F));
}

// The unload frees this code: only when the caller's stub is the one entry
// of ours running and no read of the program will return into a trap.
void unload_if_nothing_runs() {
    if (platform::live_entries() == 1 && console_reads_in_progress() == 0) perform_unload();
}

// The points where waiting work may get DOS, in order: a task waiting for
// it, then a requested DOS turn, then a requested unload. `at_dos_idle`:
// INT 28h, where DOS is inside a console wait and other DOSes allow file
// calls. Otherwise DOS has just been left or is not entered (the end of a
// read, the end of a program, a tick): DOSBox never calls INT 28h and a
// line-reading program is in DOS nearly all the time, so these are where
// waiting work gets DOS there.
void run_waiting_work(bool at_dos_idle) {
    if (!at_dos_idle && dos_busy()) return;
    const uint8_t requests = read_kernel_requests();
    if ((requests & request_resume_bit) != 0) {
        if (at_dos_idle)
            resume_waiting_task_from_idle();
        else
            resume_waiting_task_with_dos_free();
    } else if (read_active_mask() == 0) {
        if ((requests & request_dos_turn_bit) != 0)
            give_dos_turn(at_dos_idle);
        else if ((requests & request_unload_bit) != 0)
            unload_if_nothing_runs();
    }
}

hook_action on_timer(interrupt_frame& frame) {
    platform::biosregs r = frame.regs;
    r.eflags = frame.flags;
    platform::call_previous(hook_slot::timer, r);
    run_tick_countdown();
    run_waiting_work(false);
    return hook_action::return_from_interrupt;
}

hook_action on_hot_key(interrupt_frame&) {
    uint8_t code = platform::inb(ports::keyboard_data);
    if (code >= 0x80) {
        extended_bits = code == 0xE0 ? 3 : 0;
        return hook_action::chain;
    }
    uint8_t entry = read_scan_entry(code);
    if (entry == 0xFF) return hook_action::chain;
    uint8_t shifts = uint8_t((platform::peek8(platform::bios_data::shift_flags) | extended_bits) & 0x0F);
    // A high nibble of 0Fh means no second hot key; all four shift keys
    // held must not match it.
    uint8_t second = uint8_t(entry >> 4);
    if (shifts != (entry & 0x0F) && (second == 0x0F || shifts != second)) return hook_action::chain;

    // Swallow the key: acknowledge it to the keyboard and the interrupt
    // controller ourselves, since the BIOS never sees it.
    uint8_t control = platform::inb(ports::system_control);
    platform::outb(ports::system_control, uint8_t(control | ports::acknowledge_scan_code));
    platform::outb(ports::system_control, control);
    platform::outb(ports::keyboard_command, ports::enable_keyboard);
    platform::outb(ports::pic_command, ports::end_of_interrupt);
    if ((read_active_mask() & refusal_mask(task_kind::hot_key)) == 0)
        activate_task(task_kind::hot_key, uint16_t(shifts << 8 | code));
    return hook_action::return_from_interrupt;
}

// INT 16h status of the family of `function`: the waiting key, or no key.
// The handler may take interrupts, since the caller may wait here for a key.
RECORDER_CODE bool previous_status(uint8_t function, uint16_t& key) {
    platform::biosregs r = platform::service_registers(function >= 0x10 ? 0x1100 : 0x0100);
    platform::call_previous_interruptible(hook_slot::key_service, r);
    key = r.ax;
    return !r.zero();
}

RECORDER_CODE void report_no_key(interrupt_frame& frame) {
    frame.regs.ax = 0;
    frame.flags |= platform::flag_zero;
}

// Hooked only while recording, which keeps the optional part.
RECORDER_CODE hook_action on_key_service(interrupt_frame& frame) {
    uint8_t function = frame.regs.ah;
    if (function != 0x00 && function != 0x01 && function != 0x10 && function != 0x11) return hook_action::chain;
    bool read = function == 0x00 || function == 0x10;
    for (;;) {
        uint16_t key;
        if (!recording) {
            if (!read) return hook_action::chain;
            // No recording follows a requested unload: the wait goes to the
            // BIOS, where a tick finds no entry of ours running and removes
            // the copy. DOSBox's shell waits for its command line here and
            // gives no other idle point at its prompt.
            if ((read_kernel_requests() & request_unload_bit) != 0) return hook_action::chain;
            // Never block inside the BIOS: recording may be switched on
            // while the caller waits, and its key must then be offered.
            if (previous_status(function, key) && !recording) return hook_action::chain;
            continue;
        }
        if (pass_next_key) {
            if (read) pass_next_key = false;
            return hook_action::chain;
        }
        const bool waiting = previous_status(function, key);
        // The key task may have released this very key while the status was
        // asked with interrupts on (resumed by a tick from a wait for DOS):
        // offering it again would record it twice.
        if (pass_next_key) continue;
        if (waiting && (read_active_mask() & refusal_mask(task_kind::key)) == 0 && activate_task(task_kind::key, key)) {
            if (read) continue;
            return hook_action::chain;
        }
        if (!read) {
            report_no_key(frame);
            return hook_action::return_from_interrupt;
        }
    }
}

// Not kernel::current_psp: through the vector the call would come back into
// this hook.
uint16_t current_psp_below_hook() {
    platform::biosregs r = platform::service_registers(0x5100);  // INT 21h AH=51h: current PSP in BX
    platform::call_previous(hook_slot::dos_service, r);
    return r.bx;
}

// Tracks the program's reads: on DOSBox a task's file work during INT 21h
// AH=3Fh corrupts what the reader receives, and DOSBox never sets InDOS to
// say so. The call itself is chained, so no frame of ours waits inside DOS
// for a read that may never return.
hook_action on_dos_service(interrupt_frame& frame) {
    // This program's own calls (a task's file work) are never a reader's.
    if (frame.cs == platform::code_segment()) return hook_action::chain;
    forget_left_reads(frame);
    if (frame.regs.ah == 0x3F) begin_read(frame, current_psp_below_hook());
    filter_dos_calls();
    return hook_action::chain;
}

hook_action on_dos_return(interrupt_frame&) {
    end_newest_read();
    filter_dos_calls();
    run_waiting_work(false);
    return hook_action::return_from_interrupt;
}

hook_action on_program_end(interrupt_frame&) {
    end_reads_of_ended_program();
    filter_dos_calls();
    run_waiting_work(false);
    return hook_action::return_from_interrupt;
}

hook_action on_dos_idle(interrupt_frame&) {
    if (read_kernel_requests() != 0) run_waiting_work(true);
    return hook_action::chain;
}

STARTUP_ONLY void hook(uint8_t vector, hook_id id, platform::interrupt_handler handler) {
    platform::set_interrupt_handler(id, handler);
    hook_vector(vector, id);
}

}  // namespace

STARTUP_ONLY bool hook_vector(uint8_t vector, hook_id hook) {
    platform::far_ptr slot = platform::chain_slot(hook);
    platform::far_ptr entry = platform::hook_entry(hook);
    if (platform::peek32(slot) != 0xFFFFFFFFu) return false;
    platform::interrupt_guard guard;
    platform::far_ptr previous = platform::get_vector(vector);
    platform::set_vector(vector, entry);
    platform::poke32(slot, uint32_t(previous.seg) << 16 | previous.off);
    uint8_t index = uint8_t(hook);
    hook_table[index] = {hook_list_head, previous.off, previous.seg, vector};
    hook_list_head = uint16_t(index + 1);
    return true;
}

void restore_vectors() {
    platform::interrupt_guard guard;
    for (uint16_t at = hook_list_head; at != 0; at = hook_table[at - 1].next) {
        hook_record& record = hook_table[at - 1];
        platform::far_ptr current = platform::get_vector(uint8_t(record.vector));
        platform::set_vector(uint8_t(record.vector), {record.previous_offset, record.previous_segment});
        record.previous_offset = current.off;
        record.previous_segment = current.seg;
    }
    hook_list_head = 0;
}

const uint16_t* hook_list_head_address() { return &hook_list_head; }

bool all_vectors_point_into(uint16_t code_segment) {
    for (uint16_t at = hook_list_head; at != 0; at = hook_table[at - 1].next)
        if (platform::get_vector(uint8_t(hook_table[at - 1].vector)).seg != code_segment) return false;
    return true;
}

// Only while work waits for an idle point.
void filter_idle_calls() {
    platform::set_call_filter(hook_slot::dos_idle,
                              read_kernel_requests() != 0 ? platform::every_call : platform::no_call);
}

STARTUP_ONLY void move_vectors(uint16_t from, uint16_t to) {
    platform::interrupt_guard guard;
    for (uint16_t at = hook_list_head; at != 0; at = hook_table[at - 1].next) {
        const uint8_t vector = uint8_t(hook_table[at - 1].vector);
        const platform::far_ptr handler = platform::get_vector(vector);
        if (handler.seg == from) platform::set_vector(vector, {handler.off, to});
    }
}

STARTUP_ONLY void hook_dos_idle() {
    filter_idle_calls();
    hook(0x28, hook_slot::dos_idle, on_dos_idle);
}
STARTUP_ONLY void hook_dos_service() {
    platform::set_interrupt_handler(hook_slot::dos_return, on_dos_return);
    platform::set_interrupt_handler(hook_slot::program_end, on_program_end);
    filter_dos_calls();
    hook(0x21, hook_slot::dos_service, on_dos_service);
}
STARTUP_ONLY void hook_timer() { hook(0x08, hook_slot::timer, on_timer); }
STARTUP_ONLY void hook_key_service() {
    filter_key_calls();
    hook(0x16, hook_slot::key_service, on_key_service);
}
STARTUP_ONLY void hook_hot_key() { hook(0x09, hook_slot::hot_key, on_hot_key); }

RECORDER_CODE void recording_on() {
    platform::interrupt_guard guard;
    recording = true;
    pass_next_key = false;
    filter_key_calls();
}

RECORDER_CODE void recording_off() {
    recording = false;
    filter_key_calls();
}
RECORDER_CODE void release_key() { pass_next_key = true; }

uint8_t read_scan_entry(uint8_t scan_code) {
    return platform::peek8({uint16_t(0x80 + (scan_code & 0x7F)), platform::psp_segment()});
}

void reset_hooks() {
    for (uint8_t i = 0; i < platform::hook_count; ++i) {
        platform::poke32(platform::chain_slot(hook_id(i)), 0xFFFFFFFFu);
        platform::set_interrupt_handler(hook_id(i), nullptr);
        platform::set_call_filter(hook_id(i), platform::every_call);
        hook_table[i] = {};
    }
    hook_list_head = 0;
    recording = pass_next_key = false;
    extended_bits = 0;
    reset_console_reads();
}

}  // namespace kernel
