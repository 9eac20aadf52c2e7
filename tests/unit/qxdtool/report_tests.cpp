// The difference model over the fixture's files, the pictures decoded back
// from their PNG files pixel by pixel, and the report page.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "script/actual_screens.h"
#include "tests/unit/qxdtool/actual_screens_fixture.h"
#include "tools/qxdtool/report/comparisons.h"
#include "tools/qxdtool/report/console_font.h"
#include "tools/qxdtool/report/report.h"
#include "tools/qxdtool/report/screen_image.h"

namespace qxdtool::report {
namespace {

using testing::suite;

// The fixture gives captures for screens 1 to 3 and palette 1, so loading must yield five expected
// entries, four actual ones, and null for the one expected entry without a partner.
TEST(Comparisons, PairsEachActualCaptureWithItsExpectedOneAndSplitsTheDifferences) {
    suite s("pairs");
    s.write_actual(s.every_actual());
    script_captures captures;
    std::string error;
    ASSERT_TRUE(load_script_captures(s.script_path.string(), captures, error)) << error;
    ASSERT_EQ(captures.expected.size(), 5u);
    ASSERT_EQ(captures.actual.size(), 4u);
    EXPECT_EQ(captures.screens, 4);
    EXPECT_EQ(captures.palettes, 1);
    EXPECT_EQ(captures.actual_of(captures.expected[3]), nullptr);  // screen #4 passed

    // One row per screen, with each kind of change alone where possible: screen 1 has another
    // character, screen 2 another attribute, and screen 3 a change under the mask together with a
    // moved cursor.
    const struct {
        unsigned text, attribute, blocked_out;
        bool cursor_differs, fails;
    } expected[] = {{1, 0, 0, false, true}, {0, 1, 0, false, true}, {0, 0, 1, true, true}};
    for (int i = 0; i < 3; ++i) {
        const actual_capture& actual = captures.actual[i];
        // The link is checked by address: an actual capture points into captures.expected, so that
        // vector must stay in place while the links are used. ASSERT stops here before a wrong or
        // null link is dereferenced below.
        ASSERT_EQ(actual.expected, &captures.expected[i]) << i;
        const screen_difference d = compare_screens(actual.expected->shown, actual.shown);
        EXPECT_EQ(d.text, expected[i].text) << i;
        EXPECT_EQ(d.attribute, expected[i].attribute) << i;
        EXPECT_EQ(d.blocked_out, expected[i].blocked_out) << i;
        EXPECT_EQ(d.cursor_differs, expected[i].cursor_differs) << i;
        EXPECT_FALSE(d.size_differs) << i;
        EXPECT_EQ(d.fails(), expected[i].fails) << i;
        // A blocked out change is listed among the cells as well: screen 3 counts no text or
        // attribute change, yet still has one entry. Stopping on any other size also keeps the
        // cells[0] reads after the loop in range.
        ASSERT_EQ(d.cells.size(), 1u) << i;
    }
    const screen_difference third = compare_screens(captures.expected[2].shown, captures.actual[2].shown);
    EXPECT_EQ(third.cells[0].column, 33);
    EXPECT_EQ(third.cells[0].row, 10);
    // The compared flag is what tells a cell under the mask from one that counts as a text or
    // attribute change.
    EXPECT_FALSE(third.cells[0].compared);

    // The palette is entry 4 on the expected side but entry 3 on the actual side, because screen 4
    // takes a place only among the expected ones.
    const auto registers = compare_palettes(captures.expected[4].palette, captures.actual[3].palette);
    ASSERT_EQ(registers.size(), 1u);
    EXPECT_EQ(registers[0].index, 3);
    EXPECT_EQ(registers[0].expected, 0x03);
    EXPECT_EQ(registers[0].actual, 0x3B);
}

// An 80 column screen is set against a 40 column one that holds the same text in the shared
// columns. Columns 40 to 79 have no counterpart and must show up as a size difference, not as
// changed cells.
TEST(Comparisons, ComparesTheColumnsBothScreensHaveAndReportsTheSize) {
    testing::test_screen expected, live;
    live.columns = 40;
    live.page_length = 2048;
    live.cells.assign(size_t(40) * 25, 0);
    for (uint16_t row = 0; row < 25; ++row)
        for (uint16_t column = 0; column < 40; ++column) live.put(column, row, uint8_t(expected.at(column, row)), 0x07);
    // The last cell of the narrow screen is the one planted difference. Finding it at column 39
    // shows that cells are matched by column and row, since the two screens have rows of different
    // length.
    live.put(39, 24, '?', 0x07);
    // Both cursors start at 0,0 and both screens share one mask, so size and cells are all that
    // can differ in this comparison.
    screen e{expected.columns, expected.page_length, 0, 0, expected.mask, expected.cells};
    screen a{live.columns, live.page_length, 0, 0, expected.mask, live.cells};
    const screen_difference d = compare_screens(e, a);
    EXPECT_TRUE(d.size_differs);
    ASSERT_EQ(d.cells.size(), 1u);
    EXPECT_EQ(d.cells[0].column, 39);
    EXPECT_EQ("size: expected 80 x 25, page length 4096; actual 40 x 25, page length 2048", describe_size(e, a));
    EXPECT_EQ("size: 80 x 25, page length 4096, as expected", describe_size(e, e));
    // The cursor moves only after the cells were compared. Unequal values for column and row would
    // expose a swap in the text, which names the row first.
    a.cursor_column = 5, a.cursor_row = 3;
    EXPECT_EQ("cursor: expected row 0, column 0; actual row 3, column 5", describe_cursor(e, a));
    EXPECT_EQ("cursor: row 0, column 0, as expected", describe_cursor(e, e));
}

// Glyphs are looked up by code page 437 character, whatever order the font file keeps them in.
// Characters with a known shape show that the lookup went right.
TEST(ConsoleFont, FindsEveryCodePageCharacterThroughTheUnicodeTable) {
    console_font font;
    std::string error;
    ASSERT_TRUE(load_console_font(default_console_font, font, error)) << error;
    EXPECT_EQ(font.width, 8u);
    EXPECT_EQ(font.height, 16u);
    // A full block is all foreground, a space all background, and 'A' is neither.
    for (unsigned y = 0; y < font.height; ++y)
        for (unsigned x = 0; x < font.width; ++x) {
            // DBh is the full block in code page 437, so every one of its 8 x 16 pixels must be
            // set, and the space must have none.
            EXPECT_TRUE(font.pixel(0xDB, x, y));
            EXPECT_FALSE(font.pixel(' ', x, y));
        }
    // Comparing glyphs with each other catches a lookup that ends at the same substitute glyph for
    // every character, which a test of one letter would miss.
    EXPECT_NE(font.glyphs[uint8_t('A')], font.glyphs[uint8_t('B')]);
    EXPECT_NE(font.glyphs[0xC9], font.glyphs[0xBB]);  // the box corners are told apart

    EXPECT_FALSE(load_console_font("/nonexistent/font.psf.gz", font, error));
    EXPECT_NE(error.find("cannot read the console font"), std::string::npos) << error;
    const std::string plain = (std::filesystem::path(::testing::TempDir()) / "not-a-font.psf").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader opens it.
    std::ofstream(plain) << "this is no font at all, only some text";
    EXPECT_FALSE(load_console_font(plain, font, error));
    EXPECT_NE(error.find("not a PSF console font"), std::string::npos) << error;
}

// A register holds six bits: 0 to 2 add AAh to blue, green and red, and 3 to 5 add 55h to the same
// three. So 14h, with bits 2 and 4 set, gives red AAh and green 55h.
TEST(ScreenImage, ColoursComeFromThePaletteRegisters) {
    EXPECT_EQ(register_colour(0x00), (rgb{0, 0, 0}));
    EXPECT_EQ(register_colour(0x14), (rgb{0xAA, 0x55, 0x00}));  // brown
    EXPECT_EQ(register_colour(0x3F), (rgb{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(register_colour(0x38), (rgb{0x55, 0x55, 0x55}));
    // The low four bits of the attribute pick the foreground: 8Eh gives colour 14, yellow, and its
    // top bit has no part in it.
    EXPECT_EQ(foreground_colour(0x8E, default_palette), (rgb{0xFF, 0xFF, 0x55}));
    // C0h has 4 in bits 4 to 6, so the background is plain red. Taking all four high bits would
    // give colour 12, the bright red.
    EXPECT_EQ(background_colour(0xC0, default_palette), (rgb{0xAA, 0x00, 0x00}));  // bit 7 is blink

    console_font font;
    std::string error;
    ASSERT_TRUE(load_console_font(default_console_font, font, error)) << error;
    testing::test_screen shown;
    // A full block shows nothing but foreground, so any pixel of the cell at column 1 tells which
    // colour was used.
    shown.put(1, 0, 0xDB, 0x07);
    // The cursor is put in row 24, away from the cell that is probed, so that its underline cannot
    // be mistaken for the text colour.
    screen s{80, 4096, 0, 24, shown.mask, shown.cells};
    script::palette_capture palette = default_palette;
    // Only this copy is changed. Attribute 07 then draws in red instead of grey, which shows that
    // the picture uses the palette handed in and not the default one.
    palette.registers[7] = 0x04;
    const rgb_image image = draw_screen(s, palette, font);
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 400u);
    // Cells are 8 pixels wide, so x = 8 + 3 lies in column 1, inside the full block.
    EXPECT_EQ(image.at(8 + 3, 5), (rgb{0xAA, 0, 0}));
}

// A decoded PNG file.
rgb_image read_png(const std::filesystem::path& path) {
    // libpng's simplified reader wants the structure zeroed and its version set before the first
    // call.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    rgb_image image;
    // On failure the image goes back as it was constructed, with the test already marked failed.
    // Callers check the size before they read pixels.
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        ADD_FAILURE() << path << ": " << png.message;
        return image;
    }
    // The format is chosen after the header is read and before the pixels are: libpng then
    // converts whatever the file stores to three bytes a pixel, the layout the buffer is sized
    // for.
    png.format = PNG_FORMAT_RGB;
    image = rgb_image(png.width, png.height);
    // A row stride of 0 means rows packed without padding, so the pixels must lie in memory as one
    // unbroken run of RGB triples.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr))
        ADD_FAILURE() << path << ": " << png.message;
    return image;
}

// A text position, column first: {10, 3} is column 10 in row 3. The equality is what lets
// std::find search a list of changed cells.
struct cell {
    uint16_t column, row;
    bool operator==(const cell&) const = default;
};

// A cell covers 8 x 16 pixels from (column * 8, row * 16), so {33, 10} is x 264 to 271 and y 160
// to 175. The caller must make sure that both pictures are large enough.
bool same_cell_pixels(const rgb_image& a, const rgb_image& b, cell c) {
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 8; ++x)
            if (!(a.at(c.column * 8 + x, c.row * 16 + y) == b.at(c.column * 8 + x, c.row * 16 + y))) return false;
    return true;
}

// Checks that every cell but `changed` shows the same pixels in both pictures.
void expect_other_cells_equal(const rgb_image& a, const rgb_image& b, const std::vector<cell>& changed) {
    // Equal sizes are asserted before any pixel is read, since one loop indexes both pictures. A
    // fatal assertion leaves only this helper, and the calling test goes on.
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    for (uint16_t row = 0; row < 25; ++row)
        for (uint16_t column = 0; column < a.width / 8; ++column) {
            const cell c{column, row};
            // Cells in the list are skipped, not required to differ, so a test that needs a
            // visible change has to check for it separately.
            if (std::find(changed.begin(), changed.end(), c) != changed.end()) continue;
            ASSERT_TRUE(same_cell_pixels(a, b, c)) << column << "," << row;
        }
}

// The pixels a cell of the default palette shows.
rgb cell_pixel(const console_font& font, uint16_t word, unsigned x, unsigned y) {
    // The word is a text mode cell, with the character in the low byte and the attribute in the
    // high one: 0741h is 'A' in attribute 07, grey on black.
    return font.pixel(uint8_t(word), x, y) ? foreground_colour(uint8_t(word >> 8), default_palette)
                                           : background_colour(uint8_t(word >> 8), default_palette);
}

// Compares the drawn cell with one worked out from the font and the default palette. ASSERT ends
// it at the first wrong pixel, so a bad cell gives one message and not up to 128.
void expect_cell_drawn(const rgb_image& image, const console_font& font, cell c, uint16_t word) {
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 8; ++x)
            ASSERT_EQ(image.at(c.column * 8 + x, c.row * 16 + y), cell_pixel(font, word, x, y))
                << c.column << "," << c.row << " pixel " << x << "," << y;
}

// The frame is the outermost ring of pixels within the cell, in its full colour. For {10, 3} that
// is y 48 and 63 across, and x 80 and 87 down. The inside of the cell is not looked at.
void expect_frame(const rgb_image& image, cell c, rgb colour) {
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(image.at(c.column * 8 + i, c.row * 16), colour);
        EXPECT_EQ(image.at(c.column * 8 + i, c.row * 16 + 15), colour);
    }
    for (unsigned i = 0; i < 16; ++i) {
        EXPECT_EQ(image.at(c.column * 8, c.row * 16 + i), colour);
        EXPECT_EQ(image.at(c.column * 8 + 7, c.row * 16 + i), colour);
    }
}

