// The BIOS data area at 0040:0000: every field this system reads or writes,
// named once for the programs, their test programs and the simulated PC.
#pragma once

#include <stdint.h>

#include "platform/pc.h"

namespace platform::bios_data {

constexpr uint16_t segment = 0x0040;

constexpr far_ptr at(uint16_t offset) { return {offset, segment}; }

// Base port of COM1 (COM2-COM4 follow), 0 where the port is absent.
constexpr far_ptr com1_port = at(0x00);
// Bits 4-5: the video adapter at power-on (3 monochrome, 2 colour 80 columns).
constexpr far_ptr equipment = at(0x10);

// Keyboard. The head and tail are offsets in this segment, between the
// buffer's start and limit words; most BIOSes keep the buffer at its
// standard place.
constexpr far_ptr shift_flags = at(0x17);
constexpr far_ptr shift_flags_2 = at(0x18);  // keys held: left Ctrl and Alt, Sys Req, the locks
constexpr far_ptr keyboard_head = at(0x1A);
constexpr far_ptr keyboard_tail = at(0x1C);
constexpr uint16_t standard_buffer_start = 0x1E;
constexpr uint16_t standard_buffer_end = 0x3E;
constexpr far_ptr keyboard_buffer_start = at(0x80);
constexpr far_ptr keyboard_buffer_limit = at(0x82);
constexpr far_ptr keyboard_flags_3 = at(0x96);  // bit 4: enhanced keyboard, bit 1: last code was E0h
constexpr far_ptr keyboard_leds = at(0x97);

// Video.
constexpr far_ptr video_mode = at(0x49);
constexpr far_ptr columns = at(0x4A);      // a word
constexpr far_ptr page_length = at(0x4C);  // bytes of one display page
constexpr far_ptr page_start = at(0x4E);   // offset of the active page in video memory
// Eight words, one per page: column low, row high.
constexpr far_ptr cursor_positions = at(0x50);
constexpr far_ptr cursor_shape = at(0x60);  // end line low, start line high
constexpr far_ptr active_page = at(0x62);
constexpr far_ptr crtc_port = at(0x63);  // the CRTC's index port; its status port is 6 above
constexpr far_ptr last_row = at(0x84);   // rows - 1, kept by EGA and later
constexpr far_ptr character_height = at(0x85);

// The BIOS keeps a cursor word for each of the eight pages only.
constexpr far_ptr cursor_position(uint8_t page) { return cursor_positions.advanced(uint16_t(2 * (page & 7))); }

// Time: the double word of ticks since midnight, and the flag set when it
// wrapped.
constexpr far_ptr tick_count = at(0x6C);
constexpr far_ptr midnight_flag = at(0x70);

}  // namespace platform::bios_data
