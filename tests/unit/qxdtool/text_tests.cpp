// qxdtool text: every byte of a script and its screen file kept through text and build, and the files no text builds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sstream>

#include "script/captures.h"
#include "script/script_file.h"
#include "tests/target/pack_cases.h"
#include "tests/unit/qxdtool/round_trip.h"
#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/key_names.h"

namespace qxdtool {
namespace {

using qxdtool_test::expect_round_trip;

// Returns the bytes of a whole script: the header first, then the records in the order of the
// list. The flush has to come after the last record and before the vector is returned. The helper
// adds no end record of its own, so a caller that wants one puts it last in the list.
bytes script_file(const script::script_header& header, const std::vector<script::script_record>& records) {
    bytes out;
    script::script_writer writer;
    script::create_script(writer, make_vector_sink(out), header);
    for (const auto& r : records) script::write_record(writer, r);
    script::flush_script(writer);
    return out;
}

// For tests where the header does not matter: it gets a fixed description, so only the records
// differ between scripts.
bytes script_file(const std::vector<script::script_record>& records) {
    script::script_header header;
    script::init_header(header, "text test");
    return script_file(header, records);
}

// Adds one capture, mask and packed cells, at the end of the screen file's bytes, so calls must
// come in the order of the records that are to own the captures. The cells go in as a bare
// pointer, so the vector has to hold columns times screen_rows words. One static packer serves
// every call, which rules out calls from two threads at once.
void append_screen(bytes& screen, const script::blockout_mask& mask, const std::vector<uint16_t>& cells,
                   uint16_t columns) {
    static script::cell_packer packer;
    script::write_screen_capture(packer, make_vector_sink(screen), mask, cells.data(), columns);
}

// Every bit set means that every cell is compared; the opposite fill is what the text shows as
// "mask-all blocked".
script::blockout_mask full_mask() {
    script::blockout_mask mask;
    script::fill_mask(mask, true);
    return mask;
}

// The column count is a single byte of the record, so widths from 1 to 255 fit. A width of 256
// would wrap to 0, which is a record without a column count and so without a capture that can be
// read.
script::script_record screen_record(uint16_t columns) {
    return script::make_screen_record(uint8_t(columns), 4096, 1, 2, 3);
}

// Builds a text that is expected to be valid and returns the script, with the screen file's bytes
// in the optional second argument. A function that returns a value cannot use ASSERT, so a failed
// build is reported with its line and message and the caller still goes on with whatever was
// built.
bytes built(const std::string& text, bytes* screen = nullptr) {
    bytes source(text.begin(), text.end()), script, screen_out;
    build_error error{};
    EXPECT_TRUE(build_from_source(source, "/nonexistent/t.txt", script, screen_out, error))
        << "line " << error.line << ": " << error.message;
    if (screen != nullptr) *screen = screen_out;
    return script;
}

TEST(TextRoundTrip, SamplesBuildBackByteForByte) {
    int samples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SAMPLES_DIR)) {
        if (entry.path().extension() != ".txt") continue;
        bytes source;
        ASSERT_EQ(0, read_file(entry.path().string(), source));
        bytes script, screen;
        build_error error{};
        ASSERT_TRUE(build_from_source(source, entry.path().string(), script, screen, error)) << entry.path();
        expect_round_trip(script, &screen, entry.path().string());
        ++samples;
    }
    // A directory without any .txt file would pass the loop with nothing checked, so the count
    // makes sure that samples were really built.
    EXPECT_GE(samples, 2);
}

// The packings that the DOS packer is tested with, each alone and all in one script.
TEST(TextRoundTrip, PackTestScreens) {
    std::vector<script::script_record> all;
    bytes all_screens;
    for (unsigned i = 0; i < target::pack_case_count; ++i) {
        const target::pack_case& c = target::pack_case_table[i];
        const script::blockout_mask mask = full_mask();
        // A capture is the mask followed by the packed cells. The vector therefore starts with the
        // mask's bytes, and pack_case_into writes the cells behind them through the sink.
        bytes screen(mask.bytes, mask.bytes + script::mask_size);
        ASSERT_TRUE(target::pack_case_into(c, make_vector_sink(screen)));
        const bytes script = script_file({screen_record(c.columns), script::make_end_record(0)});
        expect_round_trip(script, &screen, c.file_name);
        // Records and captures are collected in the same order, because a capture belongs to a
        // record only by its position in the screen file. The single end record is added after the
        // loop, so that it does not stand between the cases.
        all.push_back(screen_record(c.columns));
        all_screens.insert(all_screens.end(), screen.begin(), screen.end());
    }
    all.push_back(script::make_end_record(0));
    expect_round_trip(script_file(all), &all_screens, "all pack cases");
}

