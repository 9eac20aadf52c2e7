// qxdtool run's and record's host side without DOSBox: log sections read
// back, the single-script form, DOS names found on the host, the lines that
// start VELLIMAR, and the recorded script watched and summed up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "script/records.h"
#include "tools/qxdtool/run/dosbox_session.h"
#include "tools/qxdtool/run/host_names.h"
#include "tools/qxdtool/run/record_command.h"
#include "tools/qxdtool/run/script_log.h"

namespace {

namespace fs = std::filesystem;
using qxdtool::run::read_script_log;

struct log_case {
    const char* name;
    const char* section;
    const char* verdict;
    std::vector<std::string> summaries;
};

TEST(ScriptLog, SectionsGiveTheirVerdictAndFailures) {
    const log_case cases[] = {
        {"passes", "\r\nStarting playback of A.QXD.\r\n\tComparison of screen #1 - Passed\r\n"
                   "\tComparison of palette #1 - Passed\r\n",
         "passed", {}},
        {"no comparison at all", "\r\nStarting playback of A.QXD.\r\n", "passed", {}},
        {"cursor after Passed", "\tComparison of screen #1 - Passed\r\n\t\tCursor location incorrect\r\n", "failed",
         {"screen #1 cursor location incorrect"}},
        {"size and cursor", "\tComparison of screen #2 - Failed\r\n\t\tScreen size incorrect\r\n\t\tCursor location incorrect\r\n",
         "failed", {"screen #2 failed", "screen #2 size incorrect", "screen #2 cursor location incorrect"}},
        // The size line after "Error opening" belongs to no comparison that was made.
        {"size after error opening", "\tComparison of screen #1 - Passed\r\nError opening C:\\A.scn\r\n\t\tScreen size incorrect\r\n",
         "failed", {"error opening C:\\A.scn", "size incorrect"}},
        {"palette failed", "\tComparison of palette #3 - Failed\r\n", "failed", {"palette #3 failed"}},
        // A log cut short between the comparison and its word.
        {"comparison without its word", "\tComparison of screen #4 - ", "failed", {"screen #4 failed"}},
        {"incompatible", "\r\nStarting playback of A.QXD.\r\nFile A.QXD is not compatible with this revision\r\nCan't open A.QXD",
         "incompatible", {}},
        {"refused", "Can't open CON", "cannot open", {}},
    };
    for (const auto& c : cases) {
        const auto outcome = read_script_log(c.section);
        EXPECT_EQ(c.verdict, outcome.verdict()) << c.name;
        EXPECT_EQ(c.summaries, outcome.failure_summaries) << c.name;
        EXPECT_EQ(c.summaries.size(), outcome.failures.size()) << c.name;
    }
}

TEST(ScriptLog, SingleScriptFormDropsWhatOnlyABatchWrites) {
    using qxdtool::run::single_script_form;
    EXPECT_EQ("\tComparison of screen #1 - Passed\r\n",
              single_script_form("\r\nStarting playback of A.QXD.\r\n\tComparison of screen #1 - Passed\r\n", "A.QXD"));
    EXPECT_EQ("File A.QXD is not compatible with this revision\r\n",
              single_script_form("\r\nStarting playback of A.QXD.\r\nFile A.QXD is not compatible with this revision\r\n"
                                 "Can't open A.QXD",
                                 "A.QXD"));
    EXPECT_EQ("Can't open A.QXD", single_script_form("Can't open A.QXD", "A.QXD"));
}

TEST(HostNames, DosPathsAreFoundInAnyLetterCase) {
    const fs::path c = fs::temp_directory_path() / ("qxdtool_run_names_" + std::to_string(::getpid()));
    fs::create_directories(c / "Tests");
    std::ofstream(c / "Tests" / "login.qxd") << "x";
    std::ofstream(c / "TOP.QXD") << "x";
    struct name_case {
        const char* dos_path;
        fs::path found;  // empty: not found
        const char* problem;
    } cases[] = {
        {"TESTS\\LOGIN.QXD", c / "Tests" / "login.qxd", ""},
        {"c:\\tests\\Login.Qxd", c / "Tests" / "login.qxd", ""},
        {"\\TOP.QXD", c / "TOP.QXD", ""},
        {"..\\TOP.QXD", c / "TOP.QXD", ""},  // no folder above the root
        {"TESTS\\..\\TOP.QXD", c / "TOP.QXD", ""},
        {"TESTS", {}, "no such file in "},  // a folder names no script
        {"NONE.QXD", {}, "no such file in "},
        {"D:\\TOP.QXD", {}, "names drive D:, where only C: holds the program's folder"},
    };
    for (const auto& n : cases) {
        std::string problem;
        EXPECT_EQ(n.found, qxdtool::run::resolve_dos_path(c, n.dos_path, problem)) << n.dos_path;
        EXPECT_EQ(0u, problem.find(n.problem)) << n.dos_path << ": " << problem;
        EXPECT_EQ(n.found.empty(), !problem.empty()) << n.dos_path;
    }
    EXPECT_EQ(c / "Tests" / "LOGIN.LOG", qxdtool::run::companion_file(c / "Tests" / "login.qxd", "LOG"));
    std::ofstream(c / "Tests" / "login.act") << "x";
    EXPECT_EQ(c / "Tests" / "login.act", qxdtool::run::companion_file(c / "Tests" / "login.qxd", "ACT"));
    EXPECT_TRUE(qxdtool::run::is_dos_path("TESTS/LOGIN.QXD"));
    EXPECT_FALSE(qxdtool::run::is_dos_path("tests/a_long_name.qxd"));
    EXPECT_FALSE(qxdtool::run::is_dos_path("A.QXDX"));
    fs::remove_all(c);
}

TEST(VellimarStart, TheVariableTakesTheBytesOfDosboxsOwnWhileVellimarStarts) {
    const std::vector<std::string> restored = {"SET VELLIMAR=", "SET PATH=Z:\\", "SET COMSPEC=Z:\\COMMAND.COM",
                                               "SET BLASTER=A220 I7 D1 H5 T6", "CLS", "ECHO."};
    // DOSBox's three variables are 57 bytes with their zero bytes.
    for (const std::string& words :
         std::vector<std::string>{"ACTUAL", "RECORD", "ACTUAL SPEED=MAXIMUM SETTLE=65535", std::string(47, 'W')}) {
        SCOPED_TRACE(words);
        const auto lines = qxdtool::run::vellimar_start(words, "D:\\RUN.QXB", "NOTRES.TXT");
        ASSERT_EQ(lines.size(), 5u + 1 + 9 + restored.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
                  (std::vector<std::string>{"@ECHO OFF", "SET PATH=", "SET COMSPEC=", "SET BLASTER="}));
        const std::string variable = lines[4].substr(4);  // after "SET "
        EXPECT_EQ(variable.size() + 1, 57u);
        EXPECT_EQ(variable.substr(variable.size() - words.size()), words);
        EXPECT_EQ(variable.substr(0, 9), "VELLIMAR=");
        EXPECT_EQ(variable.substr(9, variable.size() - 9 - words.size()).find_first_not_of(' '), std::string::npos);
        EXPECT_EQ(lines[5], "D:\\VELLIMAR.EXE D:\\RUN.QXB");
        EXPECT_EQ(lines[6], "IF ERRORLEVEL 1 ECHO 1 >>D:\\NOTRES.TXT");
        EXPECT_EQ(std::vector<std::string>(lines.end() - restored.size(), lines.end()), restored);
    }
    EXPECT_TRUE(qxdtool::run::vellimar_start(std::string(48, 'W'), "D:\\RUN.QXB", "NOTRES.TXT").empty());
}

std::string script_of(const std::vector<script::script_record>& records, size_t cut = 0) {
    script::script_header header;
    script::init_header(header, "");
    std::string bytes(reinterpret_cast<const char*>(header.bytes), script::header_size);
    for (const auto& r : records) bytes.append(reinterpret_cast<const char*>(r.bytes), script::record_size);
    return bytes.substr(0, bytes.size() - cut);
}

TEST(RecordedScript, OnlyAWholeEndRecordLastEndsTheRecording) {
    const auto key = script::make_key_record(0, 0, 0x1E61, 5);
    const auto end = script::make_end_record(40);
    struct watch_case {
        const char* name;
        std::string script;
        bool ended;
    } cases[] = {
        {"nothing written yet", "", false},
        {"the header alone", script_of({}), false},
        {"keys", script_of({key, key}), false},
        {"the end record", script_of({key, end}), true},
        {"the end record alone", script_of({end}), true},
        // DOSBox's buffered writes may reach the host cut anywhere.
        {"an end record cut short", script_of({key, end}, 3), false},
        {"a key cut short after the end's kind byte would be", script_of({key, key}, 8) + "Z", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qxdtool::ends_with_end_record(c.script), c.ended);
    }
}

TEST(RecordedScript, TheSummaryCountsRecordsKeysCapturesAndTheirTime) {
    const auto key = script::make_key_record(0, 0, 0x1E61, 5);
    const std::string text = script_of({key, key, script::make_screen_record(80, 4096, 0, 0, 9),
                                        script::make_palette_record(0), script::make_delay_record(182),
                                        script::make_end_record(8)});
    const qxdtool::bytes data(text.begin(), text.end());
    EXPECT_EQ(qxdtool::recording_summary("S.QXD", data),
              "S.QXD: 6 records, 2 key records, 2 captures (1 screen, 1 palette), 11.5 s (209 ticks)\n");
}

}  // namespace

