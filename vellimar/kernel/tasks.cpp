// Task activation on the stack pool, waiting for DOS with suspension and
// resumption, the break vectors of a running task, and PSP switching.
#include "vellimar/kernel/tasks.h"

#include "platform/bios_data_area.h"
#include "platform/image.h"
#include "platform/interrupts.h"
#include "platform/pc.h"
#include "platform/tasks.h"
#include "vellimar/kernel/console_reads.h"
#include "vellimar/kernel/dos_services.h"
#include "vellimar/kernel/hooks.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/kernel/timed_event.h"
#include "vellimar/screen/keyboard.h"

namespace kernel {

namespace {

constexpr uint8_t task_count = 3;

// Run masks and initial DOS states of key_task, hot_key_task, timer_task.
task_record task_table[task_count] = {
    {nullptr, 0, 0x20, 0},
    {nullptr, 0, 0x02, 1},
    {nullptr, 0, 0x01, 1},
};
uint8_t refusal_table[task_count] = {key_refusal, hot_key_refusal, timer_refusal};

// A section of its own names the pool in the link map, where the resident
// check finds its size.
[[gnu::section(".bss.task_stack_pool")]] alignas(4) uint8_t pool[task_pool_bytes];
uintptr_t pool_bottom = 0;
uintptr_t pool_top = 0;

// The activation frame of the one task that runs or waits. The interrupted
// code's registers are kept by the entry stub and the task stack switch, so
// what remains here is what the masks and the resumption need.
struct activation_frame {
    bool active;
    uint8_t interrupted_mask;
    int8_t dos_state;
    uint8_t task_mask;  // the task's active_mask while it waits
    uintptr_t stack_top;
};
activation_frame frame{};

// The wait in progress.
uint16_t wait_count = 0;
uint16_t ticks_waited = 0;
uint16_t saved_countdown = 0;
uint16_t wait_result = 0;

constexpr uint8_t break_vector_table[3] = {0x1B, 0x23, 0x24};
platform::far_ptr saved_break_vectors[3] = {};
bool break_swap_enabled = false;
platform::far_ptr dos_busy_word = {};

constexpr int8_t resumed_from_idle = -128;

task_record& record_of(task_kind kind) { return task_table[uint8_t(kind)]; }

bool finish_activation(platform::task_outcome outcome) {
    platform::disable_interrupts();
    if (outcome == platform::task_outcome::ended) {
        swap_break_vectors();
        write_active_mask(frame.interrupted_mask);
        pool_top = frame.stack_top;
        frame.active = false;
    }
    return true;
}

resumption last_resumption_path = resumption::none;

void resume_with(uint16_t result, int8_t dos_state, resumption path) {
    last_resumption_path = path;
    write_kernel_requests(uint8_t(read_kernel_requests() & ~request_resume_bit));
    frame.interrupted_mask = uint8_t(read_active_mask() & ~waiting_for_dos_bit);
    write_active_mask(frame.task_mask);
    frame.dos_state = dos_state;
    swap_break_vectors();
    release_countdown_after_wait(saved_countdown, ticks_waited);
    wait_result = result;
    uint16_t ignored;
    finish_activation(platform::resume_task(ignored));
}

// The front end's key routines come here once the key hook is in place:
// keys the engine's popups read must not be recorded, nor count as keys a
// read of the program has taken. A read is asked for only once a key
// waits, so it returns at once and no tick can see the head in between.
void call_keyboard_below_hook(platform::biosregs& r) {
    if (r.ah != 0x00 && r.ah != 0x10) {
        platform::call_previous(hook_slot::key_service, r);
        return;
    }
    platform::interrupt_guard no_interrupts;
    const uint16_t head = platform::peek16(platform::bios_data::keyboard_head);
    platform::call_previous(hook_slot::key_service, r);
    discount_own_key_read(head);
}

STARTUP_ONLY void set_task(task_kind kind, task_entry entry, uint16_t stack_size, uint8_t refusal) {
    record_of(kind).entry = entry;
    record_of(kind).stack_size = stack_size;
    refusal_table[uint8_t(kind)] = refusal;
}

}  // namespace

void* task_stack_pool() { return pool; }

STARTUP_ONLY void set_task_pool(void* start, uint16_t size) {
    pool_bottom = reinterpret_cast<uintptr_t>(start);
    pool_top = (pool_bottom + size + 1) & ~uintptr_t(1);
}

uint8_t refusal_mask(task_kind kind) { return refusal_table[uint8_t(kind)]; }

RECORDING_STARTUP void install_key_task(task_entry entry, uint16_t stack_size, uint8_t mask) {
    set_task(task_kind::key, entry, stack_size, mask);
    screen::route_key_service(call_keyboard_below_hook);
    hook_key_service();
}

STARTUP_ONLY void install_hot_key_task(const uint16_t* hot_keys, task_entry entry, uint16_t stack_size, uint8_t mask) {
    platform::far_ptr table{0x80, platform::psp_segment()};
    for (uint16_t code = 0; code < scan_table_bytes; ++code) platform::poke8(table.advanced(code), 0xFF);
    for (; (hot_keys[0] & 0xFF) != 0 && (hot_keys[0] & 0xFF) < 0x80; ++hot_keys) {
        uint8_t code = uint8_t(hot_keys[0]);
        uint8_t shift_mask = uint8_t((hot_keys[0] >> 8) & 0x0F);
        uint8_t entry_byte = platform::peek8(table.advanced(code));
        entry_byte = entry_byte == 0xFF ? uint8_t(0xF0 | shift_mask) : uint8_t((entry_byte & 0x0F) | (shift_mask << 4));
        platform::poke8(table.advanced(code), entry_byte);
    }
    set_task(task_kind::hot_key, entry, stack_size, uint8_t(mask | waiting_for_dos_bit));
    hook_hot_key();
}

STARTUP_ONLY void install_timer_task(task_entry entry, uint16_t stack_size, uint8_t mask) {
    set_task(task_kind::timer, entry, stack_size, uint8_t(mask | waiting_for_dos_bit));
    hook_timer();
}

bool task_installed(task_kind kind) { return record_of(kind).entry != nullptr; }

bool stack_available(task_kind kind) {
    const task_record& task = record_of(kind);
    // The platform keeps one task stack at a time; the pool, one task's
    // stack in size, admits no more than that anyway.
    if (task.entry == nullptr || frame.active) return false;
    return pool_top >= task.stack_size && pool_top - task.stack_size >= pool_bottom && pool_bottom != 0;
}

namespace {

bool activate_with_dos_state(task_kind kind, uint16_t argument, int8_t dos_state) {
    if (!stack_available(kind)) return false;
    const task_record& task = record_of(kind);
    frame.active = true;
    frame.stack_top = pool_top;
    frame.interrupted_mask = read_active_mask();
    frame.dos_state = dos_state;
    pool_top -= task.stack_size;
    write_active_mask(uint8_t(frame.interrupted_mask | task.run_mask));
    swap_break_vectors();
    platform::enable_interrupts();
    uint16_t result;
    return finish_activation(
        platform::start_task(reinterpret_cast<void*>(frame.stack_top), task.entry, argument, result));
}

}  // namespace

bool activate_task(task_kind kind, uint16_t argument) {
    return activate_with_dos_state(kind, argument, record_of(kind).dos_state);
}

void request_dos_turn() {
    platform::interrupt_guard guard;
    write_kernel_requests(uint8_t(read_kernel_requests() | request_dos_turn_bit));
}

void give_dos_turn(bool from_dos_idle) {
    if (!stack_available(task_kind::timer)) return;
    write_kernel_requests(uint8_t(read_kernel_requests() & ~request_dos_turn_bit));
    activate_with_dos_state(task_kind::timer, dos_turn_argument,
                            from_dos_idle ? resumed_from_idle : record_of(task_kind::timer).dos_state);
}

namespace {

bool dos_says_busy() { return dos_busy_word.seg != 0 && platform::peek16(dos_busy_word) != 0; }

}  // namespace

bool dos_busy() { return dos_says_busy() || console_reads_in_progress() != 0; }

bool dos_busy_with_a_read_that_took_keys() { return dos_says_busy() || reads_have_taken_keys(); }

uint16_t wait_for_dos(uint16_t count) {
    last_resumption_path = resumption::none;
    if (!dos_busy()) return 0;
    if (frame.dos_state < 0) return 0;
    if (count == 0) return 1;

    platform::disable_interrupts();
    saved_countdown = hold_countdown_for_wait();
    wait_count = count;
    ticks_waited = 0;
    swap_break_vectors();
    write_kernel_requests(uint8_t(read_kernel_requests() | request_resume_bit));
    frame.task_mask = read_active_mask();
    write_active_mask(uint8_t(frame.interrupted_mask | waiting_for_dos_bit));
    platform::suspend_task();
    // Resumed by the timer or an idle point, which left the answer here.
    platform::enable_interrupts();
    return wait_result;
}

void check_waiting_task_on_tick() {
    if ((read_kernel_requests() & request_resume_bit) == 0) return;
    ++ticks_waited;
    if (!dos_busy())
        resume_with(0, 1, resumption::tick);
    else if (--wait_count == 0)
        resume_with(1, 1, resumption::count_ran_out);
}

void resume_waiting_task_from_idle() {
    if ((read_kernel_requests() & request_resume_bit) != 0) resume_with(0, resumed_from_idle, resumption::dos_idle);
}

void resume_waiting_task_with_dos_free() {
    if ((read_kernel_requests() & request_resume_bit) != 0 && !dos_busy()) resume_with(0, 1, resumption::dos_left);
}

resumption last_resumption() { return last_resumption_path; }

void swap_break_vectors() {
    if (!break_swap_enabled) return;
    platform::interrupt_guard guard;
    for (uint8_t i = 0; i < 3; ++i) {
        platform::far_ptr current = platform::get_vector(break_vector_table[i]);
        platform::set_vector(break_vector_table[i], saved_break_vectors[i]);
        saved_break_vectors[i] = current;
    }
}

uint16_t switch_to_own_psp() {
    const uint16_t previous = current_psp();
    set_current_psp(platform::psp_segment());
    return previous;
}

STARTUP_ONLY void set_up_break_and_dos_busy() {
    break_swap_enabled = true;
    set_break_checking(false);
    const platform::far_ptr in_dos = in_dos_address();
    // From DOS 3 the critical-error flag sits just below InDOS, so one word
    // covers both.
    dos_busy_word = {uint16_t(dos_major_version() >= 3 ? in_dos.off - 1 : in_dos.off), in_dos.seg};
}

STARTUP_ONLY void prepare_substitute_break_handlers() { place_substitute_break_handlers(platform::psp_segment()); }

STARTUP_ONLY void place_substitute_break_handlers(uint16_t psp) {
    // MOV AL,3 / IRET at PSP:007Dh: a critical error fails the call, a break
    // is ignored.
    platform::far_ptr at{0x7D, psp};
    platform::poke8(at, 0xB0);
    platform::poke8(at.advanced(1), 0x03);
    platform::poke8(at.advanced(2), 0xCF);
    saved_break_vectors[0] = at.advanced(2);
    saved_break_vectors[1] = at.advanced(2);
    saved_break_vectors[2] = at;
}

void reset_tasks() {
    for (task_record& task : task_table) {
        task.entry = nullptr;
        task.stack_size = 0;
    }
    refusal_table[0] = key_refusal;
    refusal_table[1] = hot_key_refusal;
    refusal_table[2] = timer_refusal;
    pool_bottom = pool_top = 0;
    frame = {};
    wait_count = ticks_waited = saved_countdown = wait_result = 0;
    last_resumption_path = resumption::none;
    break_swap_enabled = false;
    dos_busy_word = {};
    screen::route_key_service(nullptr);
}

}  // namespace kernel