TEST(TextRoundTrip, EveryAttributeAndCharacterAtEveryWidth) {
    for (uint16_t columns : std::initializer_list<uint16_t>{1, 40, 80, 132, 255}) {
        std::vector<uint16_t> cells(size_t(columns) * script::screen_rows);
        // The attribute counts up with the cell, and the character moves on by one each time the
        // attributes start over. Cell 1 is 0x0103 and cell 257 is 0x0104: the same attribute with
        // the next character. As 3 is odd, 256 cells in a row also hold all 256 characters, which
        // every width but 1 has room for.
        for (size_t i = 0; i < cells.size(); ++i) cells[i] = uint16_t((i % 256) << 8 | ((i * 3 + i / 256) % 256));
        bytes screen;
        append_screen(screen, full_mask(), cells, columns);
        const std::string text =
            expect_round_trip(script_file({screen_record(columns)}), &screen, "width " + std::to_string(columns));
        if (columns >= 132) {
            EXPECT_NE(text.find("attr-hex"), std::string::npos) << "256 attributes need hex rows";
        }
    }
}

// One legend character per attribute while there are enough of them, hex rows past that.
TEST(TextRoundTrip, LegendUpToItsLastCharacterThenHexRows) {
    // The three counts stand on both sides of the limit: 88 and 89 attributes still get a legend,
    // 90 is the first count that needs hex rows.
    for (size_t attributes : {88, 89, 90}) {
        std::vector<uint16_t> cells(80 * 25, 0x0720);
        // Cell i gets attribute i, so the screen holds exactly the wanted number of attributes.
        // The background's 0x07 adds none, as cell 7 has that attribute already.
        for (size_t i = 0; i < attributes; ++i) cells[i] = uint16_t(i << 8 | 'x');
        bytes screen;
        append_screen(screen, full_mask(), cells, 80);
        const std::string text =
            expect_round_trip(script_file({screen_record(80)}), &screen, std::to_string(attributes) + " attributes");
        // The two checks together demand exactly one of the two forms for the whole screen, never
        // a mix of legend and hex rows.
        EXPECT_EQ(attributes > 89, text.find("attr-hex") != std::string::npos) << text;
        EXPECT_EQ(attributes <= 89, text.find("legend") != std::string::npos);
    }
}

TEST(TextRoundTrip, EveryByteValueWhereNoFieldIs) {
    std::vector<script::script_record> records;
    for (unsigned v = 0; v < 256; ++v) {
        const uint8_t b = uint8_t(v);
        // All seven bytes after the kind get the same value, so each field and each unused byte of
        // these kinds takes every value from 0 to 255 once.
        for (char kind : {'K', 'S', 'P', 'D', 'R', 'Z'}) records.push_back({{uint8_t(kind), b, b, b, b, b, b, b}});
        // Kind 0 (the editor's empty slot) and kinds no player knows.
        if (!script::is_known_kind(b)) records.push_back({{b, b, 1, 2, 3, 4, 5, b}});
    }
    // Without a screen file, the screen and palette records stand alone.
    const std::string text = expect_round_trip(script_file(records), nullptr, "every byte value");
    // Value 1 in a key record: bytes 1-2 are the shift state, bytes 3-4 the key 0x0101, byte 5 is
    // unused and bytes 6-7 are the delay 0x0101, or 257 ticks. At about 18.2 ticks a second that
    // is 14.12 s.
    EXPECT_NE(text.find("key 0x0101 257 shift=01,01 unused=01  # 14.12 s\n"), std::string::npos);
    EXPECT_NE(text.find("reset 514 unused=02,02,02,02,02  # 28.23 s\n"), std::string::npos);
    EXPECT_NE(text.find("record 00 00 01 02 03 04 05 00\n"), std::string::npos);

    // These headers never pass through init_header, so the text has to carry all 256 bytes
    // whatever they hold. With no records, the script ends right after them.
    for (unsigned v = 0; v < 256; ++v) {
        script::script_header header;
        std::fill(header.bytes, header.bytes + script::header_size, uint8_t(v));
        expect_round_trip(script_file(header, {}), nullptr, "header of byte " + std::to_string(v));
    }
}

