// Drawing texts written in the backquote markup: a whole framed box with
// its colours, line ends, margins, repetitions and shadow is one string.
#pragma once

#include <stdint.h>

namespace screen {

struct cell_position {
    int16_t column;
    int16_t row;
};

// Draws `text` from the logical cursor and leaves the cursor where drawing
// ended (or at the position saved by a `c code). `attributes` is the table
// the digit codes select from; without one they change nothing. Each `p code
// stores the current position in the next entry of `positions`, which must
// have one entry per `p code of the text; without it they are skipped.
void draw_markup(const char* text, const uint8_t* attributes = nullptr, cell_position* positions = nullptr);

}  // namespace screen
