/*
 * Works out from several runs of one screen which differences repeat and which come and go.
 * judge_screen reduces the live screens to a verdict on size, cursor and each compared cell;
 * proposed_mask turns its unstable cells into a mask. unstable_fields and real_runs group the
 * cells of a row. Both compare a cell only with the group before it, so they need the order
 * judge_screen gives: row by row, left to right.
 */
#include "tools/qxdtool/stabilize/unstable_cells.h"

#include <algorithm>

namespace qxdtool::stabilize {

namespace {

// Stable when every run saw the expected value, real when every run saw the
// same other value, else unstable.
template <typename T>
stability judge(const T& expected, const std::vector<T>& seen) {
    // Tested first, so that agreement among the runs below can only mean another value. With 5
    // expected, 7 7 7 is real, while 5 7 5 and 7 8 7 are unstable. An empty list counts as stable
    // and never reaches front().
    if (std::all_of(seen.begin(), seen.end(), [&](const T& v) { return v == expected; })) return stability::stable;
    if (std::all_of(seen.begin(), seen.end(), [&](const T& v) { return v == seen.front(); })) return stability::real;
    return stability::unstable;
}

template <typename T>
unsigned count_differing(const T& expected, const std::vector<T>& seen) {
    return unsigned(std::count_if(seen.begin(), seen.end(), [&](const T& v) { return !(v == expected); }));
}

struct geometry {
    uint16_t columns, page_length;
    bool operator==(const geometry&) const = default;
};
struct cursor_place {
    uint8_t column, row;
    bool operator==(const cursor_place&) const = default;
};

}  // namespace

screen_stability judge_screen(const report::screen& expected, const std::vector<const report::screen*>& live) {
    screen_stability judged;
    judged.runs = unsigned(live.size());
    // With no run the defaults stand: everything stable, no cells listed.
    if (live.empty()) return judged;
    std::vector<geometry> sizes;
    std::vector<cursor_place> cursors;
    for (const auto* s : live) {
        sizes.push_back({s->columns, s->page_length});
        cursors.push_back({s->cursor_column, s->cursor_row});
    }
    const geometry expected_size{expected.columns, expected.page_length};
    const cursor_place expected_cursor{expected.cursor_column, expected.cursor_row};
    judged.size = judge(expected_size, sizes);
    judged.size_runs = count_differing(expected_size, sizes);
    judged.cursor = judge(expected_cursor, cursors);
    judged.cursor_runs = count_differing(expected_cursor, cursors);

    std::vector<uint16_t> seen;
    for (uint16_t row = 0; row < script::screen_rows; ++row)
        for (uint16_t column = 0; column < expected.columns; ++column) {
            if (!script::is_cell_compared(expected.mask, expected.columns, column, row)) continue;
            seen.clear();
            for (const auto* s : live)
                if (column < s->columns) seen.push_back(s->cell(column, row));
            // No run has this column, so all of them had fewer columns than expected, which the
            // size verdict already holds.
            if (seen.empty()) continue;
            const uint16_t word = expected.cell(column, row);
            switch (judge(word, seen)) {
            case stability::stable: break;
            case stability::real: judged.real.push_back({column, row, word, seen.front()}); break;
            case stability::unstable: judged.unstable.push_back({column, row, count_differing(word, seen)}); break;
            }
        }
    return judged;
}

script::blockout_mask proposed_mask(const report::screen& expected, const screen_stability& judged) {
    // Starts from the existing mask and only blocks, so cells blocked out before stay so.
    script::blockout_mask mask = expected.mask;
    for (const auto& cell : judged.unstable)
        script::set_cell_compared(mask, expected.columns, cell.column, cell.row, false);
    return mask;
}

std::vector<unstable_field> unstable_fields(const std::vector<unstable_cell>& cells) {
    std::vector<unstable_field> fields;
    for (const auto& cell : cells) {
        // Up to two columns on means at most one stable cell between. Unstable columns 10, 11, 13
        // and 14 make one field, 10 to 14, with spans 10-11 and 13-14; column 17 would open
        // another.
        const bool joins = !fields.empty() && fields.back().row == cell.row && cell.column <= fields.back().last + 2;
        if (!joins) fields.push_back({cell.row, cell.column, cell.column, {}, 0});
        unstable_field& field = fields.back();
        if (!field.spans.empty() && field.spans.back().second + 1 == cell.column)
            field.spans.back().second = cell.column;
        else
            field.spans.push_back({cell.column, cell.column});
        field.last = cell.column;
        field.differing_runs = std::max(field.differing_runs, cell.differing_runs);
    }
    return fields;
}

std::vector<std::vector<real_cell>> real_runs(const std::vector<real_cell>& cells) {
    std::vector<std::vector<real_cell>> runs;
    for (const auto& cell : cells) {
        // A new row or a gap starts a new run: columns 5, 6 and 8 give 5-6 and 8.
        if (runs.empty() || runs.back().back().row != cell.row || runs.back().back().column + 1 != cell.column)
            runs.emplace_back();
        runs.back().push_back(cell);
    }
    return runs;
}

}  // namespace qxdtool::stabilize
