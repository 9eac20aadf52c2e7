// A kernel gone resident on a fresh simulated PC, and the small pieces of a
// program under test that the hook and task tests drive it with.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "vellimar/kernel/hooks.h"
#include "vellimar/kernel/residency.h"
#include "vellimar/kernel/resident_header.h"
#include "vellimar/kernel/tasks.h"
#include "vellimar/kernel/timed_event.h"

namespace kernel_test {

// The state run_startup leaves behind, up to the tasks: header, busy word,
// substitute break handlers, the pool; active_mask is still 7Fh.
inline void start_kernel() {
    platform::sim::pc().reset();
    kernel::reset_hooks();
    kernel::reset_tasks();
    kernel::reset_timed_event();
    kernel::write_resident_header();
    kernel::set_up_break_and_dos_busy();
    kernel::prepare_substitute_break_handlers();
    kernel::keep_resident(kernel::task_stack_pool(), kernel::task_pool_bytes, kernel::resident_part::player);
}

// Puts `spy` in front of whatever handles `vector` now, as a handler
// installed before the kernel (the BIOS's own, seen from the hook's side).
inline void spy_on_vector(uint8_t vector, const std::function<void(platform::biosregs&)>& spy) {
    platform::sim::machine& pc = platform::sim::pc();
    platform::far_ptr below = pc.vector(vector);
    pc.set_vector(vector, pc.install_code([spy, below](platform::biosregs& r) {
        spy(r);
        platform::sim::pc().call_far(below, r);
    }));
}

// INT 16h as the program under test calls it: true and the key word when
// a key is reported (ZF clear).
inline bool call_key_service(uint8_t function, uint16_t& key) {
    platform::biosregs r;
    platform::initregs(r);
    r.ah = function;
    r.eflags |= platform::flag_zero;
    platform::intcall(0x16, r, r);
    key = r.ax;
    return !r.zero();
}

inline uint16_t read_key(uint8_t function) {
    uint16_t key = 0;
    call_key_service(function, key);
    return key;
}

inline void set_shift_flags(uint8_t flags) { platform::poke8(platform::bios_data::shift_flags, flags); }

inline bool bios_buffer_empty() {
    return platform::peek16(platform::bios_data::keyboard_head) == platform::peek16(platform::bios_data::keyboard_tail);
}

}  // namespace kernel_test
