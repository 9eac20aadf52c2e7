// qxdtool accept: the actual captures become the expected ones byte for byte, and nothing else changes.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "script/actual_screens.h"
#include "tests/unit/qxdtool/actual_screens_fixture.h"
#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/report/comparisons.h"

namespace qxdtool {
namespace {

using testing::suite;
using testing::test_screen;

// The tests run the accept command on a script, its screen file and its actual file in a temporary
// directory, then compare exit status, printed text and the bytes of the files. A suite supplies
// the files and the live screens, and write_actual has to come before accept wherever there is
// something to accept. captures_of cuts the screen file into its captures, and as_expected works
// out what an accepted capture should look like. A successful run consumes what it accepts, so a
// test that needs the same actual captures again must write them again.
struct accept_result {
    int status;
    std::string out, err;
};

// With both lists empty everything in the actual file is accepted. Naming numbers in either list
// limits the run to those, so {2} alone leaves the palette and {} with {1} leaves the screens.
accept_result accept(const suite& s, const std::vector<uint16_t>& screens = {},
                     const std::vector<uint16_t>& palettes = {}) {
    std::ostringstream out, err;
    int status = run_accept(s.script_path.string(), screens, palettes, out, err);
    return {status, out.str(), err.str()};
}

// The caller must keep offset + size within the data; nothing is checked here.
bytes slice(const bytes& data, size_t offset, size_t size) {
    return bytes(data.begin() + long(offset), data.begin() + long(offset + size));
}

// The bytes of each capture of the screen file, in script order.
std::vector<bytes> captures_of(const suite& s) {
    // The loader finds where each capture starts and how long it is, so the tests need not know
    // the packed sizes. For the suite's script, indexes 0 to 3 are the screens and 4 is the
    // palette.
    report::script_captures captures;
    std::string error;
    EXPECT_TRUE(report::load_script_captures(s.script_path.string(), captures, error)) << error;
    std::vector<bytes> out;
    for (const auto& c : captures.expected) out.push_back(slice(captures.screen_file, c.offset, c.size));
    return out;
}

// An actual capture's bytes as the expected capture it becomes: the mask's tail bytes are the expected mask's.
bytes as_expected(const bytes& actual, const script::blockout_mask& expected_mask) {
    // In an actual capture these record_size bytes carry the width, page length, cursor and screen
    // number. An expected capture has ordinary mask bytes there, while its width and cursor stand
    // in the script record. The rest of the capture is taken over unchanged.
    bytes out = actual;
    std::copy_n(expected_mask.bytes + script::actual_screen_tail_offset, script::record_size,
                out.begin() + script::actual_screen_tail_offset);
    return out;
}

TEST(Accept, EveryActualCaptureBecomesTheExpectedOne) {
    suite s("all");
    s.write_actual(s.every_actual());
    // Both states are taken before the run, because accept replaces the files in place.
    const std::vector<bytes> before = captures_of(s);
    const bytes script_before = s.script;

    const accept_result r = accept(s);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "accepted screen #1\naccepted screen #2\naccepted screen #3\naccepted palette #1\nremoved " +
                         s.actual_path.string() + "\n");
    EXPECT_FALSE(std::filesystem::exists(s.actual_path));

    const std::vector<bytes> after = captures_of(s);
    ASSERT_EQ(after.size(), 5u);
    // Screens are numbered from 1 and the arrays from 0, so screen n is found at n - 1 in all of
    // them.
    for (uint16_t n = 1; n <= 3; ++n)
        EXPECT_EQ(after[n - 1], as_expected(s.actual_screen(n, s.live[n - 1]), s.expected[n - 1].mask)) << n;
    EXPECT_EQ(after[3], before[3]);  // screen #4 passed: its bytes stay
    // Only register 3 differs in the live palette, so one changed byte is expected and the rest of
    // the capture must stay.
    bytes palette = before[4];
    palette[3] = 0x3B;
    EXPECT_EQ(after[4], palette);

