// The I/O ports this system drives, named once for the programs, their test
// programs and the simulated PC.
#pragma once

#include <stdint.h>

namespace platform::ports {

// Interrupt controller: the command port and its end-of-interrupt command.
constexpr uint16_t pic_command = 0x20;
constexpr uint8_t end_of_interrupt = 0x20;

// Timer: channel 2 drives the speaker.
constexpr uint16_t pit_channel_2 = 0x42;
constexpr uint16_t pit_control = 0x43;

// Keyboard controller: the scan code latch, the system control port (bit 7
// acknowledges a scan code, bits 0-1 gate the speaker) and the command port
// with its "enable keyboard" command.
constexpr uint16_t keyboard_data = 0x60;
constexpr uint16_t system_control = 0x61;
constexpr uint8_t acknowledge_scan_code = 0x80;
constexpr uint8_t speaker_gate = 0x03;  // channel 2's gate and the speaker's data enable
constexpr uint16_t keyboard_command = 0x64;
constexpr uint8_t enable_keyboard = 0xAE;

// CRTC of a colour adapter: index, data one above, and the status port.
constexpr uint16_t colour_crtc_index = 0x3D4;
constexpr uint16_t colour_crtc_data = 0x3D5;
constexpr uint16_t colour_status = 0x3DA;
// The same for a monochrome or Hercules adapter, whose light-pen latch is
// set and reset through the two ports around the status port.
constexpr uint16_t mono_crtc_index = 0x3B4;
constexpr uint16_t mono_crtc_data = 0x3B5;
constexpr uint16_t mono_light_pen_set = 0x3B9;
constexpr uint16_t mono_status = 0x3BA;
constexpr uint16_t mono_light_pen_reset = 0x3BB;
// A CRTC's status port lies this far above its index port.
constexpr uint16_t crtc_status_from_index = 6;

// Serial ports: COM1's base, and the UART's registers above any base.
constexpr uint16_t com1 = 0x3F8;
constexpr uint16_t uart_data = 0;              // divisor low while the latch is on
constexpr uint16_t uart_interrupt_enable = 1;  // divisor high while the latch is on
constexpr uint16_t uart_line_control = 3;
constexpr uint16_t uart_line_status = 5;
constexpr uint8_t uart_divisor_latch = 0x80;           // line control bit 7
constexpr uint8_t uart_holding_register_empty = 0x20;  // line status bit 5: the next byte may go
constexpr uint8_t uart_transmitter_idle = 0x40;        // line status bit 6: the last byte has gone

}  // namespace platform::ports
