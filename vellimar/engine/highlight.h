// The highlight copy of the live screen: the cells the debug modes flash
// (and the recorder's mask editor marks) are swapped with it, so they show
// in an attribute no background on the screen uses.
#pragma once

#include <stdint.h>

#include "script/blockout_mask.h"

namespace engine {

// Chosen from the backgrounds on the live screen so that highlighted cells
// stand out from all of them.
extern uint8_t highlight_attribute;
extern uint8_t highlight_shadow_attribute;

// The widest screen whose cells are compared; wider ones fail.
constexpr uint16_t compared_columns_max = 132;

// These stay resident only with the optional part (platform/image.h); the
// core reaches them through the debug display table.

// Reads the live screen into the highlight copy and chooses the highlight
// attributes. The copy holds at most compared_columns_max columns.
void read_highlight_copy(uint16_t columns);
// The live cell shows the highlighted one and the copy keeps `live`, the
// cell as the program wrote it; the next swap undoes it.
void swap_with_copy(uint16_t column, uint16_t row, uint16_t live);
// Swaps every cell `mask` marks with the copy.
void swap_marked_cells(const script::blockout_mask& mask, uint16_t columns);
// Flashes the cells `mask` marks until the tester presses Space.
void flash_until_space(const script::blockout_mask& mask, uint16_t columns);

}  // namespace engine
