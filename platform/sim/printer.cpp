// BIOS printer (INT 17h): one ready printer on LPT1 whose output is kept.
#include <cstdio>
#include <stdexcept>

#include "platform/sim/machine.h"

namespace platform::sim {
namespace {

constexpr uint8_t status_ready = 0x90;  // not busy, selected
constexpr uint8_t status_time_out = 0x01;

}  // namespace

void machine::serve_printer(biosregs& r) {
    if (r.ah > 0x02) {
        char text[48];
        std::snprintf(text, sizeof text, "sim: INT 17h AH=%02Xh is not simulated", r.ah);
        throw std::runtime_error(text);
    }
    // Only LPT1 is attached; the others time out.
    if (r.dx != 0) {
        r.ah = status_time_out;
        return;
    }
    if (r.ah == 0x00) printer_output_ += char(r.al);
    r.ah = status_ready;
}

}  // namespace platform::sim