// Every cell not in `changed` is the actual picture's, dimmed.
void expect_others_dimmed(const rgb_image& difference, const rgb_image& actual, const std::vector<cell>& changed) {
    // The size is taken as 80 x 25, which holds for pictures that passed the check in pictures().
    for (uint16_t row = 0; row < 25; ++row)
        for (uint16_t column = 0; column < 80; ++column) {
            if (std::find(changed.begin(), changed.end(), cell{column, row}) != changed.end()) continue;
            for (unsigned y = 0; y < 16; ++y)
                for (unsigned x = 0; x < 8; ++x)
                    ASSERT_EQ(difference.at(column * 8 + x, row * 16 + y),
                              dimmed(actual.at(column * 8 + x, row * 16 + y)))
                        << column << "," << row;
        }
}

// The report is written once and shared by all tests here, which only read it and so can run in
// any order. SetUpTestSuite keeps the outcome in static members, and SetUp turns a failure there
// into a failure of each test.
class ReportPictures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // This comes first because report_dir() and runs() both take their paths from the fixture.
        fixture = new suite("REPORT");
        fixture->write_actual(fixture->every_actual());
        std::string error;
        written = write_report(report_dir(), runs(), error);
        // The message is copied now because loading the font below reuses the same string.
        report_error = error;
        font = new console_font;
        font_loaded = load_console_font(default_console_font, *font, error);
    }
    static void TearDownTestSuite() {
        delete fixture;
        delete font;
    }
    // A fatal failure here keeps the test body from running, so the tests can use the font and the
    // report files without checking again.
    void SetUp() override {
        ASSERT_TRUE(written) << report_error;
        ASSERT_TRUE(font_loaded);
    }
    static std::filesystem::path report_dir() { return fixture->dir / "report"; }
    // One script with captures to compare, and one whose file does not exist and which brings only
    // a log and a reason. The logs end their lines with CR LF, as DOS programs write them.
    static std::vector<script_run> runs() {
        return {
            {"REPORT.QXD", fixture->script_path, "Comparison of screen #1 - Failed\r\n", "failed", ""},
            {"GONE.QXD", fixture->dir / "GONE.QXD", "Error opening GONE.QXD\r\n", "cannot open", "no such file"},
        };
    }
    // Expected, actual and difference; false when any is not a whole 80 x 25 screen.
    static bool pictures(int screen, rgb_image (&out)[3]) {
        const char* which[] = {"expected", "actual", "difference"};
        for (int i = 0; i < 3; ++i) {
            // For screen 1 the first name is 1-REPORT-screen-1-expected.png. The order of the
            // names fixes the order of the pictures in out.
            out[i] = read_png(report_dir() / ("1-REPORT-screen-" + std::to_string(screen) + "-" + which[i] + ".png"));
            if (out[i].width != 640 || out[i].height != 400) return false;
        }
        return true;
    }
    static inline suite* fixture;
    static inline console_font* font;
    static inline bool written, font_loaded;
    static inline std::string report_error;
};