    // Only screen #3's record changes, and only its cursor.
    const bytes script_after = s.read(s.script_path);
    ASSERT_EQ(script_after.size(), script_before.size());
    // A key record comes first, so screen n is record n. Screen #3 starts at 256 + 24 = 280, with
    // its cursor column at 284 and its row at 285.
    const size_t third = 256 + 8 * 3;
    for (size_t i = 0; i < script_after.size(); ++i)
        if (i != third + 4 && i != third + 5) {
            ASSERT_EQ(script_after[i], script_before[i]) << i;
        }
    EXPECT_EQ(script_after[third + 4], 7);
    EXPECT_EQ(script_after[third + 5], 9);

    // Played again, the same live screens compare equal.
    s.write_actual(s.every_actual());
    report::script_captures captures;
    std::string error;
    ASSERT_TRUE(report::load_script_captures(s.script_path.string(), captures, error)) << error;
    for (const auto& actual : captures.actual) {
        // A palette capture has no cells or cursor to compare, so it is compared by its registers
        // and the screen comparison is skipped.
        if (actual.kind == script::record_kind::palette) {
            EXPECT_TRUE(report::compare_palettes(actual.expected->palette, actual.palette).empty());
            continue;
        }
        const auto d = report::compare_screens(actual.expected->shown, actual.shown);
        EXPECT_FALSE(d.size_differs || d.cursor_differs || !d.cells.empty()) << actual.number;
    }
}

TEST(Accept, NamedScreensOnlyAndTheRestStayInTheActualFile) {
    suite s("some");
    s.write_actual(s.every_actual());
    const std::vector<bytes> before = captures_of(s);
    const accept_result r = accept(s, {2});
    ASSERT_EQ(r.status, 0) << r.err;
    // What was not named is listed in the order it has in the file, and the file is kept because
    // something is left in it.
    EXPECT_EQ(r.out, "accepted screen #2\n" + s.actual_path.string() + " keeps screen #1, screen #3, palette #1\n");
    const std::vector<bytes> after = captures_of(s);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], as_expected(s.actual_screen(2, s.live[1]), s.expected[1].mask));
    for (int i = 2; i < 5; ++i) EXPECT_EQ(after[i], before[i]) << i;
    // Screen #2 differs only in one cell's attribute. Size and cursor are the same, so the script
    // must not change at all.
    EXPECT_EQ(s.read(s.script_path), s.script);
    // The file left behind is the remaining captures joined in their old order, with no gap where
    // screen #2 was.
    bytes kept = s.actual_screen(1, s.live[0]);
    for (const bytes& b : {s.actual_screen(3, s.live[2]), s.actual_palette(1, s.live_palette)})
        kept.insert(kept.end(), b.begin(), b.end());
    EXPECT_EQ(s.read(s.actual_path), kept);

    // This run reads the shortened file that the first run wrote, which shows it is still a valid
    // actual file.
    const accept_result palette_only = accept(s, {}, {1});
    ASSERT_EQ(palette_only.status, 0) << palette_only.err;
    EXPECT_EQ(palette_only.out, "accepted palette #1\n" + s.actual_path.string() + " keeps screen #1, screen #3\n");
    EXPECT_EQ(captures_of(s)[4][3], 0x3B);
}

