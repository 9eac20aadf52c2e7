// Checks that a box text in the house style draws the frame, shadow and
// extent it should: a frame `frame_width` columns wide around `inner_lines`
// lines, a shadow cell right of every line but the top one, a shadow line
// below, nothing drawn outside, and the cursor left at column 0 below it.
#pragma once

#include <gtest/gtest.h>

namespace screen_test {

::testing::AssertionResult draws_box(const char* box_text, int frame_width, int inner_lines);

}  // namespace screen_test
