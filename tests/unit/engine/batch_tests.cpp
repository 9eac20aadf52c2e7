// Batch playback: names picked from the list, missing and refused scripts, the chaining pause, the log.
#include "vellimar/engine/batch.h"

#include "tests/unit/engine/engine_fixture.h"
#include "vellimar/engine/player.h"
#include "vellimar/engine/settings.h"

namespace {

using namespace engine_test;
using script::make_end_record;
using script::make_key_record;

// Each test writes a list and its scripts on the host, starts the list and reads one log named
// after the list, SUITE.LOG for SUITE.QXB. Keys differ from script to script, so the keys that
// come back tell which scripts were played.
class batch : public engine_fixture {
protected:
    // A script of one key and, when `screen`, one passing screen record.
    void write_passing_script(const std::string& name, uint16_t key, bool screen = true, uint16_t revision = 1) {
        // The key stands before the screen record and the end record closes the script. The
        // capture is taken from the live screen as it is now, so it passes as long as nothing
        // changes the screen before playback.
        std::vector<script::script_record> records = {make_key_record(0, 0, key, 5)};
        if (screen) records.push_back(matching_screen_record());
        records.push_back(make_end_record(0));
        write_script(name + ".QXD", records, revision);
        if (screen) write_screen_file(name + ".SCN", {live_screen_capture()});
    }
};

// A missing name leaves the refused scripts' line: a batch without it must not look clean.
TEST_F(batch, missing_names_empty_lines_and_an_unended_last_line_leave_exactly_the_lines_played) {
    write_passing_script("A", 0x1E61);
    write_passing_script("B", 0x3062);
    write_passing_script("C", 0x2E63);
    write_host("SUITE.QXB", "A.QXD\r\nMISSING.QXD\r\n\r\nB.QXD\r\nC.QXD");
    write_host("SUITE.LOG", "an earlier run\r\n");
    start("SUITE.QXB", true);
    EXPECT_EQ(play_to_end(), (std::vector<uint16_t>{0x1E61, 0x3062, 0x2E63}));
    EXPECT_EQ(read_host("SUITE.LOG"),
              "\r\nStarting playback of A.QXD.\r\n"
              "\tComparison of screen #1 - Passed\r\n"
              "Can't open MISSING.QXD"
              "\r\nStarting playback of B.QXD.\r\n"
              "\tComparison of screen #1 - Passed\r\n"
              "\r\nStarting playback of C.QXD.\r\n"
              "\tComparison of screen #1 - Passed\r\n"
              "\r\nTesting completed: SUITE.QXB.\r\n");
    EXPECT_FALSE(host_exists("A.LOG"));
}

TEST_F(batch, a_refused_script_shows_on_two_lines_ended_by_the_next_line) {
    // Revision 2 gets the script refused, while B keeps the default of 1. A's key 0x1E61 must then
    // be absent from the keys played.
    write_passing_script("A", 0x1E61, false, 2);
    write_passing_script("B", 0x3062, false);
    write_host("SUITE.QXB", "A.QXD\r\nB.QXD\r\n");
    start("SUITE.QXB", true);
    EXPECT_EQ(play_to_end(), (std::vector<uint16_t>{0x3062}));
    // The "Can't open" text carries no line end of its own; the CR LF that opens the next message
    // ends it.
    EXPECT_EQ(read_host("SUITE.LOG"),
              "\r\nStarting playback of A.QXD.\r\n"
              "File A.QXD is not compatible with this revision\r\n"
              "Can't open A.QXD"
              "\r\nStarting playback of B.QXD.\r\n"
              "\r\nTesting completed: SUITE.QXB.\r\n");
}

TEST_F(batch, a_list_without_a_playable_script_gives_only_the_closing_line) {
    struct list_case {
        const char* what;
        const char* bytes;  // nullptr: no list file at all
        const char* log;
    };
    const list_case list_case_table[] = {
        {"an empty list", "", ""},
        {"a Ctrl-Z before the first name",
         "\x1A"
         "A.QXD\r\n",
         ""},
        {"only missing names", "X.QXD\r\nY.QXD\r\n", "Can't open X.QXD\r\nCan't open Y.QXD"},
        {"no list file", nullptr, "Can't open SUITE.QXB"},
    };
    for (const list_case& c : list_case_table) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        write_passing_script("A", 0x1E61, false);
        if (c.bytes) write_host("SUITE.QXB", c.bytes);
        write_host("SUITE.LOG", "an earlier run\r\n");
        start("SUITE.QXB", true);
        EXPECT_TRUE(engine::finished);
        EXPECT_TRUE(play_to_end().empty());
        EXPECT_EQ(read_host("SUITE.LOG"), std::string(c.log) + "\r\nTesting completed: SUITE.QXB.\r\n");
    }
}