TEST(Accept, OtherGeometryTakesTheLiveSizeAndKeepsEachCellsMask) {
    // One width is narrower than the expected 80 columns and one is wider, so the mask has to work
    // both when columns vanish and when new ones appear.
    for (const uint16_t columns : std::initializer_list<uint16_t>{40, 132}) {
        suite s("geometry");
        // Screen #3 is used because it is the one with blocked-out cells, and a capture follows it
        // in the file.
        test_screen live = s.expected[2];
        live.columns = columns;
        live.page_length = 2048;
        // The cells are rebuilt row by row for the new width: 25 rows make 1000 cells at 40
        // columns and 3300 at 132.
        live.cells.clear();
        for (uint16_t row = 0; row < 25; ++row)
            for (uint16_t column = 0; column < columns; ++column) live.cells.push_back(uint16_t(0x1E00 | ('A' + row)));
        s.write_actual(s.actual_screen(3, live));
        ASSERT_EQ(accept(s).status, 0);

        report::script_captures captures;
        std::string error;
        ASSERT_TRUE(report::load_script_captures(s.script_path.string(), captures, error)) << error;
        // The mask is asked with the new width, since a cell's place in row order depends on it:
        // column 30 of row 10 is cell 830 at 80 columns, 430 at 40 and 1350 at 132.
        const report::screen& now = captures.expected[2].shown;
        EXPECT_EQ(now.columns, columns);
        EXPECT_EQ(now.page_length, 2048);
        EXPECT_EQ(now.cells, live.cells);
        // The blocked-out cells stay blocked out; columns the expected screen did not have are compared.
        for (uint16_t row = 0; row < 25; ++row)
            for (uint16_t column = 0; column < columns; ++column)
                ASSERT_EQ(script::is_cell_compared(now.mask, columns, column, row),
                          !(row >= 10 && row <= 11 && column >= 30 && column <= 39))
                    << columns << ": " << column << "," << row;
        // The new capture may differ in length from the old one, which moves screen #4 within the
        // file.
        EXPECT_EQ(captures.expected[3].shown.cells, s.expected[3].cells);  // the next capture is still found
    }
}

TEST(Accept, RefusesWhatTheActualFileCannotGiveAndChangesNothing) {
    const struct {
        const char* name;
        std::vector<uint16_t> screens, palettes;
        bool actual_file;
        const char* message;
    } cases[] = {
        {"a screen beyond the script's", {5}, {}, true, "has no screen #5 (it has 4 screens)\n"},
        {"a palette beyond the script's", {}, {2}, true, "has no palette #2 (it has 1 palettes)\n"},
        {"a screen that passed", {4}, {}, true, "holds no actual capture of screen #4\n"},
        {"no actual-screens file", {}, {}, false, "cannot read: No such file or directory; nothing to accept\n"},
    };
    for (const auto& c : cases) {
        suite s("refuse");
        if (c.actual_file) s.write_actual(s.every_actual());
        const accept_result r = accept(s, c.screens, c.palettes);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        // Only part of the message is looked for, because the text before it is not fixed by the
        // table.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(s.read(s.script_path), s.script) << c.name;
        EXPECT_EQ(s.read(s.screen_path), s.screen_file) << c.name;
        // Where there was an actual file it must survive a refusal, so the user can try again with
        // other numbers.
        if (c.actual_file) {
            EXPECT_EQ(s.read(s.actual_path), s.every_actual()) << c.name;
        }
    }

    // An empty one is removed and nothing else is touched.
    {
        suite s("empty");
        s.write_actual({});
        // Equal bytes would not reveal a needless rewrite, but the modification time does.
        const auto modified = std::filesystem::last_write_time(s.screen_path);
        const accept_result r = accept(s);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "removed " + s.actual_path.string() + "\n");
        EXPECT_FALSE(std::filesystem::exists(s.actual_path));
        EXPECT_EQ(std::filesystem::last_write_time(s.screen_path), modified);
    }

    // An actual file of another script: its screen #9 is refused before anything is written.
    suite s("foreign");
    s.write_actual(s.actual_screen(9, s.live[0]));
    const accept_result r = accept(s);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("screen #9 is not in"), std::string::npos) << r.err;
    EXPECT_EQ(s.read(s.screen_path), s.screen_file);
}

