// What the runs of one screen comparison say about each compared cell:
// stable, unstable (it differs between the runs), or a real difference (it
// differs from the expected screen the same way in every run).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/blockout_mask.h"
#include "tools/qxdtool/report/comparisons.h"

namespace qxdtool::stabilize {

enum class stability { stable, unstable, real };

struct unstable_cell {
    uint16_t column, row;
    unsigned differing_runs;  // runs in which it differed from the expected screen
};

struct real_cell {
    uint16_t column, row;
    uint16_t expected, actual;  // the actual word is the same in every run
};

struct screen_stability {
    unsigned runs = 0;                    // runs that compared the screen
    std::vector<unstable_cell> unstable;  // row by row
    std::vector<real_cell> real;          // row by row
    stability size = stability::stable;   // columns and page length
    stability cursor = stability::stable;
    unsigned size_runs = 0, cursor_runs = 0;  // runs in which they differed from the expected

    bool has_real_difference() const { return !real.empty() || size == stability::real || cursor == stability::real; }
};

// `live` holds the screen each run saw, the expected screen itself for a
// run in which the comparison passed (its compared cells were as expected).
// Blocked-out cells are left alone: a run that passed says nothing of them.
// A cell beyond a live screen's columns is judged by the runs that have it.
screen_stability judge_screen(const report::screen& expected, const std::vector<const report::screen*>& live);

// The expected screen's mask with every unstable cell blocked out as well.
script::blockout_mask proposed_mask(const report::screen& expected, const screen_stability& judged);

// Unstable cells of a row that stand together as one shown value, "12:34:56"
// or "01-04-2027": neighbours, or one stable cell apart.
struct unstable_field {
    uint16_t row, first, last;
    std::vector<std::pair<uint16_t, uint16_t>> spans;  // the unstable columns, first to last
    unsigned differing_runs;                           // the most of any of its cells
};
std::vector<unstable_field> unstable_fields(const std::vector<unstable_cell>& cells);

// Real differences, one run of neighbouring cells of a row each.
std::vector<std::vector<real_cell>> real_runs(const std::vector<real_cell>& cells);

}  // namespace qxdtool::stabilize