TEST_F(ReportPictures, ChangedTextShowsInThatCellOnly) {
    rgb_image images[3];
    ASSERT_TRUE(pictures(1, images));
    const rgb_image &expected = images[0], &actual = images[1], &difference = images[2];
    const cell changed{10, 3};
    expect_other_cells_equal(expected, actual, {changed});
    // Screen numbers start at 1 and the fixture's arrays at 0, so picture 1 belongs to expected[0]
    // and live[0].
    expect_cell_drawn(expected, *font, changed, fixture->expected[0].at(10, 3));
    expect_cell_drawn(actual, *font, changed, fixture->live[0].at(10, 3));
    // The two checks before this would also pass if both screens held the same word, so the change
    // itself has to be shown.
    EXPECT_FALSE(same_cell_pixels(expected, actual, changed));
    expect_frame(difference, changed, text_change_colour);
    expect_others_dimmed(difference, actual, {changed});
}

TEST_F(ReportPictures, ChangedAttributeShowsInThatCellOnly) {
    rgb_image images[3];
    ASSERT_TRUE(pictures(2, images));
    const rgb_image &expected = images[0], &actual = images[1], &difference = images[2];
    const cell changed{20, 5};
    expect_other_cells_equal(expected, actual, {changed});
    expect_cell_drawn(expected, *font, changed, fixture->expected[1].at(20, 5));
    expect_cell_drawn(actual, *font, changed, fixture->live[1].at(20, 5));
    // Unlike the check through cell_pixel, this one names the colour outright, so it does not
    // depend on the functions that turn attributes into colours.
    EXPECT_EQ(actual.at(20 * 8 + 3, 5 * 16 + 0), (rgb{0xAA, 0, 0}));  // red background, row 0 of the glyph is empty
    expect_frame(difference, changed, attribute_change_colour);
    expect_others_dimmed(difference, actual, {changed});
}

