// Cells shown in the highlight: the cells the debug modes flash (and the
// recorder's mask editor marks) show in an attribute no background on the
// screen uses, and go back to what the program wrote.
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

// The cells as the program wrote them lie in the capture's cell buffer
// (comparison.h): a compared capture is needed no more where a cell
// differed, and nothing is compared while recording.

// Reads the whole live screen into that buffer, for the mask editor, and
// chooses the highlight attributes.
void read_highlight_copy(uint16_t columns);
// Shows one cell, or every cell `mask` marks, highlighted or as the program
// wrote it.
void show_cell(uint16_t column, uint16_t row, bool highlighted);
void show_marked_cells(const script::blockout_mask& mask, uint16_t columns, bool highlighted);
// The cells `mask` marks differed and the buffer holds them as the program
// wrote them: chooses the highlight from the live screen and flashes them
// until the tester presses Space, leaving them as the program wrote them.
void flash_until_space(const script::blockout_mask& mask, uint16_t columns);

}  // namespace engine
