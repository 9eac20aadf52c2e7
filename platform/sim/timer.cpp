// The timer: IRQ 0 once per tick and the BIOS INT 08h handler that counts
// the ticks of the day and calls the user hook INT 1Ch.
#include "platform/bios_data_area.h"
#include "platform/ports.h"
#include "platform/sim/machine.h"

namespace platform::sim {
namespace {

constexpr uint32_t ticks_per_day = 0x1800B0;

}  // namespace

void machine::advance_ticks(uint32_t ticks) {
    // One at a time: the interrupt controller holds at most one pending
    // timer IRQ, so ticks that pass while IF is clear for long are lost.
    for (uint32_t i = 0; i < ticks; ++i) {
        pending_tick_ = true;
        deliver_pending_interrupts();
    }
}

uint32_t machine::tick_count() const {
    return bda16(bios_data::tick_count) | uint32_t(bda16(bios_data::tick_count.advanced(2))) << 16;
}

void machine::serve_timer_irq(biosregs& r) {
    uint32_t count = tick_count() + 1;
    if (count >= ticks_per_day) {
        count = 0;
        set_bda8(bios_data::midnight_flag, 1);
    }
    set_bda16(bios_data::tick_count, uint16_t(count));
    set_bda16(bios_data::tick_count.advanced(2), uint16_t(count >> 16));
    // The BIOS saves its registers around INT 1Ch, so a user hook cannot
    // change those of the interrupted program.
    biosregs user_hook = r;
    raise(0x1C, user_hook);
    out(ports::pic_command, ports::end_of_interrupt);
}

}  // namespace platform::sim