TEST_F(ReportPictures, CursorIsUnderlinedWhereEachScreenHasIt) {
    rgb_image images[3];
    ASSERT_TRUE(pictures(3, images));
    const rgb_image &expected = images[0], &actual = images[1], &difference = images[2];
    const cell was{2, 1}, now{7, 9}, blocked{33, 10};
    // Screen 3 has three changed cells: the cursor's two positions and the one changed under the
    // mask. All of them must be left out here.
    expect_other_cells_equal(expected, actual, {was, now, blocked});
    const rgb grey{0xAA, 0xAA, 0xAA};
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 8; ++x) {
            const bool underline = y == 13 || y == 14;
            // Both words may come from the expected screen because the text at these two places is
            // the same on both; only the underline moves from one to the other.
            const uint16_t at_was = fixture->expected[2].at(2, 1), at_now = fixture->expected[2].at(7, 9);
            EXPECT_EQ(expected.at(2 * 8 + x, 16 + y), underline ? grey : cell_pixel(*font, at_was, x, y));
            EXPECT_EQ(actual.at(2 * 8 + x, 16 + y), cell_pixel(*font, at_was, x, y));
            EXPECT_EQ(expected.at(7 * 8 + x, 9 * 16 + y), cell_pixel(*font, at_now, x, y));
            EXPECT_EQ(actual.at(7 * 8 + x, 9 * 16 + y), underline ? grey : cell_pixel(*font, at_now, x, y));
        }
    expect_frame(difference, was, cursor_change_colour);
    expect_frame(difference, now, cursor_change_colour);
}

