// Judging a screen's cells over several runs, the mask proposed, and the fields the cells are reported as.
#include "tools/qxdtool/stabilize/unstable_cells.h"

#include <gtest/gtest.h>

namespace qxdtool::stabilize {
namespace {

report::screen letters(uint16_t columns = 80) {
    report::screen s;
    s.columns = columns;
    s.page_length = 4096;
    script::fill_mask(s.mask, true);
    s.cells.resize(size_t(columns) * script::screen_rows);
    for (size_t i = 0; i < s.cells.size(); ++i) s.cells[i] = uint16_t(0x0700 | ('a' + i % 26));
    return s;
}

// The screen's first `columns` columns, as a narrower live screen shows them.
report::screen narrowed(const report::screen& wide, uint16_t columns) {
    report::screen s = letters(columns);
    for (uint16_t row = 0; row < script::screen_rows; ++row)
        for (uint16_t column = 0; column < columns; ++column)
            s.cells[size_t(row) * columns + column] = wide.cell(column, row);
    return s;
}

void put(report::screen& s, uint16_t column, uint16_t row, uint16_t word) {
    s.cells[size_t(row) * s.columns + column] = word;
}

TEST(JudgeScreen, TellsUnstableFromRealAndLeavesBlockedOutCellsAlone) {
    report::screen expected = letters();
    script::set_cell_compared(expected.mask, 80, 7, 2, false);
    report::screen one = expected, two = expected, narrow = narrowed(expected, 40);
    put(one, 5, 2, 0x0758), put(two, 5, 2, 0x0759);  // text differs between runs
    put(one, 6, 2, 0x0751), put(two, 6, 2, 0x0751);  // the same other text in every run...
    put(narrow, 6, 2, 0x0751);
    put(one, 9, 2, uint16_t(0x4E00 | uint8_t(expected.cell(9, 2))));  // attribute only, in one run
    put(one, 7, 2, 0x0721), put(two, 7, 2, 0x0722);                   // blocked out
    put(one, 60, 3, 0x0730), put(two, 60, 3, 0x0731);                 // beyond the narrow run's columns
    narrow.cursor_column = 3;
    one.cursor_column = two.cursor_column = 3;
    // The third run passed: the expected screen stands for what it saw.
    const screen_stability judged = judge_screen(expected, {&one, &two, &expected});
    EXPECT_EQ(3u, judged.runs);
    // Column 6 differs in two runs and equals in the one that passed: unstable, not real.
    ASSERT_EQ(4u, judged.unstable.size());
    EXPECT_EQ((std::tuple{5, 2, 2u}), std::tuple(int(judged.unstable[0].column), int(judged.unstable[0].row),
                                                 judged.unstable[0].differing_runs));
    EXPECT_EQ(6, judged.unstable[1].column);
    EXPECT_EQ(9, judged.unstable[2].column);
    EXPECT_EQ(1u, judged.unstable[2].differing_runs);
    EXPECT_EQ(60, judged.unstable[3].column);
    EXPECT_TRUE(judged.real.empty());
    EXPECT_EQ(stability::stable, judged.size);
    EXPECT_EQ(stability::unstable, judged.cursor);
    EXPECT_EQ(2u, judged.cursor_runs);

    const screen_stability every_run = judge_screen(expected, {&one, &two, &narrow});
    ASSERT_EQ(1u, every_run.real.size());
    EXPECT_EQ(6, every_run.real[0].column);
    EXPECT_EQ(0x0751, every_run.real[0].actual);
    EXPECT_EQ(stability::unstable, every_run.size);
    EXPECT_EQ(stability::real, every_run.cursor);
    EXPECT_TRUE(every_run.has_real_difference());
    // Column 60 is judged by the two runs that have it.
    EXPECT_EQ(60, every_run.unstable.back().column);
    EXPECT_EQ(2u, every_run.unstable.back().differing_runs);

    EXPECT_TRUE(judge_screen(expected, {&expected, &expected}).unstable.empty());
    EXPECT_EQ(0u, judge_screen(expected, {}).runs);
}

TEST(ProposedMask, KeepsEveryBlockedCellAndAddsExactlyTheUnstableOnes) {
    report::screen expected = letters(40);
    for (uint16_t column = 0; column < 40; ++column) script::set_cell_compared(expected.mask, 40, column, 24, false);
    expected.mask.bytes[1020] = 0x5A;  // past the last row: stays as it was
    screen_stability judged;
    judged.unstable = {{3, 0, 2}, {4, 0, 2}, {39, 12, 1}};
    const script::blockout_mask mask = proposed_mask(expected, judged);
    for (uint16_t row = 0; row < script::screen_rows; ++row)
        for (uint16_t column = 0; column < 40; ++column) {
            const bool unstable = (row == 0 && (column == 3 || column == 4)) || (row == 12 && column == 39);
            EXPECT_EQ(!unstable && row != 24, script::is_cell_compared(mask, 40, column, row)) << column << "," << row;
        }
    EXPECT_EQ(0x5A, mask.bytes[1020]);
}

TEST(UnstableFields, JoinNeighboursAndCellsOneApartOfARow) {
    struct field_case {
        std::vector<std::pair<uint16_t, uint16_t>> cells;  // column, row
        std::vector<std::vector<std::pair<uint16_t, uint16_t>>> spans;
    };
    const field_case cases[] = {
        {{{70, 0}, {71, 0}, {73, 0}, {74, 0}, {76, 0}, {77, 0}}, {{{70, 71}, {73, 74}, {76, 77}}}},  // hh:mm:ss
        {{{5, 1}, {8, 1}}, {{{5, 5}}, {{8, 8}}}},                                                    // two apart
        {{{79, 1}, {0, 2}}, {{{79, 79}}, {{0, 0}}}},                                                 // rows apart
        {{{3, 4}}, {{{3, 3}}}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<unstable_cell> cells;
        for (auto [column, row] : c.cells) cells.push_back({column, row, unsigned(column % 3 + 1)});
        const auto fields = unstable_fields(cells);
        ASSERT_EQ(c.spans.size(), fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            EXPECT_EQ(c.spans[i], fields[i].spans);
            EXPECT_EQ(c.spans[i].front().first, fields[i].first);
            EXPECT_EQ(c.spans[i].back().second, fields[i].last);
        }
    }
    // A field differs in as many runs as its most changing cell.
    EXPECT_EQ(3u, unstable_fields({{1, 0, 1}, {2, 0, 3}, {3, 0, 2}}).front().differing_runs);
}

}  // namespace
}  // namespace qxdtool::stabilize