// The editor's records: its keyboard status in bytes 1-2, item numbers in byte 3, typed keys with a delay of 5,
// screen records with no image, a description typed over the old one with no terminator.
TEST(TextRoundTrip, EditorRecordsReadAsTheirKinds) {
    script::script_header header;
    script::init_header(header, "Recorded description");
    // The count of 24 leaves out the literal's closing zero. The old description has 20
    // characters, so the new one covers it and the four bytes behind it.
    std::copy_n("Typed over by the editor", 24, header.bytes);
    // The last byte of the header is set too, so a text that stopped short of the header's end
    // would not build back.
    header.bytes[255] = 0x12;
    std::vector<script::script_record> records = {
        {{'K', 0x20, 0x00, 'd', 0x20, 0, 5, 0}},  {{'K', 0x20, 0x00, 'i', 0x17, 0, 5, 0}},
        {{'R', 0x20, 0x00, 1, 0, 0, 0, 0}},       {{'S', 0x20, 0x00, 2, 0, 0, 0, 0}},
        {{'D', 0x20, 0x00, 3, 0, 0, 0, 0}},       {{'P', 0x20, 0x00, 6, 0, 0, 0, 0}},
        {{'K', 0x20, 0x00, 0x1B, 0x10, 0, 0, 0}}, {{'Z', 0, 0, 0, 0, 0, 0, 0}},
    };
    const std::string text = expect_round_trip(script_file(header, records), nullptr, "editor");
    // Two key records become one type line because their shift state and delay are equal and each
    // scan code is the usual one for its character: 0x20 for d, 0x17 for i.
    EXPECT_NE(text.find("type \"di\" 5 shift=20,00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("reset 0 unused=20,00,01,00,00\n"), std::string::npos) << text;
    // A screen record has fields where other kinds have unused bytes, so the editor's values read
    // as fields here: 0x20 in byte 1 is 32 columns, and 0x00, 0x02 in bytes 2-3 are page 512.
    EXPECT_NE(text.find("screen 0 columns=32 cursor=0,0 page=512 nocapture\n"), std::string::npos) << text;
    // Character 0x1B with scan code 0x10 is not the Esc key, whose scan code is 0x01, so the text
    // gives the number instead of a name. A name would build back other bytes.
    EXPECT_NE(text.find("key 0x101B 0 shift=20,00\n"), std::string::npos) << text;
}

TEST(TextRoundTrip, MasksPalettesAndCapturesWithoutRecords) {
    bytes screen;
    std::vector<uint16_t> cells(40 * 25, 0x1F41);
    script::blockout_mask mask;
    script::fill_mask(mask, false);
    // Columns 3 to 8 of row 2 become compared in a mask that is otherwise blocked, which the text
    // shows as three dots and six # signs.
    for (uint16_t column = 3; column < 9; ++column) script::set_cell_compared(mask, 40, column, 2, true);
    // At 40 columns a mask row takes 5 bytes, so 25 rows fill bytes 0 to 124. Byte 126 belongs to
    // no cell, and the text can only keep it as a mask-bytes line.
    mask.bytes[5 * 25 + 1] = 0x5A;  // past the last row, neither all set nor clear
    // The lowest bit of a mask byte is the rightmost of its eight cells, so this one is column 7:
    // seven dots and a # in the text.
    mask.bytes[0] |= 0x01;          // a cell bit in the middle of row 0
    append_screen(screen, mask, cells, 40);
    bytes palette(512, 0);
    // The first 17 bytes of a palette capture are its register values, which go on the palette
    // line itself. Any later byte that is not zero needs a palette-bytes line.
    for (int i = 0; i < 17; ++i) palette[size_t(i)] = uint8_t(i);
    palette[200] = 0xEE;  // bytes 17-511 that the recorder leaves zero
    palette[511] = 0x01;
    screen.insert(screen.end(), palette.begin(), palette.end());
    // Captures that no record owns: a screen of another width and a palette.
    std::vector<uint16_t> wide(132 * 25, 0x0720);
    append_screen(screen, full_mask(), wide, 132);
    // Only the 17 register values stay, so this second palette capture differs from the first and
    // needs no palette-bytes lines.
    std::fill(palette.begin() + 17, palette.end(), 0);
    screen.insert(screen.end(), palette.begin(), palette.end());
    // The screen and palette records take the first two captures. The last two are left without a
    // record and come out as norecord.
    const bytes script = script_file({screen_record(40), script::make_palette_record(4), script::make_end_record(0)});
    const std::string text = expect_round_trip(script, &screen, "masks and palettes");
    EXPECT_NE(text.find("  mask-all blocked\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  mask 0 |.......#\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  mask 2 |...######\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  mask-bytes 126 5A\n"), std::string::npos) << text;
    EXPECT_NE(text.find("palette-bytes 200 EE\npalette-bytes 511 01\n"), std::string::npos) << text;
    EXPECT_NE(text.find("screen columns=132 norecord\n"), std::string::npos) << text;

    // Records whose captures the screen file does not hold: the last ones, as pairing is by order.
    bytes first_only(screen.begin(), screen.begin() + 1024 + 512);
    // The first 1536 bytes are the first screen's capture: 1024 of mask and one 512-byte block,
    // which is enough for 1000 equal cells. The palette record then finds nothing left to pair
    // with.
    const std::string short_text = expect_round_trip(script, &first_only, "records without captures");
    EXPECT_NE(short_text.find("palette 4 nocapture\n"), std::string::npos) << short_text;
}

// Scripts and screen files of random bytes where the format leaves them free: any header, any record, captures of
// any cells and mask at the widths that occur, records without captures, captures without records, a cut record.
// A capture of random cells (any word, runs, or few attributes) under a random, full or empty mask.
void append_random_screen(std::mt19937& random, bytes& screen, uint16_t columns) {
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    std::vector<uint16_t> cells(size_t(columns) * 25);
    uint16_t previous = 0x0720;
    // Style 0 makes every cell a random word, which hardly ever repeats. Styles 1 and 2 repeat the
    // previous cell seven times in ten, which gives runs. When the cell does change, style 1 takes
    // any attribute and style 2 one of 0x00, 0x10, 0x20 and 0x30, so few attributes occur.
    const uint32_t style = below(3);
    for (auto& cell : cells) {
        cell = style == 0      ? uint16_t(random())
               : below(10) < 7 ? previous
                               : uint16_t((style == 2 ? below(4) << 12 : random() & 0xFF00) | below(256));
        previous = cell;
    }
    script::blockout_mask mask;
    // Half of the masks are random in all 1024 bytes, including those past the last row. The other
    // half are split between full and empty.
    if (below(2) == 0)
        std::generate(mask.bytes, mask.bytes + 1024, [&] { return uint8_t(random()); });
    else
        script::fill_mask(mask, below(2) == 0);
    append_screen(screen, mask, cells, columns);
}

TEST(TextRoundTrip, RandomScriptsAndScreens) {
    // The seed is fixed and mt19937 gives the same numbers everywhere, so a failing round comes
    // back on the next run. Adding, removing or moving a draw changes everything after it.
    std::mt19937 random(20261220);
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    const uint16_t widths[] = {1, 40, 80, 132, 255};
    // The loop ends after the first round that fails, so the output shows one broken file and not
    // hundreds.
    for (int round = 0; round < 300 && !::testing::Test::HasFailure(); ++round) {
        script::script_header header;
        script::init_header(header, "random");
        // Up to three bytes of a normal header are changed, and one header in eight is random
        // throughout.
        for (int i = 0, n = int(below(4)); i < n; ++i) header.bytes[below(256)] = uint8_t(random());
        if (below(8) == 0) std::generate(header.bytes, header.bytes + 256, [&] { return uint8_t(random()); });

        std::vector<script::script_record> records;
        bytes screen;
        bool captures_end = below(6) == 0;  // the screen file stops before the last records' captures
        for (int i = 0, n = int(below(40)); i < n; ++i) {
            script::script_record r;
            for (auto& b : r.bytes) b = uint8_t(random());
            // Out of 20 picks, 8 are typed characters, 2 keys with random fields, 4 screens, 2
            // palettes and 3 delays, resets or ends. The last pick leaves all eight bytes random,
            // kind included. An end record can come anywhere, so the text must carry on past it.
            const uint32_t pick = below(20);
            if (pick < 8) {  // typing: runs of type lines
                // Only two delays occur, 5 and 6, so neighbouring keys often share one and join
                // into a type line, and often enough differ and break it.
                r = script::make_key_record(0, 0, key_of_character(uint8_t(0x20 + below(0x60))),
                                            uint16_t(5 + below(2)));
            } else if (pick < 10) {
                r.bytes[0] = 'K';
            } else if (pick < 14) {
                // The column count has to stay the one drawn here, since the capture below is made
                // from it. Only the low bytes of the page and of the delay are made random.
                r = screen_record(widths[below(5)]);
                r.bytes[2] = uint8_t(random());
                r.bytes[6] = uint8_t(random());
            } else if (pick < 16) {
                r.bytes[0] = 'P';
            } else if (pick < 19) {
                r.bytes[0] = uint8_t("DRZ"[below(3)]);
            }
            records.push_back(r);
            // A screen record without a column count has no capture to read, and pairing is by order.
            if (script::kind_of(r) == script::record_kind::screen && script::columns_of(r) == 0) captures_end = true;
            // The first owner that goes without its capture ends the captures for all later
            // records too. Were a later capture still written, it would be paired with this
            // record. Records that own no capture are skipped and leave captures_end as it was.
            if (!script::owns_capture(r) || captures_end || below(12) == 0) {
                captures_end = captures_end || script::owns_capture(r);
                continue;
            }
            if (script::kind_of(r) == script::record_kind::palette) {
                // The 17 register values are random. The rest of the block is zero but for about
                // one byte in 50, which the text has to patch.
                for (int b = 0; b < 512; ++b) screen.push_back(b < 17 || below(50) == 0 ? uint8_t(random()) : 0);
                continue;
            }
            append_random_screen(random, screen, script::columns_of(r));
        }
        // This is left out once captures_end is set, because an extra capture would then go to a
        // record that is meant to have none.
        if (!captures_end && below(5) == 0) {  // a capture left behind by a deleted record
            std::vector<uint16_t> cells(80 * 25, uint16_t(random()));
            append_screen(screen, full_mask(), cells, 80);
        }
        bytes script = script_file(header, records);
        // In a quarter of the rounds 1 to 7 bytes follow the last record. Eight would be a whole
        // record and no longer a cut one.
        for (int i = 0, n = below(4) == 0 ? int(1 + below(7)) : 0; i < n; ++i) script.push_back(uint8_t(random()));
        const bool no_screen_file = below(10) == 0;
        expect_round_trip(script, no_screen_file ? nullptr : &screen, "round " + std::to_string(round));
    }
}

// Each capture of a text, as "screen 80" or "palette 00 01 ..." and the lines of its body.
std::vector<std::string> capture_sections(const std::string& text, bool screen_file_alone) {
    std::vector<std::string> sections;
    std::istringstream lines(text);
    bool in_screen = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("screen ")) {
            // The count stands in two places: a screen file's own text has "screen #1: 80
            // columns", a script's text "screen 12 columns=80 ...". Skipping the 2 or 8 characters
            // of the mark and stopping at the next space gives "80" from both.
            const size_t columns = line.find(screen_file_alone ? ": " : "columns=");
            const std::string count = line.substr(columns + (screen_file_alone ? 2 : 8));
            sections.push_back("screen " + count.substr(0, count.find(' ')) + "\n");
            in_screen = true;
        } else if (line.starts_with("palette ")) {
            // Each of the 17 registers is a space and two hex digits, so the last 51 characters
            // are the values, without the delay or number before them. This holds only while
            // nothing follows the values on the line.
            sections.push_back("palette" + line.substr(line.size() - 3 * 17) + "\n");
            in_screen = false;
        } else if (line == "endscreen") {
            in_screen = false;
        } else if (in_screen || (screen_file_alone && line.starts_with("  "))) {
            sections.back() += line + "\n";
        }
    }
    return sections;
}

