// What differs in one comparison, as lines of text: each differing row whole,
// expected above actual, marks under the changed columns, then the cursor and
// size. diff, the JUnit file and the HTML report all print it from here.
#pragma once

#include <string>
#include <vector>

#include "tools/qxdtool/report/comparisons.h"

namespace qxdtool::report {

// The parts a reader tells apart: diff colours them on a terminal, the report with classes.
enum class tone { plain, heading, expected, actual };

struct text_piece {
    tone kind;
    std::string text;  // UTF-8
};
using styled_line = std::vector<text_piece>;

struct capture_text {
    styled_line heading;  // "screen #2"
    std::vector<styled_line> body;
};

// The marks under a row: other text, another attribute only, a blocked-out cell that differs.
constexpr char text_mark = '^', attribute_mark = '~', blocked_out_mark = 'x';

capture_text describe_difference(const actual_capture& actual);

// Whether the actual capture differs from its expected one at all; an
// actual-screens file may hold a capture that turned out equal.
bool capture_differs(const actual_capture& actual);

// The heading and the body, each line ended by "\n"; the body's lines carry their indent.
std::string plain_text(const capture_text& text);
// The same with the expected side red, the actual side green and the heading bold.
std::string terminal_text(const capture_text& text);

}  // namespace qxdtool::report