// Each file keeps its mode; a read-only one is refused before anything is
// written; a linked screen file is replaced where the link points and
// stays a link; a NAME.new left by an interrupted run does not stay.
TEST(Accept, KeepsModesRefusesReadOnlyFilesFollowsLinksAndLeavesNoNewFile) {
    namespace fs = std::filesystem;
    auto mode = [](const fs::path& path) { return fs::status(path).permissions() & fs::perms::mask; };
    {
        suite s("modes");
        s.write_actual(s.every_actual());
        // The two modes differ from each other, so a file that took over the other's mode or a
        // default one would be noticed.
        fs::permissions(s.script_path, fs::perms(0640));
        fs::permissions(s.screen_path, fs::perms(0600));
        std::ofstream(s.screen_path.string() + ".new") << "left by a kill -9";
        const accept_result r = accept(s);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(mode(s.script_path), fs::perms(0640));
        EXPECT_EQ(mode(s.screen_path), fs::perms(0600));
        // This proves the screen file was really replaced, without which the mode check would say
        // nothing.
        EXPECT_NE(s.read(s.screen_path), s.screen_file);
        for (const auto& entry : fs::directory_iterator(s.dir))
            EXPECT_NE(entry.path().extension(), ".new") << entry.path();
    }
    // Each file is locked in turn while the other stays writable. Replacing the writable one first
    // would leave a script and screen file that no longer match.
    for (bool script_read_only : {true, false}) {
        suite s(script_read_only ? "read-only-script" : "read-only-screen");
        s.write_actual(s.every_actual());
        const fs::path& locked = script_read_only ? s.script_path : s.screen_path;
        // Root can write to a 0444 file, so when the tests run as root the refusal has to come
        // from looking at the mode and not from a failed open.
        fs::permissions(locked, fs::perms(0444));
        const accept_result r = accept(s);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, locked.string() + ": is read-only; nothing written\n");
        EXPECT_EQ(s.read(s.script_path), s.script);
        EXPECT_EQ(s.read(s.screen_path), s.screen_file);
        EXPECT_EQ(mode(locked), fs::perms(0444));
        EXPECT_TRUE(fs::exists(s.actual_path));
    }
    {
        suite s("linked");
        s.write_actual(s.every_actual());
        fs::create_directory(s.dir / "kept");
        // The target lies in another directory, so a new file put beside the link in place of the
        // target would be caught.
        const fs::path real = s.dir / "kept" / "REAL.SCN";
        fs::rename(s.screen_path, real);
        fs::create_symlink(real, s.screen_path);
        const accept_result r = accept(s);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(s.screen_path));
        EXPECT_EQ(fs::read_symlink(s.screen_path), real);
        EXPECT_NE(s.read(real), s.screen_file);
    }
}

// On a full disk nothing is replaced: the script and its screen file are
// the old ones byte for byte, and no NAME.new is left.
TEST(Accept, AFullDiskLeavesBothFilesAsTheyWere) {
    namespace fs = std::filesystem;
    suite s("full");
    s.write_actual(s.every_actual());
    const fs::path disk = s.dir / "disk";
    fs::create_directory(disk);
    // Mounting needs privileges that a normal test run may lack, so the test is skipped and not
    // failed.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    // The destructor unmounts on every way out, including a failed assertion. It is declared after
    // the suite and so runs before the suite's own destructor, which could not remove a directory
    // that is still a mount point.
    struct unmount {
        fs::path at;
        ~unmount() { ::umount(at.c_str()); }
    } unmount_after{disk};
    // The copies are made before the disk is filled, as there would be no room for them
    // afterwards.
    for (const fs::path& file : {s.script_path, s.screen_path, s.actual_path})
        fs::copy_file(file, disk / file.filename());
    // The disk is filled to its last byte.
    {
        std::ofstream filler(disk / "FILLER", std::ios::binary);
        const std::string block(4096, 'x');
        // The flush is needed because a buffered write reports success before the data reaches the
        // disk. The loop ends at the first failure, and FILLER stays there to hold the space.
        while (filler.write(block.data(), long(block.size())) && filler.flush()) {}
    }
    std::ostringstream out, err;
    EXPECT_EQ(run_accept((disk / s.script_path.filename()).string(), {}, {}, out, err), 2);
    EXPECT_NE(err.str().find("No space left on device; nothing written"), std::string::npos) << err.str();
    EXPECT_EQ(s.read(disk / s.script_path.filename()), s.script);
    EXPECT_EQ(s.read(disk / s.screen_path.filename()), s.screen_file);
    EXPECT_EQ(s.read(disk / s.actual_path.filename()), s.every_actual());
    for (const auto& entry : fs::directory_iterator(disk)) EXPECT_NE(entry.path().extension(), ".new") << entry.path();
}

}  // namespace
}  // namespace qxdtool
