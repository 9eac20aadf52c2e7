// BIOS printer (INT 17h): one printer on LPT1 whose output is kept and whose status a test sets.
#include <cstdio>
#include <stdexcept>

#include "platform/sim/machine.h"

namespace platform::sim {
namespace {

constexpr uint8_t not_busy = 0x80;

// Not busy and selected, with no error bit; acknowledge may be set.
bool is_ready(uint8_t status) { return (status & 0xB9) == printer_ready; }

}  // namespace

void machine::set_printer_status(uint8_t status, size_t after_characters) {
    if (after_characters == 0)
        printer_status_ = status;
    else
        printer_status_later_ = status;
    printer_characters_before_change_ = after_characters;
}

void machine::set_printer_busy_for(uint32_t reads) { printer_busy_reads_ = reads; }

uint32_t machine::printer_status_reads() const { return printer_status_reads_; }

void machine::serve_printer(biosregs& r) {
    if (r.ah > 0x02) {
        char text[48];
        std::snprintf(text, sizeof text, "sim: INT 17h AH=%02Xh is not simulated", r.ah);
        throw std::runtime_error(text);
    }
    // Only LPT1 is attached; the others time out.
    if (r.dx != 0) {
        r.ah = printer_time_out;
        return;
    }
    switch (r.ah) {
    case 0x00:
        // The BIOS waits out a busy printer before it sends.
        printer_busy_reads_ = 0;
        if (!is_ready(printer_status_)) {
            r.ah = uint8_t(printer_status_ | printer_time_out);
            return;
        }
        r.ah = printer_status_;
        printer_output_ += char(r.al);
        if (printer_characters_before_change_ != 0 && --printer_characters_before_change_ == 0)
            printer_status_ = printer_status_later_;
        return;
    case 0x01: r.ah = printer_status_; return;
    default:
        ++printer_status_reads_;
        if (printer_busy_reads_ != 0) {
            --printer_busy_reads_;
            r.ah = uint8_t(printer_status_ & ~not_busy);
        } else {
            r.ah = printer_status_;
        }
        return;
    }
}

}  // namespace platform::sim
