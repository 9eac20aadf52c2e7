// A sample screen drawn through the screen layer: a framed box with a
// shadow and a highlighted bar. The DOS program BOXTEST draws it on a real
// screen and a host reference draws it on the simulated PC; the end-to-end
// test compares the two screen dumps cell by cell.
#pragma once

#include <stdint.h>

namespace target {

constexpr int16_t sample_box_column = 10;
constexpr int16_t sample_box_row = 4;
// The shell's output after the program ends starts below this row.
constexpr int16_t sample_rows_drawn = 12;

void draw_sample_screen();

}  // namespace target