TEST_F(ReportPictures, BlockedOutCellsAreHatchedAndTheirChangeFramedApart) {
    rgb_image images[3];
    ASSERT_TRUE(pictures(3, images));
    const rgb_image &expected = images[0], &actual = images[1], &difference = images[2];
    // The blocked out area is columns 30 to 39 of rows 10 and 11. The loops take in one more cell
    // on each side, so hatching that spills over the edge is caught too.
    for (uint16_t row = 9; row <= 12; ++row)
        for (uint16_t column = 29; column <= 40; ++column) {
            const bool blocked_out = row >= 10 && row <= 11 && column >= 30 && column <= 39;
            unsigned hatched = 0;
            for (unsigned y = 0; y < 16; ++y)
                for (unsigned x = 0; x < 8; ++x) {
                    const rgb pixel = expected.at(column * 8 + x, row * 16 + y);
                    if (is_hatch_pixel(x, y)) {
                        hatched += pixel == hatch_colour;
                    } else if (blocked_out) {
                        // Between the hatch pixels the cell must look as it would without the
                        // mask, so the text stays readable under the hatching.
                        ASSERT_EQ(pixel, cell_pixel(*font, fixture->expected[2].at(column, row), x, y));
                    }
                }
            // The pattern covers 32 of a cell's 128 pixels, one in four. Outside the area none of
            // those places may have the hatch colour.
            EXPECT_EQ(hatched, blocked_out ? 32u : 0u) << column << "," << row;
        }
    const cell blocked{33, 10};
    EXPECT_FALSE(same_cell_pixels(expected, actual, blocked));
    expect_frame(difference, blocked, blocked_out_change_colour);
    // The other blocked out cells are not in the list, so they must appear as the actual picture
    // has them, hatching included, and dimmed like the rest.
    expect_others_dimmed(difference, actual, {blocked, {2, 1}, {7, 9}});
}