TEST(ScreenFileText, EachCaptureReadsAsInItsScriptsTextWithoutTheScript) {
    std::mt19937 random(20270104);
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    const uint16_t widths[] = {1, 7, 40, 80, 132, 255};
    // The process number in the name keeps test runs that go on at the same time out of each
    // other's files.
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("screen-file-text-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (int round = 0; round < 200 && !::testing::Test::HasFailure(); ++round) {
        std::vector<script::script_record> records;
        bytes screen;
        for (int i = 0, n = int(1 + below(12)); i < n; ++i) {
            if (below(5) == 0) {
                records.push_back(script::make_palette_record(5));
                script::palette_capture palette;
                // Register values stay within 0 to 63, and write_palette_capture fills the block,
                // unlike the random blocks of the test above.
                for (auto& r : palette.registers) r = uint8_t(below(64));
                script::write_palette_capture(make_vector_sink(screen), palette);
                continue;
            }
            const uint16_t columns = widths[below(6)];
            records.push_back(screen_record(columns));
            append_random_screen(random, screen, columns);
        }
        records.push_back(script::make_end_record(0));
        // Both files have the same name but for the extension. run_text gets only the script's
        // path below, so it has to find the captures through that name.
        const auto script_path = dir / "R.QXD", screen_path = dir / "R.scn";
        ASSERT_EQ(0, write_file(script_path.string(), script_file(records)));
        ASSERT_EQ(0, write_file(screen_path.string(), screen));
        std::ostringstream script_text, screen_text, err;
        ASSERT_EQ(run_text(script_path.string(), false, script_text, err), exit_ok) << err.str();
        ASSERT_EQ(run_text(screen_path.string(), false, screen_text, err), exit_ok) << err.str();
        const auto alone = capture_sections(screen_text.str(), true),
                   with_script = capture_sections(script_text.str(), false);
        // The headings are compared first, as a mismatch in them is short enough to print. The
        // full sections are then compared as a plain true or false, which keeps whole screens out
        // of the failure message.
        auto headings = [](const std::vector<std::string>& sections) {
            std::string text;
            for (const auto& section : sections) text += section.substr(0, section.find('\n')) + "; ";
            return text;
        };
        EXPECT_EQ(headings(alone), headings(with_script)) << "round " << round;
        EXPECT_TRUE(alone == with_script) << "round " << round;
    }
    std::filesystem::remove_all(dir);
}

