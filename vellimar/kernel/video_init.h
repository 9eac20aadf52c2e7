// Video initialisation: adapter detection, the start-up cursor and the
// graphics check, all kept in screen::display_state.
#pragma once

#include <stdint.h>

namespace kernel {

// Adapter classes of display_state.adapter_class.
constexpr uint8_t adapter_mda = 0;
constexpr uint8_t adapter_hercules = 1;
constexpr uint8_t adapter_cga = 2;  // snow, or a colour display behind EGA/VGA
constexpr uint8_t adapter_cga_no_snow = 3;
constexpr uint8_t adapter_ega = 4;
constexpr uint8_t adapter_vga = 5;
constexpr uint8_t adapter_mcga = 6;

// Fills the adapter fields of display_state (class, retrace sync, colour,
// video segment, status port, mode) from the current mode and the BIOS.
void detect_adapter();

// Replaces an unusable BIOS cursor shape and notes the start-up shape.
void check_cursor();

// The start-up sequence: detect_adapter, the geometry from the BIOS data
// area, check_cursor, and the logical cursor at the BIOS cursor.
void initialize_video();

// 1 when the display shows graphics, else 0.
uint16_t graphics_mode_active();

}  // namespace kernel
