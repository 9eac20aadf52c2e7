// qxdtool's key names, its checks of damaged files, and its exit codes as a process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "script/captures.h"
#include "script/script_file.h"
#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/host/cp437.h"
#include "tools/qxdtool/key_names.h"

namespace qxdtool {
namespace {

TEST(KeyNames, NamesAndParsesBothWays) {
    const struct {
        const char* text;
        uint16_t word;
        const char* name;
    } cases[] = {
        {"Enter", 0x1C0D, "Enter"},
        {"esc", 0x011B, "Esc"},
        {"F12", 0x8600, "F12"},
        {"Up", 0x4800, "Up"},
        {"GreyUp", 0x48E0, "GreyUp"},
        {"t", 0x1474, "'t'"},
        {"'T'", 0x1454, "'T'"},
        {"\\", 0x2B5C, "'\\'"},
        {"Z", 0x2C5A, "'Z'"},
        {"!", 0x0221, "'!'"},
        {"Alt+X", 0x2D00, "Alt+X"},
        {"ctrl+c", 0x2E03, "Ctrl+C"},
        {"0x7f01", 0x7F01, "0x7F01"},
        {"Space", 0x3920, "Space"},
        {"alt+f4", 0x6B00, "Alt+F4"},
        {"Alt+1", 0x7800, "Alt+1"},
        {"Alt+=", 0x8300, "Alt+="},
        {"Shift+F12", 0x8800, "Shift+F12"},
        {"Ctrl+GreyLeft", 0x73E0, "Ctrl+GreyLeft"},
        {"Alt+GreyDel", 0xA300, "Alt+GreyDel"},
        {"Pad1", 0x4F31, "Pad1"},
        {"Ctrl+Break", 0x0000, "Ctrl+Break"},
        {"0x0031", 0x0031, "0x0031"},
    };
    for (const auto& c : cases) {
        uint16_t word = 0;
        EXPECT_TRUE(parse_key(c.text, word)) << c.text;
        EXPECT_EQ(c.word, word) << c.text;
        EXPECT_EQ(c.name, name_key(c.word)) << c.text;
    }
    uint16_t word;
    for (const char* bad : {"", "Nokey", "0x12", "0x12345", "0x12G4", "Alt+", "Ctrl+1", "Alt+Q1", "\x80"})
        EXPECT_FALSE(parse_key(bad, word)) << bad;
    EXPECT_EQ("42/00 LShift CapsLock", describe_shift_flags(0x42, 0x00));
    EXPECT_EQ("00/01 LCtrl-held", describe_shift_flags(0x00, 0x01));
}

// Every word a record can hold gets a name that reads back as that word.
TEST(KeyNames, EveryKeyWordRoundTrips) {
    // The counter is wider than a key word because a 16-bit one would wrap from 0xFFFF to 0 and
    // never end the loop.
    for (uint32_t w = 0; w <= 0xFFFF; ++w) {
        std::string name = name_key(uint16_t(w));
        uint16_t back = 0;
        ASSERT_TRUE(parse_key(name, back)) << name;
        ASSERT_EQ(w, back) << name;
    }
}

// The screens listing and source text show code page 437 as UTF-8; reading it back must give the same byte.
TEST(Cp437, EveryNonAsciiCharacterReadsBackAsItsByte) {
    for (unsigned b = 0x01; b < 0x100; ++b) {
        std::string form = cp437_to_utf8(uint8_t(b));
        size_t at = 0;
        uint8_t back = 0;
        if (form.size() == 1) continue;  // ASCII stands for itself
        ASSERT_TRUE(utf8_to_cp437(form, at, back)) << b;
        EXPECT_EQ(b, back);
        // The reader must leave at just past the whole character, which can take several bytes, so
        // that the next one can be read from there.
        EXPECT_EQ(form.size(), at);
    }
    size_t at = 0;
    uint8_t byte;
    // The euro sign is valid UTF-8 but not in code page 437, C3 is a lead byte without its
    // follower, and FF never occurs in UTF-8. at goes back to 0 for each string.
    for (const char* bad : {"\xE2\x82\xAC", "\xC3", "\xFF"}) EXPECT_FALSE(utf8_to_cp437(bad, at = 0, byte)) << bad;
}

TEST(CompanionNames, ExtensionReplacedAsDosDerivesIt) {
    const struct {
        const char* script;
        const char* screen;
    } cases[] = {
        {"tests/DEMO.QXD", "tests/DEMO.scn"}, {"demo.qxd", "demo.scn"}, {"MENU", "MENU.scn"},
        {"v1.0/MENU", "v1.0/MENU.scn"},       {"A.QX", "A.scn"},        {"MENU.", "MENU.scn"},
        {"/abs/.QXD", "/abs/.scn"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.screen, screen_file_path(c.script)) << c.script;
}

// A good script with one screen and one palette record, and its screen file.
struct fixture {
    bytes script, screen;

    // The tests below rely on this layout: header at 0, key record at 256, screen at 264, palette
    // at 272 and end at 280, 288 bytes in all. Dropping the last 8 bytes therefore gives "no end
    // record" at 280.
    fixture() {
        script::script_writer writer;
        script::script_header header;
        script::init_header(header, "fixture");
        script::create_script(writer, make_vector_sink(script), header);
        script::write_record(writer, script::make_key_record(0, 0, 0x1C0D, 5));
        script::write_record(writer, script::make_screen_record(80, 4096, 0, 0, 5));
        script::write_record(writer, script::make_palette_record(5));
        script::write_record(writer, script::make_end_record(0));
        script::flush_script(writer);
        std::vector<uint16_t> cells(2000);
        // Neighbouring cells always differ, even where the count starts again (cell 299 is 0x082B,
        // cell 300 is 0x0700), so the packer finds no run of equal cells to shorten.
        for (size_t i = 0; i < cells.size(); ++i) cells[i] = uint16_t(0x0700 + i % 300);
        script::blockout_mask mask;
        script::fill_mask(mask, true);
        static script::cell_packer packer;
        // Captures carry no link to their records but are matched by order, so the screen's must
        // come before the palette's, as in the script.
        script::write_screen_capture(packer, make_vector_sink(screen), mask, cells.data(), 80);
        script::write_palette_capture(make_vector_sink(screen), script::palette_capture{});
    }
};

std::string problems_text(const fixture& f) {
    std::ostringstream out;
    for (const auto& p : check_files("T.QXD", f.script, "T.scn", &f.screen))
        out << p.file << "@" << p.offset << ": " << p.message << "\n";
    return out.str();
}

TEST(Check, GoodFilesHaveNoProblems) {
    fixture f;
    EXPECT_EQ("", problems_text(f));
}

TEST(Check, DamagedFilesAreReportedWithFileAndOffset) {
    const struct {
        const char* name;
        void (*damage)(fixture&);
        const char* expected;
    } cases[] = {
        {"bad revision", [](fixture& f) { f.script[255] = 1; }, "T.QXD@254: revision is 257, only 1 can be played\n"},
        {"screen file cut inside the palette capture", [](fixture& f) { f.screen.resize(f.screen.size() - 100); },
         "T.scn@"},
        {"screen file cut inside the cells", [](fixture& f) { f.screen.resize(1024 + 700); },
         ": malformed cell data: cell data ends early\n"},
        {"screen file cut in the last block's padding", [](fixture& f) { f.screen.resize(f.screen.size() - 512 - 2); },
         ": malformed cell data: cell data ends early\n"},
        {"screen file cut inside the mask", [](fixture& f) { f.screen.resize(1000); },
         "T.scn@1000: capture 1 (record at script offset 264): screen file ends inside the blockout mask\n"},
        // The second packet of the first block claims 128 words where 125 fit.
        {"malformed packet", [](fixture& f) { f.screen[1024 + 257] = 0x7F; },
         "T.scn@1281: capture 1 (record at script offset 264): malformed cell data: packet runs past the end of its "
         "block\n"},
        {"capture missing", [](fixture& f) { f.screen.resize(f.screen.size() - 512); },
         "screen file ends before capture 2"},
        {"extra capture", [](fixture& f) { f.screen.resize(f.screen.size() + 512); },
         "512 bytes after the last capture"},
        {"unknown kind", [](fixture& f) { f.script[256] = 'Q'; }, "T.QXD@256: unknown record kind 0x51\n"},
        {"no end record", [](fixture& f) { f.script.resize(f.script.size() - 8); }, "T.QXD@280: no end record\n"},
        {"record cut short", [](fixture& f) { f.script.resize(f.script.size() - 3); }, "file ends inside a record"},
    };
    for (const auto& c : cases) {
        fixture f;
        c.damage(f);
        EXPECT_NE(std::string::npos, problems_text(f).find(c.expected)) << c.name << "\n" << problems_text(f);
    }
    fixture f;
    EXPECT_EQ(1u, check_files("T.QXD", f.script, "T.scn", nullptr).size()) << "missing screen file";
    // The captures of records after the end are still theirs, not surplus bytes.
    f.script[256] = 'Z';
    EXPECT_EQ("T.QXD@264: 3 records after the end record are never played\n", problems_text(f));
}

// Runs the tool as a process and returns its exit status.
int run_tool(const std::string& arguments, const std::filesystem::path& output) {
    // Both streams go into one file that each run overwrites, so a test must read it before the
    // next run.
    std::string command = std::string(QXDTOOL_PATH) + " " + arguments + " >" + output.string() + " 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Process, BuildCheckAndExitCodes) {
    auto dir = std::filesystem::temp_directory_path() / ("qxdtool_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto out = dir / "out.txt";
    std::ofstream(dir / "source.txt") << "description Process test\nkey Enter\nscreen columns=80\n  text 0 |Hi\n"
                                         "endscreen\nend\n";
    std::ofstream(dir / "bad.txt") << "key Enter\nkey NoSuchKey\n";
    std::string s = (dir / "S.QXD").string();

    EXPECT_EQ(0, run_tool("--help", out));
    EXPECT_NE(std::string::npos, read_text(out).find("usage: qxdtool"));
    EXPECT_EQ(2, run_tool("", out));
    EXPECT_EQ(2, run_tool("frobnicate x", out));
    EXPECT_EQ(2, run_tool("check " + (dir / "missing.QXD").string(), out));
    EXPECT_EQ(2, run_tool("build " + (dir / "bad.txt").string() + " -o " + s, out));
    EXPECT_NE(std::string::npos, read_text(out).find("bad.txt:2: offset 10: unknown key 'NoSuchKey'"))
        << read_text(out);

    ASSERT_EQ(0, run_tool("build " + (dir / "source.txt").string() + " -o " + s, out)) << read_text(out);
    EXPECT_EQ(0, run_tool("check " + s, out)) << read_text(out);
    EXPECT_EQ(0, run_tool("dump " + s, out));
    EXPECT_NE(std::string::npos, read_text(out).find("description \"Process test\""));
    EXPECT_EQ(0, run_tool("screens " + s, out));
    EXPECT_NE(std::string::npos, read_text(out).find("  |Hi   "));

    // A capture taken from a screen dump: two columns, "A" grey and "B" white on blue.
    {
        std::ofstream dump(dir / "screen.dump");
        dump << "SCREEN 2 25 1 0\n";
        for (int row = 0; row < 25; ++row) dump << "0741 1F42\n";
    }
    std::ofstream(dir / "dump.txt") << "screen dump=screen.dump\n  mask 0 |.#\nendscreen\nend\n";
    std::string d = (dir / "D.QXD").string();
    ASSERT_EQ(0, run_tool("build " + (dir / "dump.txt").string() + " -o " + d, out)) << read_text(out);
    EXPECT_EQ(0, run_tool("screens " + d, out));
    std::string shown = read_text(out);
    EXPECT_NE(std::string::npos, shown.find("screen 2 x 25, cursor 1,0\n  |AB|\n")) << shown;
    EXPECT_NE(std::string::npos, shown.find("  071F\n")) << shown;
    EXPECT_NE(std::string::npos, shown.find("  |.#|\n  |##|\n")) << shown;

    std::filesystem::resize_file(dir / "S.scn", 1500);
    EXPECT_EQ(1, run_tool("check " + s, out));
    EXPECT_NE(std::string::npos, read_text(out).find("S.scn: offset 1500: capture 1")) << read_text(out);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qxdtool