TEST_F(batch, devices_patterns_and_names_without_an_extension_are_refused_and_never_opened) {
    write_passing_script("A", 0x1E61, false);
    write_host("README", "not a script");
    write_host("SUITE.QXB", "CON\r\nnul.qxd\r\n*.QXD\r\nA.QXD\r\nREADME\r\nNOTES\r\nLPT1.QXD\r\n");
    start("SUITE.QXB", true);
    EXPECT_EQ(play_to_end(), (std::vector<uint16_t>{0x1E61}));
    // Each refusal's line ends before the next refusal begins.
    EXPECT_EQ(read_host("SUITE.LOG"),
              "Can't open CON\r\n"
              "Can't open nul.qxd\r\n"
              "Can't open *.QXD"
              "\r\nStarting playback of A.QXD.\r\n"
              "Can't open README\r\n"
              "Can't open NOTES\r\n"
              "Can't open LPT1.QXD"
              "\r\nTesting completed: SUITE.QXB.\r\n");
}

TEST_F(batch, refusals_in_a_row_each_end_before_the_next_and_the_lines_between_stay_as_they_are) {
    struct refusal_case {
        const char* what;
        const char* list;
        const char* log;
    };
    const refusal_case cases[] = {
        {"NUL then CON", "NUL\r\nCON\r\n", "Can't open NUL\r\nCan't open CON"},
        {"an incompatible script, then a device", "OLD.QXD\r\nCON\r\n",
         "\r\nStarting playback of OLD.QXD.\r\nFile OLD.QXD is not compatible with this revision\r\n"
         "Can't open OLD.QXD\r\nCan't open CON"},
        {"a device, then an incompatible script", "CON\r\nOLD.QXD\r\n",
         "Can't open CON\r\nStarting playback of OLD.QXD.\r\nFile OLD.QXD is not compatible with this revision\r\n"
         "Can't open OLD.QXD"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        write_passing_script("OLD", 0x1E61, false, 2);
        write_host("SUITE.QXB", c.list);
        start("SUITE.QXB", true);
        EXPECT_TRUE(play_to_end().empty());
        EXPECT_EQ(read_host("SUITE.LOG"), std::string(c.log) + "\r\nTesting completed: SUITE.QXB.\r\n");
    }
}

TEST_F(batch, blanks_after_a_name_are_dropped_before_it_is_looked_up) {
    write_passing_script("A", 0x1E61, false);
    write_passing_script("B", 0x3062, false);
    write_host("SUITE.QXB", "A.QXD  \r\nB.QXD \n   \r\n");
    start("SUITE.QXB", true);
    EXPECT_EQ(play_to_end(), (std::vector<uint16_t>{0x1E61, 0x3062}));
    EXPECT_EQ(read_host("SUITE.LOG"),
              "\r\nStarting playback of A.QXD.\r\n"
              "\r\nStarting playback of B.QXD.\r\n"
              "\r\nTesting completed: SUITE.QXB.\r\n");
}

TEST_F(batch, the_pause_before_each_further_script_is_36_ticks_scaled_by_the_speed) {
    struct pause_case {
        engine::speed chosen;
        uint32_t pause;
    };
    const pause_case pause_case_table[] = {
        {engine::speed::maximum, 3}, {engine::speed::four_times, 9}, {engine::speed::two_times, 18},
        {engine::speed::same, 36},   {engine::speed::half, 72},      {engine::speed::slow, 36},
    };
    for (const pause_case& c : pause_case_table) {
        SCOPED_TRACE(int(c.chosen));
        TearDown();
        SetUp();
        engine::playback_speed = c.chosen;
        write_passing_script("A", 0x1E61, false);
        write_passing_script("B", 0x3062, false);
        write_host("SUITE.QXB", "A.QXD\r\nB.QXD\r\n");
        start("SUITE.QXB", true);
        activate();
        take_key();
        EXPECT_EQ(activate(), c.pause) << "scheduled at the end of A";
        activate();
        EXPECT_EQ(take_key(), 0x3062) << "B's first record, acted on after the pause";
    }
}

TEST_F(batch, each_script_counts_its_screens_from_one_against_its_own_screen_file) {
    write_passing_script("A", 0x1E61);
    write_passing_script("B", 0x3062);
    // B's capture differs: a wrong character in one cell.
    capture changed = live_screen_capture();
    // Cell 81 is column 1 of row 1 at 80 columns. Flipping the low bit changes the character and
    // leaves the attribute alone. Were B still compared with A.SCN, it would pass.
    changed.cells[81] ^= 1;
    write_screen_file("B.SCN", {changed});
    write_host("SUITE.QXB", "A.QXD\r\nB.QXD\r\n");
    start("SUITE.QXB", true);
    play_to_end();
    EXPECT_EQ(read_host("SUITE.LOG"),
              "\r\nStarting playback of A.QXD.\r\n"
              "\tComparison of screen #1 - Passed\r\n"
              "\r\nStarting playback of B.QXD.\r\n"
              "\tComparison of screen #1 - Failed\r\n"
              "\r\nTesting completed: SUITE.QXB.\r\n");
}

}  // namespace