TEST_F(ReportPictures, PageHasEachScriptsVerdictLogAndPictures) {
    std::ifstream in(report_dir() / "index.html");
    std::stringstream page;
    page << in.rdbuf();
    const std::string html = page.str();
    // Each part is looked for on its own, so the markup between them may change freely and every
    // missing part is reported. The log lines are expected with a bare LF, although runs() gives
    // them CR LF.
    for (const char* part : {
             "<h2>REPORT.QXD: <span class=\"failed\">failed</span></h2>",
             "<pre>Comparison of screen #1 - Failed\n</pre>",
             "<h3 id=\"1-REPORT-screen-3\">Screen #3</h3>",
             "cursor: expected row 1, column 2; actual row 9, column 7",
             "size: 80 x 25, page length 4096, as expected",
             "cells: 0 with other text, 0 with another attribute, 1 blocked out that differ",
             "<img src=\"1-REPORT-screen-2-difference.png\"",
             "<tr><td>3</td><td>03</td><td>3B</td></tr>",
             "<h2>GONE.QXD: <span class=\"failed\">cannot open</span></h2>\n<p class=\"error\">no such file</p>",
             "<pre>Error opening GONE.QXD\n</pre>",
         })
        EXPECT_NE(html.find(part), std::string::npos) << part;
    // Searching for the bare name rules out a heading as well as a picture link for that screen.
    EXPECT_EQ(html.find("screen-4"), std::string::npos);  // it passed
    EXPECT_FALSE(std::filesystem::exists(report_dir() / "1-REPORT-screen-4-expected.png"));
}

// The same report, kept in the build folder to be looked at. It is written
// beside the fixture's and swapped in whole: the binary's shuffled run may
// write the sample at the same time.
TEST_F(ReportPictures, SampleStaysInTheBuildFolder) {
    const std::filesystem::path sample = fixture->dir / "sample-report";
    std::string error;
    ASSERT_TRUE(write_report(sample, runs(), error)) << error;
    // The files are checked before the move, because afterwards another run may already have
    // replaced the folder.
    for (const char* file : {"index.html", "1-REPORT-screen-1-expected.png", "1-REPORT-screen-3-difference.png"})
        EXPECT_TRUE(std::filesystem::exists(sample / file)) << file;
    std::error_code ignored;
    // A rename cannot replace a folder that has files in it, so the old sample goes first. Errors
    // of both steps are ignored: losing the race to another run must not fail the test.
    std::filesystem::remove_all(REPORT_ARTEFACT_DIR, ignored);
    std::filesystem::rename(sample, REPORT_ARTEFACT_DIR, ignored);
}

