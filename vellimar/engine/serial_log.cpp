// The UART is driven directly: the BIOS's INT 14h waits for modem lines that
// an emulator's serial file or socket never raises.
#include "vellimar/engine/serial_log.h"

#include "platform/image.h"
#include "platform/pc.h"

namespace engine {

bool serial_log = false;

namespace {

constexpr platform::far_ptr com1_address{0x0000, 0x0040};
constexpr uint16_t line_control = 3, line_status = 5;
constexpr uint8_t divisor_latch = 0x80, eight_bits_no_parity = 0x03, transmitter_empty = 0x20;
constexpr uint16_t divisor_115200 = 1;
// Far more status reads than one byte takes at 9600 baud on any machine.
constexpr uint16_t patience = 60000;

OPTIONS_CODE void set_up(uint16_t base) {
    platform::outb(uint16_t(base + line_control), divisor_latch);
    platform::outb(base, uint8_t(divisor_115200));
    platform::outb(uint16_t(base + 1), uint8_t(divisor_115200 >> 8));
    platform::outb(uint16_t(base + line_control), eight_bits_no_parity);
    platform::outb(uint16_t(base + 1), 0);  // no interrupts
}

}  // namespace

OPTIONS_CODE void send_to_serial(const char* text, uint16_t length) {
    if (!serial_log) return;
    const uint16_t base = platform::peek16(com1_address);
    if (base == 0) return;
    set_up(base);
    for (uint16_t i = 0; i < length; ++i) {
        uint16_t waited = 0;
        while (!(platform::inb(uint16_t(base + line_status)) & transmitter_empty))
            if (++waited == patience) return;
        platform::outb(base, uint8_t(text[i]));
    }
}

}  // namespace engine
