// qxdtool diff SCRIPT.QXD: its exact text for each kind of difference, and its refusals of faulty actual-screens files.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <sstream>

#include "tests/unit/qxdtool/actual_screens_fixture.h"
#include "tools/qxdtool/commands.h"

namespace qxdtool {
namespace {

using testing::suite;
using testing::test_screen;

// Puts captures back to back in the order given, with nothing between them, as playback appends
// them to an actual-screens file. A case can so build a file that holds the same capture twice or
// stray bytes after a whole one.
bytes joined(std::initializer_list<bytes> parts) {
    bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The exit status with both output streams. In the cases below status 0 goes with no differences,
// 1 with differences found and 2 with a file that was refused.
struct diff_result {
    int status;
    std::string out, err;
};

// Calls the command inside the test process with string streams in place of the terminal. Only the
// script's path is passed, so the command has to find the screen file and the actual-screens file
// beside it by itself.
diff_result diff(const suite& s, bool colour = false) {
    std::ostringstream out, err;
    int status = run_diff_actual(s.script_path.string(), colour, out, err);
    return {status, out.str(), err.str()};
}

// The fixture's row: letters from 'a' + row on, round the alphabet, with `changes` written over it.
std::string letters(uint16_t row, std::initializer_list<std::pair<uint16_t, const char*>> changes = {}) {
    std::string text;
    // Must give the same letters as the fixture's expected screens: row 3, column 10 is 'a' + 13 =
    // 'n'.
    for (uint16_t column = 0; column < 80; ++column) text += char('a' + (row + column) % 26);
    // Replaced from the end, so that a multi-byte character leaves the columns before it where they are.
    for (auto change = std::rbegin(changes); change != std::rend(changes); ++change) {
        const std::string with = change->second;
        // Counts characters, not bytes, by leaving out UTF-8 continuation bytes (binary 10xxxxxx).
        // "\xE2\x95\x94" counts as 1, so its three bytes take the place of one letter, while
        // "Hello" takes the place of five.
        const size_t cells = size_t(std::count_if(with.begin(), with.end(), [](char c) { return (c & 0xC0) != 0x80; }));
        text.replace(change->first, cells, with);
    }
    return text;
}

// The marks line starts with 14 spaces, the width of "    expected |", so a mark at index n of
// `marks` stands under column n of both rows. Spaces after the last mark are not expected.
std::string rows(uint16_t row, const std::string& expected, const std::string& actual, const std::string& marks) {
    return "  row " + std::to_string(row) + "\n    expected |" + expected + "\n    actual   |" + actual +
           "\n              " + marks + "\n";
}

// The closing lines of a screen whose cursor and size did not change. A screen that differs in
// either must spell these lines out itself.
const std::string as_expected =
    "  cursor: row 0, column 0, as expected\n  size: 80 x 25, page length 4096, as expected\n";

// Compares the whole output, so a change of a single space fails a case. In the marks line ^
// stands for a changed character, ~ for a cell whose attribute alone changed and x for a changed
// cell that is blocked out.
TEST(DiffActual, WritesEachDifferenceAsText) {
    const std::string screen_1 =
        "screen #1\n" + rows(3, letters(3), letters(3, {{10, "Z"}}), std::string(10, ' ') + "^") + as_expected;
    // Both rows read the same because only the colour of the cell changed. The ~ and the attribute
    // line below the row are all that show it.
    const std::string screen_2 = "screen #2\n" + rows(5, letters(5), letters(5), std::string(20, ' ') + "~") +
                                 "    attribute at column 20: expected 07, actual 4E\n" + as_expected;
    // Column 33 of row 10 lies in the blocked-out columns 30-39. The change is still shown, with x
    // and a note, though it is not compared.
    const std::string screen_3 = "screen #3\n" +
                                 rows(10, letters(10), letters(10, {{33, "!"}}), std::string(33, ' ') + "x") +
                                 "    blocked out at column 33, not compared\n"
                                 "  cursor: expected row 1, column 2; actual row 9, column 7\n"
                                 "  size: 80 x 25, page length 4096, as expected\n";
    const std::string palette_1 = "palette #1\n  register 3: expected 03, actual 3B\n";
    const struct {
        const char* name;
        // A function rather than ready bytes, because the capture is packed from the screens of
        // the suite that the loop makes for each case.
        std::function<bytes(const suite&)> actual;
        int status;
        std::string out;
    } cases[] = {
        {"changed text", [](const suite& s) { return s.actual_screen(1, s.live[0]); }, 1,
         screen_1 + "1 screen and 0 palettes differ\n"},
        {"changed attribute", [](const suite& s) { return s.actual_screen(2, s.live[1]); }, 1,
         screen_2 + "1 screen and 0 palettes differ\n"},
        {"cursor moved and a blocked-out cell changed", [](const suite& s) { return s.actual_screen(3, s.live[2]); }, 1,
         screen_3 + "1 screen and 0 palettes differ\n"},
        {"rows in order, each with its attributes",
         [](const suite& s) {
             // Starts from screen #4 as expected, so the cells put below are its only differences.
             test_screen live = s.expected[3];
             const char hello[] = "Hello";
             for (uint16_t i = 0; i < 5; ++i) live.put(4 + i, 2, uint8_t(hello[i]), 0x1F);
             // Code page 437's C9 is the box corner that UTF-8 writes as E2 95 94. Its attribute
             // stays 07, so it gets a ^ but no attribute line, while "Hello" at columns 4-8 gets
             // both. Column 9 is unchanged, which leaves the gap in "    ^^^^^ ^".
             live.put(10, 2, 0xC9, 0x07);
             // The cast keeps the low byte of the cell, its character, so only the attribute
             // changes and the mark is ~. This is the last cell of the screen.
             live.put(79, 24, uint8_t(live.at(79, 24)), 0x70);
             return s.actual_screen(4, live);
         },
         1,
         "screen #4\n" + rows(2, letters(2), letters(2, {{4, "Hello"}, {10, "\xE2\x95\x94"}}), "    ^^^^^ ^") +
             "    attribute at columns 4-8: expected 07, actual 1F\n" +
             rows(24, letters(24), letters(24), std::string(79, ' ') + "~") +
             "    attribute at column 79: expected 07, actual 70\n" + as_expected + "1 screen and 0 palettes differ\n"},
        {"other size",
         [](const suite& s) {
             test_screen live = s.expected[3];
             live.columns = 40;
             live.page_length = 2048;
             // Cells are found at row * columns + column, so a new width needs the cells laid out
             // anew: 25 rows of the first 40 letters each. The text then agrees wherever both
             // screens have a column, and only the size is reported.
             live.cells.clear();
             for (uint16_t row = 0; row < 25; ++row)
                 for (uint16_t column = 0; column < 40; ++column) live.cells.push_back(s.expected[3].at(column, row));
             return s.actual_screen(4, live);
         },
         1,
         "screen #4\n"
         "  cursor: row 0, column 0, as expected\n"
         "  size: expected 80 x 25, page length 4096; actual 40 x 25, page length 2048\n"
         "  every cell of the 40 columns both screens have as expected\n"
         "1 screen and 0 palettes differ\n"},
        {"palette register", [](const suite& s) { return s.actual_palette(1, s.live_palette); }, 1,
         palette_1 + "0 screens and 1 palette differ\n"},
        {"all of them", [](const suite& s) { return s.every_actual(); }, 1,
         screen_1 + screen_2 + screen_3 + palette_1 + "3 screens and 1 palette differ\n"},
        {"a capture equal to the expected one", [](const suite& s) { return s.actual_screen(4, s.expected[3]); }, 0,
         "screen #4\n" + as_expected + "  every cell as expected\nno differences\n"},
    };
    // Each case gets its own suite, so no actual-screens file carries over from the case before.
    // The error text is printed with a wrong status because it usually holds the reason.
    for (const auto& c : cases) {
        suite s("diff");
        s.write_actual(c.actual(s));
        const diff_result r = diff(s);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

// The title is bold, the expected row red and the actual row green. Each colour is ended before
// the next plain text, and the marks and the summary stay uncoloured.
TEST(DiffActual, ColoursTheTwoSidesOnATerminal) {
    suite s("colour");
    s.write_actual(s.actual_screen(1, s.live[0]));
    const diff_result r = diff(s, true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\x1b[1mscreen #1\x1b[0m\n  row 3\n    expected |\x1b[31m" + letters(3) +
                         "\x1b[0m\n    actual   |\x1b[32m" + letters(3, {{10, "Z"}}) + "\x1b[0m\n              " +
                         std::string(10, ' ') + "^\n" + as_expected + "1 screen and 0 palettes differ\n");
}

TEST(DiffActual, NothingToShowWithoutActualScreens) {
    suite s("none");
    diff_result r = diff(s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              s.script_path.string() + ": no actual screens: " + (s.dir / "none.act").string() + " does not exist\n");
    // An empty file is told apart from a missing one by its message, but both end with status 0.
    s.write_actual({});
    r = diff(s);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, s.actual_path.string() + ": holds no actual screens\n");
}

// A fault gives status 2 and nothing on standard output, so no part of a faulty file is reported
// as a difference. Messages that begin with "offset 0" belong to faults in the file's first
// capture.
TEST(DiffActual, FaultyActualScreensFilesAreNamedErrors) {
    const struct {
        const char* name;
        std::function<bytes(const suite&)> actual;
        const char* message;  // after "NAME.ACT: "
    } cases[] = {
        {"cut inside the palette",
         [](const suite& s) {
             bytes b = s.every_actual();
             // The palette's capture comes last in the file, so dropping 100 bytes from the end
             // cuts into it and leaves the three screens whole.
             b.resize(b.size() - 100);
             return b;
         },
         "the capture is cut short"},
        {"cut inside a mask",
         [](const suite& s) {
             bytes b = s.actual_screen(1, s.live[0]);
             // Mask and tail fill the first 1024 bytes of a capture. At 700 bytes the tail is
             // gone, so the message can give only an offset and no screen number.
             b.resize(700);
             return b;
         },
         "offset 0: the capture is cut short"},
        {"cut inside the cells",
         [](const suite& s) {
             bytes b = s.actual_screen(1, s.live[0]);
             // Keeps the whole mask and tail and 10 bytes of the packed cells. The number can be
             // read now, so the message names screen #1.
             b.resize(1024 + 10);
             return b;
         },
         "screen #1 cannot be read: "},
        {"a screen the script does not have", [](const suite& s) { return s.actual_screen(9, s.live[0]); },
         "offset 0: screen #9 is not in "},
        {"screen 0", [](const suite& s) { return s.actual_screen(0, s.live[0]); }, "offset 0: screen #0 is not in "},
        {"a palette the script does not have", [](const suite& s) { return s.actual_palette(2, s.live_palette); },
         "offset 0: palette #2 is not in "},
        {"a screen twice",
         [](const suite& s) {
             return joined({s.actual_screen(1, s.live[0]), s.actual_screen(1, s.live[0])});
         },
         "screen #1 appears a second time"},
        {"a capture without a tail",
         [](const suite& s) { return suite::screen_capture(s.expected[0], s.expected[0].mask); },
         "offset 0: the capture carries neither a screen's nor a palette's tail"},
        {"a tail without columns",
         [](const suite& s) {
             bytes b = s.actual_screen(1, s.live[0]);
             // The tail starts at byte 1016, and clearing its second byte leaves a width of 0
             // columns, with which no cells can be laid out in rows.
             b[1016 + 1] = 0;
             return b;
         },
         "offset 0: screen #1 has no columns"},
        {"bytes after the last capture",
         [](const suite& s) {
             return joined({s.actual_screen(1, s.live[0]), bytes{1, 2, 3}});
         },
         "the capture is cut short"},
    };
    for (const auto& c : cases) {
        suite s("faulty");
        s.write_actual(c.actual(s));
        const diff_result r = diff(s);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        // rfind with position 0 matches only at the very start: the message must open with the
        // path of the actual-screens file.
        EXPECT_EQ(r.err.rfind(s.actual_path.string() + ": ", 0), 0u) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    }
    suite s("faulty");
    // With the script itself gone, the error names the script and not the actual-screens file.
    std::filesystem::remove(s.script_path);
    const diff_result r = diff(s);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, s.script_path.string() + ": cannot read: No such file or directory\n");
}

}  // namespace
}  // namespace qxdtool