TEST(Report, ScreensAfterAPaletteCaptureUseItsColoursAndAFaultyActualFileIsNamed) {
    suite s("palette");
    // The palette before screen #2 maps colour 7 to red; the live one to blue.
    s.expected_palette.registers[7] = 0x04;
    // The live palette starts as a copy, so register 7 is the only one in which the two differ.
    s.live_palette = s.expected_palette;
    s.live_palette.registers[7] = 0x01;
    bytes script = s.script;
    // Move the palette record ahead of screen #2: records are key, S, S, S, S, P, Z.
    const size_t first = 256 + 8 * 2, palette = 256 + 8 * 5;
    bytes moved(script.begin() + palette, script.begin() + palette + 8);
    script.erase(script.begin() + palette, script.begin() + palette + 8);
    script.insert(script.begin() + first, moved.begin(), moved.end());
    // The captures in the screen file must follow the order of the script's records, so the
    // palette goes in after the first screen here too.
    bytes screen_file;
    const bytes first_capture = suite::screen_capture(s.expected[0], s.expected[0].mask);
    screen_file = first_capture;
    script::write_palette_capture(make_vector_sink(screen_file), s.expected_palette);
    for (int i = 1; i < 4; ++i) {
        const bytes capture = suite::screen_capture(s.expected[i], s.expected[i].mask);
        screen_file.insert(screen_file.end(), capture.begin(), capture.end());
    }
    ASSERT_EQ(0, write_file(s.script_path.string(), script));
    ASSERT_EQ(0, write_file(s.screen_path.string(), screen_file));
    // In this file the palette comes after screen 2, the reverse of the script's order, and the
    // actual picture must still be drawn with it.
    bytes act = s.actual_screen(2, s.live[1]);
    const bytes palette_capture = s.actual_palette(1, s.live_palette);
    act.insert(act.end(), palette_capture.begin(), palette_capture.end());
    s.write_actual(act);

    const auto dir = s.dir / "report";
    std::string error;
    ASSERT_TRUE(write_report(dir, {{"PALETTE.QXD", s.script_path, "", "failed", ""}}, error)) << error;
    const rgb_image expected = read_png(dir / "1-PALETTE-screen-2-expected.png");
    const rgb_image actual = read_png(dir / "1-PALETTE-screen-2-actual.png");
    ASSERT_EQ(expected.width, 640u);
    ASSERT_EQ(actual.width, 640u);
    EXPECT_EQ(expected.at(0, 0), (rgb{0, 0, 0}));  // the background stays black
    // Foreground pixels of cell 0,0 ('a' in attribute 07).
    console_font font;
    ASSERT_TRUE(load_console_font(default_console_font, font, error));
    // Counted so that the test cannot pass with an empty glyph, for which no colour would have
    // been checked.
    unsigned foreground = 0;
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 8; ++x)
            if (font.pixel('a', x, y)) {
                ++foreground;
                EXPECT_EQ(expected.at(x, y), (rgb{0xAA, 0, 0}));
                EXPECT_EQ(actual.at(x, y), (rgb{0, 0, 0xAA}));
            }
    EXPECT_GT(foreground, 0u);

    // A capture past the script's screens gets its reason in the page, and the page is still written.
    s.write_actual(s.actual_screen(9, s.live[0]));
    ASSERT_TRUE(write_report(dir, {{"PALETTE.QXD", s.script_path, "", "failed", ""}}, error)) << error;
    std::ifstream in(dir / "index.html");
    std::stringstream page;
    page << in.rdbuf();
    EXPECT_NE(page.str().find("screen #9 is not in"), std::string::npos) << page.str();

    // The list of runs is empty, so the folder is the only thing that can make this fail.
    EXPECT_FALSE(write_report(s.script_path / "sub", {}, error));  // a file where the folder should be
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

// The second report must clear away the pictures of the first and leave everything else, told
// apart by name and by kind.
TEST(Report, WrittenAgainIntoTheSameFolderTakesAwayWhatTheEarlierReportLeft) {
    suite s("again");
    s.write_actual(s.every_actual());
    const auto dir = s.dir / "report";
    std::string error;
    ASSERT_TRUE(write_report(dir, {{"AGAIN.QXD", s.script_path, "", "failed", ""}}, error)) << error;
    ASSERT_TRUE(std::filesystem::exists(dir / "1-AGAIN-screen-1-actual.png"));
    std::ofstream(dir / "notes.txt") << "the tester's own";
    // The folder is named like a picture and is empty, so a removal that went by the name alone
    // would succeed and be noticed.
    std::filesystem::create_directory(dir / "2-KEPT-screen-1-actual.png");  // not a file the report wrote

    // Without the file of actual captures no comparison is left to show, so the second report has
    // no pictures of its own that could hide old ones.
    std::filesystem::remove(s.actual_path);  // every screen passed this time
    ASSERT_TRUE(write_report(dir, {{"AGAIN.QXD", s.script_path, "", "passed", ""}}, error)) << error;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) left.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"2-KEPT-screen-1-actual.png", "index.html", "notes.txt"}));
}

}  // namespace
}  // namespace qxdtool::report
