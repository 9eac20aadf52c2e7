// The log: appended and closed line by line, created when missing, reported on screen when it cannot be,
// silent in the debug modes, and lines kept back while DOS is busy written later in order.
#include "vellimar/engine/playback_log.h"

#include <filesystem>

#include "platform/pc.h"
#include "platform/sim/machine.h"
#include "tests/unit/engine/engine_fixture.h"
#include "text/strings.h"
#include "vellimar/engine/comparison.h"
#include "vellimar/engine/playback_options.h"
#include "vellimar/engine/serial_log.h"

namespace {

using namespace engine_test;
using platform::sim::pc;

// Checks the log through the file it leaves in the host folder: what is appended, what is held
// back in memory while log_deferred is set, and what is dropped. SetUp names the log after the
// base fixture has built the machine, and clears log_deferred because some tests set it. Held
// lines reach the file only after the flag is cleared and flush_pending_log is called.
class playback_log : public engine_fixture {
protected:
    void SetUp() override {
        engine_fixture::SetUp();
        text::copy_string(engine::log_file_name, "C:RUN.log");
        engine::log_deferred = false;
    }
};

TEST_F(playback_log, lines_are_appended_to_what_is_there_and_on_disk_after_each_call) {
    write_host("RUN.LOG", "first\r\n");
    engine::log_line("\tComparison of screen #1 - ");
    EXPECT_EQ(read_host("RUN.LOG"), "first\r\n\tComparison of screen #1 - ") << "closed after every line";
    // True means the comparison failed. The verdict brings the line end, which log_line does not
    // add by itself.
    engine::log_verdict(true);
    engine::log_joined("\tComparison of palette #", int16_t(12), " - ");
    engine::log_verdict(false);
    EXPECT_EQ(read_host("RUN.LOG"),
              "first\r\n\tComparison of screen #1 - Failed\r\n\tComparison of palette #12 - Passed\r\n");
}

TEST_F(playback_log, a_missing_log_is_created_and_delete_log_empties_the_run) {
    engine::log_line("one\r\n");
    EXPECT_EQ(read_host("RUN.LOG"), "one\r\n");
    engine::delete_log();
    EXPECT_FALSE(host_exists("RUN.LOG"));
}

TEST_F(playback_log, a_log_that_cannot_be_created_is_named_on_the_bottom_row_and_playback_goes_on) {
    text::copy_string(engine::log_file_name, "C:\\NODIR\\RUN.log");
    engine::log_line("one\r\n");
    std::string bottom;
    // The cast keeps the low byte, the character, and drops the attribute. The expected message is
    // exactly 30 characters long.
    for (int column = 0; column < 30; ++column) bottom += char(live_cell(column, 24));
    EXPECT_EQ(bottom, "Cannot create C:\\NODIR\\RUN.log");
}

// A full disk writes fewer bytes and sets no error: the line that did not
// fit is named on the bottom row, and the log stays cut there even when
// room comes back, so it never looks whole with a line missing.
TEST_F(playback_log, a_line_the_disk_takes_only_in_part_is_named_and_ends_the_log_there) {
    write_host("RUN.LOG", "first\r\n");
    pc().set_disk_space(10);
    engine::log_line("\tComparison of screen #1 - ");
    std::string bottom;
    for (int column = 0; column < 22; ++column) bottom += char(live_cell(column, 24));
    EXPECT_EQ(bottom, "Cannot write C:RUN.log");
    EXPECT_EQ(read_host("RUN.LOG"), "first\r\n\tCompariso");
    pc().set_disk_space(100000);
    engine::log_verdict(false);
    engine::log_joined("\r\nTesting completed: ", "SUITE.QXB", ".\r\n");
    EXPECT_EQ(read_host("RUN.LOG"), "first\r\n\tCompariso");
    engine::reset_playback_log();
    engine::log_line("after a reset\r\n");
    EXPECT_EQ(read_host("RUN.LOG"), "first\r\n\tComparisoafter a reset\r\n");
}

TEST_F(playback_log, the_longest_line_with_a_79_character_path_fits) {
    const std::string path(79, 'P');
    // With the 79 characters of the path the line comes to 5 + 79 + 39 = 123 characters.
    engine::log_joined("File ", path.c_str(), " is not compatible with this revision\r\n");
    EXPECT_EQ(read_host("RUN.LOG"), "File " + path + " is not compatible with this revision\r\n");
}

TEST_F(playback_log, debug_modes_write_nothing_and_delete_nothing) {
    write_host("RUN.LOG", "kept\r\n");
    // This flag alone has to silence both calls: a delete that went through would lose the file, a
    // write would add to it.
    engine::debug_flash = true;
    engine::delete_log();
    engine::log_line("one\r\n");
    EXPECT_EQ(read_host("RUN.LOG"), "kept\r\n");
}

TEST_F(playback_log, lines_kept_back_are_written_first_and_in_order) {
    engine::log_deferred = true;
    engine::log_line("one\r\n");
    engine::log_line("two\r\n");
    EXPECT_FALSE(host_exists("RUN.LOG"));
    EXPECT_TRUE(engine::is_log_pending());
    engine::log_deferred = false;
    // Flushed before the next direct line, or "three" would have nothing ahead of it to be in
    // order with.
    engine::flush_pending_log();
    engine::log_line("three\r\n");
    EXPECT_EQ(read_host("RUN.LOG"), "one\r\ntwo\r\nthree\r\n");
    EXPECT_FALSE(engine::is_log_pending());
}

TEST_F(playback_log, lines_beyond_the_waiting_room_are_cut_not_written_past_it) {
    engine::log_deferred = true;
    const std::string line(100, 'x');
    // Offers 1000 characters, so the test needs pending_log_capacity to be no more than that.
    // Without line ends the file's length shows exactly where the text was cut.
    for (int i = 0; i < 10; ++i) engine::log_line(line.c_str());
    engine::log_deferred = false;
    engine::flush_pending_log();
    EXPECT_EQ(read_host("RUN.LOG"), std::string(engine::pending_log_capacity, 'x'));
}

}  // namespace

namespace {

// The serial copy is what the log was given, in the order it reaches the
// disk: a runner that cannot read the disk waits for its closing line.
TEST_F(playback_log, with_serial_set_each_line_also_reaches_com1_even_when_the_disk_refuses_it) {
    const size_t before = pc().serial_output().size();
    engine::log_line("not copied\r\n");
    EXPECT_EQ(pc().serial_output().size(), before) << "only with the SERIAL word";
    engine::serial_log = true;
    engine::use_playback_options();
    ASSERT_NE(engine::playback_options, nullptr) << "SERIAL alone keeps the options of a headless run";
    engine::log_line("\tComparison of screen #1 - ");
    engine::log_deferred = true;
    engine::log_verdict(false);
    EXPECT_EQ(pc().serial_output().substr(before), "\tComparison of screen #1 - ")
        << "a line kept back is not sent yet";
    engine::log_deferred = false;
    engine::flush_pending_log();
    text::copy_string(engine::log_file_name, "C:\\NODIR\\RUN.log");
    engine::log_joined("\r\nTesting completed: ", "SUITE.QXB", ".\r\n");
    engine::serial_log = false;
    engine::playback_options = nullptr;
    EXPECT_EQ(pc().serial_output().substr(before),
              "\tComparison of screen #1 - Passed\r\n\r\nTesting completed: SUITE.QXB.\r\n");
    EXPECT_EQ(read_host("RUN.LOG"), "not copied\r\n\tComparison of screen #1 - Passed\r\n");
}

}  // namespace
