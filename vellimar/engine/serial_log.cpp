// The UART is driven directly: the BIOS's INT 14h waits for modem lines that
// an emulator's serial file or socket never raises.
#include "vellimar/engine/serial_log.h"

#include "platform/bios_data_area.h"
#include "platform/image.h"
#include "platform/pc.h"
#include "platform/ports.h"

namespace engine {

bool serial_log = false;

namespace {

namespace ports = platform::ports;
constexpr uint8_t eight_bits_no_parity = 0x03;
constexpr uint16_t divisor_115200 = 1;
// Far more status reads than one byte takes at 9600 baud on any machine.
constexpr uint16_t patience = 60000;

OPTIONS_CODE void set_up(uint16_t base) {
    platform::outb(uint16_t(base + ports::uart_line_control), ports::uart_divisor_latch);
    platform::outb(uint16_t(base + ports::uart_data), uint8_t(divisor_115200));
    platform::outb(uint16_t(base + ports::uart_interrupt_enable), uint8_t(divisor_115200 >> 8));
    platform::outb(uint16_t(base + ports::uart_line_control), eight_bits_no_parity);
    platform::outb(uint16_t(base + ports::uart_interrupt_enable), 0);  // no interrupts
}

}  // namespace

OPTIONS_CODE void send_to_serial(const char* text, uint16_t length) {
    if (!serial_log) return;
    const uint16_t base = platform::peek16(platform::bios_data::com1_port);
    if (base == 0) return;
    set_up(base);
    for (uint16_t i = 0; i < length; ++i) {
        uint16_t waited = 0;
        while (!(platform::inb(uint16_t(base + ports::uart_line_status)) & ports::uart_holding_register_empty))
            if (++waited == patience) return;
        platform::outb(uint16_t(base + ports::uart_data), uint8_t(text[i]));
    }
}

}  // namespace engine
