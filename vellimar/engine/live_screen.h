// The live display of the program under test, through the video BIOS on page 0 only, so any text mode works.
#pragma once

#include <stdint.h>

#include "script/captures.h"

namespace engine {

// Captures and comparisons always cover 25 rows, whatever the mode has.
constexpr uint16_t live_rows = 25;

uint16_t read_live_columns();
// The first `columns` cells of `row`, character and attribute, in one
// platform call. Moves the hardware cursor: callers keep it around a whole
// screen's work.
void read_live_row(uint16_t row, uint16_t columns, uint16_t* cells);
void write_live_cell(uint16_t column, uint16_t row, uint16_t cell);
// Column in the low byte, row in the high byte.
uint16_t read_cursor_position();
void read_live_palette(script::palette_capture& palette);

}  // namespace engine