TEST(ScreenFileText, NamesWhereTheCapturesStopAndShowsThoseBefore) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("screen-file-fault-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    bytes screen;
    built("screen\n  text 0 |Hi\nendscreen\nend\n", &screen);
    // The size before the stray bytes are added is also the offset where the captures stop, which
    // the message has to name.
    const size_t whole = screen.size();
    screen.insert(screen.end(), {'a', 'b', 'c'});
    const auto path = (dir / "CUT.SCN").string();
    ASSERT_EQ(0, write_file(path, screen));
    std::ostringstream out, err;
    // The exit code tells of the fault although the captures before it are still written to the
    // output.
    EXPECT_EQ(run_text(path, false, out, err), exit_check_failed);
    const std::string problem =
        "offset " + std::to_string(whole) + ": the 3 bytes from here are no capture; run qxdtool check on the script";
    EXPECT_EQ(err.str(), path + ": " + problem + "\n");
    // The output repeats the problem as a # line after the last good capture, without the path
    // that the error stream puts before it.
    EXPECT_EQ(out.str(),
              "# A screen file without its script: each capture's rows as a script's text writes them.\n"
              "screen #1: 80 columns\n  text 0 |Hi\n# " +
                  problem + "\n");
    std::filesystem::remove_all(dir);
}

