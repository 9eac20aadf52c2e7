// stabilize's findings over a fixture's files: what three runs saw, in words, as JSON and as the masks written.
#include "tools/qxdtool/stabilize/findings.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/unit/qxdtool/actual_screens_fixture.h"

namespace qxdtool::stabilize {
namespace {

using qxdtool::testing::suite;
using qxdtool::testing::test_screen;

// Makes a run's log as if playback had written it: the screens numbered from 1 in the order given,
// then palette #1. {true, false} so means that screen #1 passed and screen #2 failed.
run::log_outcome outcome(std::initializer_list<bool> screens_passed, bool palette_passed) {
    run::log_outcome o;
    int number = 0;
    for (bool passed : screens_passed) o.comparisons.push_back({"screen", ++number, passed, false, false, {}});
    o.comparisons.push_back({"palette", 1, palette_passed, false, false, {}});
    return o;
}

// Captures back to back, the form of a file in which playback kept several failures of one run.
bytes joined(std::initializer_list<bytes> parts) {
    bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Three runs of the fixture: screen #1's cell 10,3 is 'Z', then 'Y', then as
// expected; screen #2's attribute at 20,5 is 4E in every run; screens #3 and
// #4 pass; the palette fails once.
struct three_runs {
    // The files stay the same for all three runs but for the actual-screens file, while `seen`
    // gathers what each run showed.
    suite files{"stabilize"};
    script_observations seen;

    // Each run's captures must fit its outcome: a comparison that failed has a capture in the file
    // and one that passed has none. The third run therefore holds screen #2 alone.
    three_runs() {
        seen.name = "STABILIZE.QXD";
        seen.host = files.script_path;
        test_screen y = files.live[0];
        // Changes a copy of the first run's screen at the same cell, so the two captures differ
        // from the expected screen at 10,3 and nowhere else.
        y.put(10, 3, 'Y', 0x07);
        observe(joined({files.actual_screen(1, files.live[0]), files.actual_screen(2, files.live[1]),
                        files.actual_palette(1, files.live_palette)}),
                outcome({false, false, true, true}, false));
        observe(joined({files.actual_screen(1, y), files.actual_screen(2, files.live[1])}),
                outcome({false, false, true, true}, true));
        observe(files.actual_screen(2, files.live[1]), outcome({true, false, true, true}, true));
    }

    // Writes the file over the last run's and loads it anew, so the captures belong to this run
    // alone. Only `seen` carries on from call to call. It returns void for the sake of
    // ASSERT_TRUE.
    void observe(const bytes& actual, const run::log_outcome& log) {
        files.write_actual(actual);
        report::script_captures captures;
        std::string error;
        ASSERT_TRUE(report::load_script_captures(files.script_path.string(), captures, error)) << error;
        observe_run(seen, log, captures);
    }
};

TEST(Findings, UnstableCellsRealDifferencesAndPalettesInWords) {
    three_runs r;
    report::script_captures expected;
    std::string error;
    ASSERT_TRUE(report::load_script_captures(r.files.script_path.string(), expected, error)) << error;
    const judged_script judged = judge_script(r.seen, expected);
    ASSERT_EQ(4u, judged.screens.size());
    // Only cell 10,3 counts as unstable, as it differed in two runs and was as expected in the
    // third. Cell 20,5 showed 4E every time, so it is a real difference, and that one is what
    // needs a review.
    EXPECT_EQ(1u, judged.unstable_cells());
    EXPECT_TRUE(judged.needs_review());
    std::ostringstream out;
    write_findings(out, "STABILIZE.QXD", judged);
    EXPECT_EQ(
        "STABILIZE.QXD screen #1: row 3, column 10 (\"n\" as expected), differs in 2 of 3 runs\n"
        "STABILIZE.QXD screen #2: row 5, column 20: expected attributes 07, every run 4E: a real difference; "
        "review it with qxdtool diff and accept\n"
        "STABILIZE.QXD palette #1: differs in 1 of 3 runs, which no mask covers\n",
        out.str());

    const nlohmann::json json = findings_json(r.seen, judged);
    EXPECT_EQ("STABILIZE.QXD", json["script"]);
    ASSERT_EQ(4u, json["screens"].size());
    const auto& first = json["screens"][0];
    EXPECT_EQ(3, first["runs"]);
    // In a mask row '#' is a compared cell and '.' one that is blocked out: 10 + 1 + 69 makes the
    // 80 columns, with the dot at column 10. The next row shows that the mask did not spread.
    EXPECT_EQ(std::string(10, '#') + "." + std::string(69, '#'), first["mask"][3]);
    EXPECT_EQ(std::string(80, '#'), first["mask"][4]);
    EXPECT_EQ(1u, json["screens"][1]["real_differences"].size());
    // Screen #3 passed every run, yet its mask is listed with columns 30-39 blocked out, as the
    // script already had them.
    EXPECT_EQ(std::string(30, '#') + std::string(10, '.') + std::string(40, '#'), json["screens"][2]["mask"][10]);
}

// Writes the new screen file over the old one and loads the script again, so the masks are judged
// as a later reader of the files sees them.
TEST(Findings, TheWrittenScreenFileBlocksOutExactlyTheUnstableCells) {
    three_runs r;
    report::script_captures before;
    std::string error;
    ASSERT_TRUE(report::load_script_captures(r.files.script_path.string(), before, error)) << error;
    const judged_script judged = judge_script(r.seen, before);
    const bytes written = screen_file_with_masks(before, judged);
    ASSERT_EQ(0, write_file(r.files.screen_path.string(), written));

    report::script_captures after;
    ASSERT_TRUE(report::load_script_captures(r.files.script_path.string(), after, error)) << error;
    // The loop walks both lists with one index, so they must be equally long.
    ASSERT_EQ(before.expected.size(), after.expected.size());
    for (size_t i = 0; i < before.expected.size(); ++i) {
        const auto& old_capture = before.expected[i];
        const auto& new_capture = after.expected[i];
        if (old_capture.kind == script::record_kind::palette) {
            // A palette has no mask, so its registers must come back unchanged even though it
            // failed in one run.
            EXPECT_TRUE(std::equal(std::begin(old_capture.palette.registers), std::end(old_capture.palette.registers),
                                   std::begin(new_capture.palette.registers)));
            continue;
        }
        EXPECT_EQ(old_capture.shown.cells, new_capture.shown.cells) << i;
        // The wanted mask is the old one with a single cell of screen #1 taken out. Screen #2 must
        // keep its mask: blocking out its real difference would hide it from later runs.
        script::blockout_mask wanted = old_capture.shown.mask;
        if (old_capture.number == 1) script::set_cell_compared(wanted, 80, 10, 3, false);
        EXPECT_TRUE(
            std::equal(std::begin(wanted.bytes), std::end(wanted.bytes), std::begin(new_capture.shown.mask.bytes)))
            << "screen #" << old_capture.number;
    }
    // A script with nothing unstable keeps its screen file byte for byte.
    judged_script stable = judged;
    // Emptied in a copy, so that the same judgement is used with its real difference still in it
    // but nothing left to mask.
    for (auto& s : stable.screens) s.stability.unstable.clear();
    EXPECT_EQ(before.screen_file, screen_file_with_masks(before, stable));
}

}  // namespace
}  // namespace qxdtool::stabilize