// What no text builds is refused with the place and the reason, rather than written as a text of other bytes.
TEST(Text, RefusesFilesNoTextBuilds) {
    std::vector<uint16_t> cells(25, 0x0741);
    bytes one_column;
    append_screen(one_column, full_mask(), cells, 1);
    ASSERT_EQ(one_column.size(), 1024u + 512u);
    // 25 literal packets of one cell: unpacks to the same screen, but is not the recorder's packing.
    bytes literals(one_column.begin(), one_column.begin() + 1024);
    // Each packet is a count byte of 0 for one cell, then character 0x41 and attribute 0x07. That
    // makes 75 bytes, closed by 0x80 and filled with zeros to the 512-byte block.
    for (int i = 0; i < 25; ++i) literals.insert(literals.end(), {0x00, 0x41, 0x07});
    literals.push_back(0x80);
    literals.resize(1024 + 512, 0);
    bytes padded = one_column;
    // The last byte of the block lies behind the end of the packed cells, so the screen unpacks as
    // before and only the comparison with a fresh packing can tell the difference.
    padded.back() = 0x01;
    bytes palette(512, 0);

    const auto with_screen = script_file({screen_record(1)});
    const auto without_columns = script_file({script::make_screen_record(0, 0, 0, 0, 0)});
    const auto with_palette = script_file({script::make_palette_record(0)});
    bytes garbage = one_column;
    garbage.insert(garbage.end(), {1, 2, 3});
    // in_screen_file says which file the offset counts in. Offset 256 is the script's first
    // record, right after the header. Offset 1536 is in the screen file, just past the one good
    // capture of 1024 + 512 bytes.
    const struct {
        const char* name;
        bytes script, screen;
        bool in_screen_file;
        uint32_t offset;
        const char* message;
    } cases[] = {
        {"header cut short", bytes(255, 0), {}, false, 0, "the file is shorter than its 256-byte header"},
        {"literal packets", with_screen, literals, false, 256,
         "capture 1: the cells are not packed as the recorder packs them, so no text builds these bytes"},
        {"bytes after the end of block", with_screen, padded, false, 256,
         "capture 1: the cells are not packed as the recorder packs them, so no text builds these bytes"},
        {"cells cut short", with_screen, bytes(one_column.begin(), one_column.end() - 1), false, 256,
         "capture 1: cell data ends early; run qxdtool check"},
        {"mask cut short", with_screen, bytes(500, 0xFF), false, 256, "capture 1: mask cut short; run qxdtool check"},
        {"palette cut short", with_palette, bytes(100, 0), false, 256, "capture 1: palette capture cut short"},
        {"no column count", without_columns, one_column, false, 256,
         "capture 1: a screen record without a column count"},
        {"bytes after the last capture", with_screen, garbage, true, 1536,
         "capture 2: the bytes after the last record's capture are no capture the recorder writes"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        text_error error{};
        EXPECT_FALSE(write_text(c.script, &c.screen, out, error)) << c.name;
        EXPECT_EQ(c.in_screen_file, error.in_screen_file) << c.name;
        EXPECT_EQ(c.offset, error.offset) << c.name;
        EXPECT_EQ(c.message, error.message) << c.name;
    }
}

// The lines that text writes for the bytes without a field, as build reads them.
TEST(Build, LinesForTheBytesWithoutAField) {
    bytes screen;
    const bytes script = built(
        "header-bytes 100 AB CD\n"
        "description written after the patch\n"
        "type \"ab\" 7 shift=20,01\n"
        "key Esc 0 unused=09\n"
        "reset 3 unused=01,02,03,04,05  # a comment\n"
        "delay 70000 unused=0A,0B,0C\n"
        "screen 9 columns=0 cursor=1,2 page=513 nocapture\n"
        "palette 4 nocapture unused=11,12,13,14,15\n"
        "palette 0 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 norecord\n"
        "palette-bytes 511 FE\n"
        "record 00 01 02 03 04 05 06 07\n"
        "record 5A 01\n",
        &screen);
    // The type line gives two records, and key, reset, delay, screen, the first palette and the
    // full record line one each: 8 in all. The norecord palette adds none, and the last line adds
    // its 2 bytes.
    ASSERT_EQ(script.size(), 256u + 8 * 8 + 2);
    // The patch holds although the description line comes after it in the text.
    EXPECT_EQ(script[100], 0xAB);
    EXPECT_EQ(script[101], 0xCD);
    const bytes records(script.begin() + 256, script.end());
    // Delays are stored low byte first. A delay record has four bytes for it, so 70000, or
    // 0x11170, becomes 70 11 01 00, while the other kinds have two. Page 513 is 0x0201 and becomes
    // 01 02.
    const bytes expected = {
        'K',  0x20, 0x01, 'a',  0x1E, 0, 7,   0,   'K',  0x20, 0x01, 'b', 0x30, 0,   7,   0,    'K',
        0,    0,    0x1B, 0x01, 9,    0, 0,   'R', 1,    2,    3,    4,   5,    3,   0,   'D',  0x0A,
        0x0B, 0x0C, 0x70, 0x11, 1,    0, 'S', 0,   0x01, 0x02, 1,    2,   9,    0,   'P', 0x11, 0x12,
        0x13, 0x14, 0x15, 4,    0,    0, 1,   2,   3,    4,    5,    6,   7,    'Z', 1,
    };
    EXPECT_EQ(expected, records);
    // Both nocapture lines add nothing to the screen file, so it holds only the 512-byte block of
    // the norecord palette, with the patch in its last byte.
    ASSERT_EQ(screen.size(), 512u);
    EXPECT_EQ(screen[16], 0x10);
    EXPECT_EQ(screen[511], 0xFE);

    // No text row is given, so the two cells of row 0 are spaces with attributes FF and 00. The
    // four mask bytes end at 1023, and the packed cells start right behind them with a count byte
    // of 1, for two cells.
    const bytes masked = [] {
        bytes out;
        built("screen columns=2\n  attr-hex 0 |FF00\n  mask-bytes 1020 01 02 03 04\nendscreen\n", &out);
        return out;
    }();
    EXPECT_EQ(masked[1020], 1);
    EXPECT_EQ(masked[1023], 4);
    EXPECT_EQ(masked[1024], 0x01) << "a literal of the first two cells";
    EXPECT_EQ(masked[1024 + 1], 0x20);
    EXPECT_EQ(masked[1024 + 2], 0xFF);
    EXPECT_EQ(masked[1024 + 4], 0x00);
}

TEST(Build, ErrorsOfTheLinesForTheBytesWithoutAField) {
    // The line is the one the message belongs to, counted from 1. A short record is valid by
    // itself, so the error falls on the line after it. The offset cases go just past a limit: two
    // bytes from 1023 would reach 1024, outside the mask, and palette offset 16 is still a
    // register.
    const struct {
        const char* source;
        size_t line;
        const char* message;
    } cases[] = {
        {"key Enter unused=01,02", 1, "unused= takes this record's 1 unused byte in hex"},
        {"delay 5 unused=01", 1, "unused= takes this record's 3 unused bytes in hex"},
        {"record 01 02 03 04 05 06 07 08 09", 1, "record needs 1 to 8 hex bytes"},
        {"record 5A 0", 1, "record needs 1 to 8 hex bytes"},
        {"record 5A 00\nkey Enter", 2, "a record line with fewer than 8 bytes ends the script; no record follows it"},
        {"record 5A 00\nrecord 01", 2, "a record line with fewer than 8 bytes ends the script; no record follows it"},
        {"palette-bytes 17 01", 1, "palette-bytes follows a palette line that writes a capture"},
        {"palette 0 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\npalette-bytes 16 01", 2,
         "palette-bytes needs an offset from 17 and hex bytes within the 512-byte block"},
        {"palette 5 nocapture norecord", 1, "a palette line writes a record, a capture or both"},
        {"palette 5 nocapture 00", 1, "palette nocapture needs a delay alone"},
        {"header-bytes 255 01 02", 1, "header-bytes needs an offset and hex bytes within the 256-byte header"},
        {"screen\n  mask-bytes 1023 00 00\nendscreen", 2,
         "mask-bytes needs an offset and hex bytes within the 1024-byte mask"},
        {"screen\n  attr-hex 0 |0\nendscreen", 2, "attr-hex rows hold two hex digits a cell"},
        {"screen columns=2\n  attr-hex 0 |070707\nendscreen", 2, "row holds 3 cells, the screen 2 columns"},
        {"screen columns=0", 1, "columns must be 1 to 255"},
        {"screen nocapture dump=x.scr", 1, "a screen without a capture takes no dump"},
        {"type \"a\" 5 shift=20", 1, "shift=HH,HH needs two hex bytes"},
    };
    for (const auto& c : cases) {
        const std::string text = c.source;
        bytes source(text.begin(), text.end()), script, screen;
        build_error error{};
        EXPECT_FALSE(build_from_source(source, "t.txt", script, screen, error)) << c.source;
        EXPECT_EQ(c.line, error.line) << c.source;
        EXPECT_EQ(c.message, error.message) << c.source;
    }
}

}  // namespace
}  // namespace qxdtool
