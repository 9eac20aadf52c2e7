// qxdtool run's and record's host side without DOSBox: log sections read
// back, the single-script form, DOS names found on the host, the lines that
// start VELLIMAR, and the recorded script watched and summed up.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "script/records.h"
#include "tools/qxdtool/run/dos_programs.h"
#include "tools/qxdtool/run/dosbox_session.h"
#include "tools/qxdtool/run/host_names.h"
#include "tools/qxdtool/run/record_command.h"
#include "tools/qxdtool/run/runner.h"
#include "tools/qxdtool/run/scratch_copy.h"
#include "tools/qxdtool/run/script_log.h"

namespace {

namespace fs = std::filesystem;
using qxdtool::run::read_script_log;

// Checks the host's share of playing and recording scripts, with no emulator started. Log text is
// read into verdicts and failures, merged for a list and cut down for a single script; DOS paths
// are matched to host files; the batch lines that start the player are built; recorded bytes are
// tested for their end and summed up; the DOS programs are located and the program's folder is
// copied. Most tests walk a table of inputs and exact results. Those that need files work in a
// temporary folder with the process id in its name, so that concurrent runs do not meet.
struct log_case {
    const char* name;
    std::string section;
    const char* verdict;
    std::vector<std::string> summaries;
    std::vector<std::string> others = {};  // failures of no comparison
};

TEST(ScriptLog, SectionsGiveTheirVerdictAndFailures) {
    const std::string start = "\r\nStarting playback of A.QXD.\r\n";
    const log_case cases[] = {
        {"passes",
         start + "\tComparison of screen #1 - Passed\r\n\tComparison of palette #1 - Passed\r\n",
         "passed",
         {}},
        {"no comparison at all", start, "passed", {}},
        {"cursor after Passed",
         start + "\tComparison of screen #1 - Passed\r\n\t\tCursor location incorrect\r\n",
         "failed",
         {"screen #1 cursor location incorrect"}},
        {"size and cursor",
         start + "\tComparison of screen #2 - Failed\r\n\t\tScreen size incorrect\r\n\t\tCursor location incorrect\r\n",
         "failed",
         {"screen #2 failed", "screen #2 size incorrect", "screen #2 cursor location incorrect"}},
        // The size line after "Error opening" belongs to no comparison that was made.
        {"size after error opening",
         start + "\tComparison of screen #1 - Passed\r\nError opening C:\\A.scn\r\n\t\tScreen size incorrect\r\n",
         "failed",
         {"error opening C:\\A.scn", "size incorrect"},
         {"Error opening C:\\A.scn", "\t\tScreen size incorrect"}},
        {"palette failed", start + "\tComparison of palette #3 - Failed\r\n", "failed", {"palette #3 failed"}},
        // A log cut short between the comparison and its word.
        {"comparison without its word", start + "\tComparison of screen #4 - ", "failed", {"screen #4 failed"}},
        {"incompatible",
         start + "File A.QXD is not compatible with this revision\r\nCan't open A.QXD",
         "incompatible",
         {}},
        {"refused", "Can't open CON", "cannot open", {}},
        // Only the starting line says DOS opened the script: a clean log without it played nothing.
        {"never started", "", "cannot open", {}},
        {"comparisons but no starting line", "\tComparison of screen #1 - Passed\r\n", "cannot open", {}},
    };
    for (const auto& c : cases) {
        const auto outcome = read_script_log(c.section);
        EXPECT_EQ(c.verdict, outcome.verdict()) << c.name;
        EXPECT_EQ(c.summaries, outcome.failure_summaries) << c.name;
        // The summaries and the failures have the same length. One comparison can give several of
        // each: "size and cursor" has three, for the word Failed and the two detail lines under
        // it.
        EXPECT_EQ(c.summaries.size(), outcome.failures.size()) << c.name;
        // These are the log lines as written, and they are counted among the summaries as well:
        // "size after error opening" has two of each.
        EXPECT_EQ(c.others, outcome.other_failures) << c.name;
    }
}

TEST(ScriptLog, AListsLogEndsEachRefusalBeforeTheNextAsVellimarDoes) {
    namespace run = qxdtool::run;
    run::suite plan;
    plan.is_list = true;
    plan.word = "SUITE.QXB";
    // One result for each script of the list, in playing order. The sections alone feed the merged
    // log here, as the plan is given no scripts.
    std::vector<run::script_result> results(5);
    // A refusal has no line end of its own. The merged log adds one before the next refusal, but
    // not before a section that begins with its own line end, as OLD.QXD's does after MISSING.QXD.
    results[0].section = "Can't open NUL";
    results[1].section = "Can't open MISSING.QXD";
    results[2].section =
        "\r\nStarting playback of OLD.QXD.\r\nFile OLD.QXD is not compatible with this revision\r\n"
        "Can't open OLD.QXD";
    results[3].section = "Can't open A B.QXD";
    results[4].section = "\r\nStarting playback of A.QXD.\r\n\tComparison of screen #1 - Passed\r\n";
    EXPECT_EQ(run::merged_log(plan, results),
              "Can't open NUL\r\nCan't open MISSING.QXD"
              "\r\nStarting playback of OLD.QXD.\r\nFile OLD.QXD is not compatible with this revision\r\n"
              "Can't open OLD.QXD\r\nCan't open A B.QXD"
              "\r\nStarting playback of A.QXD.\r\n\tComparison of screen #1 - Passed\r\n"
              "\r\nTesting completed: SUITE.QXB.\r\n");
}

TEST(ScriptLog, SingleScriptFormDropsWhatOnlyABatchWrites) {
    using qxdtool::run::single_script_form;
    // The starting line goes together with the empty line before it, and the comparison lines stay
    // as they are.
    EXPECT_EQ("\tComparison of screen #1 - Passed\r\n",
              single_script_form("\r\nStarting playback of A.QXD.\r\n\tComparison of screen #1 - Passed\r\n", "A.QXD"));
    // The closing "Can't open" is dropped here because it follows the incompatible line. In the
    // last check it is all the log holds, and it stays.
    EXPECT_EQ(
        "File A.QXD is not compatible with this revision\r\n",
        single_script_form("\r\nStarting playback of A.QXD.\r\nFile A.QXD is not compatible with this revision\r\n"
                           "Can't open A.QXD",
                           "A.QXD"));
    EXPECT_EQ("Can't open A.QXD", single_script_form("Can't open A.QXD", "A.QXD"));
}

TEST(HostNames, DosPathsAreFoundInAnyLetterCase) {
    const fs::path c = fs::temp_directory_path() / ("qxdtool_run_names_" + std::to_string(::getpid()));
    fs::create_directories(c / "Tests");
    // Lower case on disk and upper case in the table, so that an exact match of names would fail
    // on a case-sensitive file system.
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
        // Tests that the problem begins with the given text, since the message goes on with the
        // folder. An empty text is found at 0 in every string, so the next line is what catches a
        // problem reported for a file that was found.
        EXPECT_EQ(0u, problem.find(n.problem)) << n.dos_path << ": " << problem;
        EXPECT_EQ(n.found.empty(), !problem.empty()) << n.dos_path;
    }
    // No log exists yet, so the name is made up in DOS style, with the stem in upper case too.
    EXPECT_EQ(c / "Tests" / "LOGIN.LOG", qxdtool::run::companion_file(c / "Tests" / "login.qxd", "LOG"));
    std::ofstream(c / "Tests" / "login.act") << "x";
    // Now a file of that name exists in lower case, and its spelling on disk wins over the
    // upper-case form.
    EXPECT_EQ(c / "Tests" / "login.act", qxdtool::run::companion_file(c / "Tests" / "login.qxd", "ACT"));
    fs::remove_all(c);
}

TEST(VellimarStart, TheVariableTakesTheBytesOfDosboxsOwnWhileVellimarStarts) {
    // The order counts: VELLIMAR is emptied first, which frees its bytes for the three variables
    // that come back after it. With their zero bytes those take 9 + 23 + 25 = 57.
    const std::vector<std::string> restored = {"SET VELLIMAR=", "SET PATH=Z:\\", "SET COMSPEC=Z:\\COMMAND.COM",
                                               "SET BLASTER=A220 I7 D1 H5 T6"};
    // DOSBox's three variables are 57 bytes with their zero bytes.
    for (const std::string& words :
         std::vector<std::string>{"ACTUAL", "RECORD", "ACTUAL SPEED=MAXIMUM SETTLE=65535", std::string(47, 'W')}) {
        SCOPED_TRACE(words);
        const auto lines = qxdtool::run::vellimar_start(words, "D:\\RUN.QXB", "NOTRES.TXT");
        // Five lines set up the environment, one starts the program, nine begin with the
        // ERRORLEVEL check, and the restoring lines come last: 19 in all.
        ASSERT_EQ(lines.size(), 5u + 1 + 9 + restored.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
                  (std::vector<std::string>{"@ECHO OFF", "SET PATH=", "SET COMSPEC=", "SET BLASTER="}));
        const std::string variable = lines[4].substr(4);  // after "SET "
        // The zero byte that ends the variable is counted too. For "ACTUAL" this means 9 bytes of
        // "VELLIMAR=", 41 blanks, 6 of the word and the zero byte, 57 together.
        EXPECT_EQ(variable.size() + 1, 57u);
        EXPECT_EQ(variable.substr(variable.size() - words.size()), words);
        EXPECT_EQ(variable.substr(0, 9), "VELLIMAR=");
        // Nothing but blanks may stand between the equals sign and the words. With 47 letters
        // there is no padding at all, and the search of the empty string gives npos as well.
        EXPECT_EQ(variable.substr(9, variable.size() - 9 - words.size()).find_first_not_of(' '), std::string::npos);
        EXPECT_EQ(lines[5], "D:\\VELLIMAR.EXE D:\\RUN.QXB");
        EXPECT_EQ(lines[6], "IF ERRORLEVEL 1 ECHO 1 >>D:\\NOTRES.TXT");
        EXPECT_EQ(std::vector<std::string>(lines.end() - restored.size(), lines.end()), restored);
    }
    // One letter more needs 9 + 48 + 1 = 58 bytes. That does not fit, and the answer is no lines
    // at all rather than a longer variable.
    EXPECT_TRUE(qxdtool::run::vellimar_start(std::string(48, 'W'), "D:\\RUN.QXB", "NOTRES.TXT").empty());
}

// Lays out a script as the file holds it, the header's bytes and then each record's. The cut takes
// bytes off the end and must not exceed the total, or the subtraction wraps round and nothing is
// cut.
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
        // The end record counts only when complete: the same script is true whole and false with
        // its last 3 bytes gone.
        EXPECT_EQ(qxdtool::ends_with_end_record(c.script), c.ended);
    }
}

TEST(RecordedScript, TheSummaryCountsRecordsKeysCapturesAndTheirTime) {
    const auto key = script::make_key_record(0, 0, 0x1E61, 5);
    const std::string text =
        script_of({key, key, script::make_screen_record(80, 4096, 0, 0, 9), script::make_palette_record(0),
                   script::make_delay_record(182), script::make_end_record(8)});
    const qxdtool::bytes data(text.begin(), text.end());
    // The ticks are the sum over the records: two keys of 5, the screen's 9, the palette's 0, the
    // delay's 182 and the end's 8 make 209. At about 18.2 ticks a second that is 11.5 s. The end
    // record is one of the six.
    EXPECT_EQ(qxdtool::recording_summary("S.QXD", data),
              "S.QXD: 6 records, 2 key records, 2 captures (1 screen, 1 palette), 11.5 s (209 ticks)\n");
}

TEST(HostNames, NamesDosCannotOpenAreNamedWithTheReason) {
    // An empty text means that the name passes. Otherwise the message quotes the path part at
    // fault, so a long folder name is named without the file after it, while "." and ".." pass as
    // folders.
    const std::pair<const char*, const char*> cases[] = {
        {"TESTS\\LOGIN.QXD", ""},
        {"c:\\tests\\..\\.\\Login.Qxd", ""},
        {"\x90X.QXD", ""},  // left to DOS, which upper-cases some such bytes
        {"LONGFILENAME.QXD", "'LONGFILENAME.QXD' is a long name (DOS opens only 8.3 names)"},
        {"LongFolderName\\BAD.QXD", "'LongFolderName' is a long name (DOS opens only 8.3 names)"},
        {"A.QXDX", "'A.QXDX' is a long name (DOS opens only 8.3 names)"},
        {"A.B.QXD", "'A.B.QXD' is a long name (DOS opens only 8.3 names)"},
        {"A B.QXD", "'A B.QXD' holds a blank, where DOS ends a name"},
        {"A+B.QXD", "'A+B.QXD' holds a character DOS does not allow in a name"},
        {"A\tB.QXD", "'A\tB.QXD' holds a character DOS does not allow in a name"},
    };
    for (const auto& [name, problem] : cases) EXPECT_EQ(problem, qxdtool::run::dos_name_problem(name)) << name;
}

TEST(DosPrograms, FoundBesideQxdtoolAsInstalledOrAsBuiltWhereverTheTreeLies) {
    const fs::path root = fs::temp_directory_path() / ("qxdtool_dos_programs_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path installed = root / "prefix/bin/qxdtool";
    // Normalised because the folder is given relative to the program's own, and paths are compared
    // as text: a ".." left inside would make two spellings of one folder unequal.
    const fs::path installed_dos = (installed.parent_path() / QXDTOOL_INSTALLED_DOS_DIR).lexically_normal();
    // A build tree copied to a place of its own.
    const fs::path built = root / "moved-build/tools/qxdtool/qxdtool";
    const fs::path built_dos = (built.parent_path() / QXDTOOL_BUILT_DOS_DIR).lexically_normal();
    for (const fs::path& folder : {installed_dos, built_dos}) {
        fs::create_directories(folder);
        std::ofstream(folder / "VELLIMAR.EXE") << "MZ";
    }
    fs::create_directories(root / "bare");
    // Copied into a string at once, as the pointer from getenv may no longer hold after the
    // variable is changed. The variable is then removed, because a value set by the caller would
    // win over the folders tested here.
    const std::string saved = std::getenv("VELLIMAR_DOS_DIR") ? std::getenv("VELLIMAR_DOS_DIR") : "";
    ::unsetenv("VELLIMAR_DOS_DIR");
    EXPECT_EQ(qxdtool::run::find_dos_programs(installed), root / "prefix/share/vellimar");
    EXPECT_EQ(qxdtool::run::find_dos_programs(built), root / "moved-build/dos");
    // Neither there: the installed place, which the "no such file" message names.
    EXPECT_EQ(qxdtool::run::find_dos_programs(root / "bare/qxdtool"), root / "share/vellimar");
    ::setenv("VELLIMAR_DOS_DIR", "/elsewhere", 1);
    // The variable goes before the installed folder, although that one exists and holds the
    // program.
    EXPECT_EQ(qxdtool::run::find_dos_programs(installed), "/elsewhere");
    // An empty saved value stands for a variable that was not set.
    if (saved.empty())
        ::unsetenv("VELLIMAR_DOS_DIR");
    else
        ::setenv("VELLIMAR_DOS_DIR", saved.c_str(), 1);
    fs::remove_all(root);
}

}  // namespace

namespace scratch {

namespace fs = std::filesystem;
using qxdtool::run::copy_program_folder;

struct folder_fixture : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("qxdtool_scratch_" + std::to_string(::getpid()));
    // Both are built from root, so root has to stay declared before them: members are initialised
    // in the order of their declaration.
    fs::path from = root / "C", to = root / "copy";
    void SetUp() override {
        fs::remove_all(root);
        fs::create_directories(from / "SUB");
    }
    void TearDown() override {
        // A mounted folder cannot be removed, so the unmount comes first. Just the full-disk test
        // makes this folder; if its mount was refused, the call fails and the result is ignored.
        // This also runs after a skipped test.
        if (fs::exists(root / "small")) ::umount((root / "small").c_str());
        fs::remove_all(root);
    }
};

TEST_F(folder_fixture, FilesKeepTheirDatesLinksStayLinksAndSpecialFilesAreLeftOut) {
    std::ofstream(from / "OLD.TXT") << "recorded long ago";
    std::ofstream(from / "SUB" / "A.QXD") << "script";
    const auto then = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(from / "OLD.TXT", then);
    // A link to a big folder elsewhere, one that leads nowhere, a loop.
    fs::create_directories(root / "elsewhere" / "big");
    std::ofstream(root / "elsewhere" / "big" / "HUGE.DAT") << "not to be copied";
    // A copy that followed this link would bring HUGE.DAT along, and one that followed LOOP below
    // would never reach a file.
    fs::create_directory_symlink(root / "elsewhere", from / "OUT");
    fs::create_symlink("NOWHERE.TXT", from / "DANGLING");
    fs::create_symlink("LOOP", from / "LOOP");
    // Opening a pipe to read waits for a writer, and there is none, so a copy that treated it as a
    // plain file would hang here.
    ASSERT_EQ(0, ::mkfifo((from / "PIPE").c_str(), 0600));
    const int unix_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (from / "SUB" / "SOCK").string();
    // Strictly less, because the strcpy below also writes the closing zero into the fixed array.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(0, ::bind(unix_socket, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // Set after the script and the socket were made, since each new entry renews the folder's own
    // date. The copy faces the same order: SUB's date holds only if it is set after its contents
    // are written.
    fs::last_write_time(from / "SUB", then);

    std::vector<std::string> skipped;
    std::string error;
    ASSERT_TRUE(copy_program_folder(from, to, {}, skipped, error)) << error;
    ::close(unix_socket);
    EXPECT_EQ(then, fs::last_write_time(to / "OLD.TXT"));
    EXPECT_EQ(then, fs::last_write_time(to / "SUB"));
    EXPECT_EQ(fs::last_write_time(from / "SUB" / "A.QXD"), fs::last_write_time(to / "SUB" / "A.QXD"));
    for (const char* link : {"OUT", "DANGLING", "LOOP"}) {
        // Both checks look at the link itself and not at its target, so they also work for the
        // link that leads nowhere and the one that leads to itself.
        EXPECT_TRUE(fs::is_symlink(to / link)) << link;
        EXPECT_EQ(fs::read_symlink(from / link), fs::read_symlink(to / link)) << link;
    }
    // The order in which a folder's entries are read is not fixed.
    std::sort(skipped.begin(), skipped.end());
    EXPECT_EQ((std::vector<std::string>{"PIPE", "SUB/SOCK"}), skipped);
    EXPECT_FALSE(fs::exists(fs::symlink_status(to / "PIPE")));
}

TEST_F(folder_fixture, AFullDiskIsNamedWithTheFileItStoppedAt) {
    fs::create_directories(root / "small");
    if (::mount("tmpfs", (root / "small").c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << std::strerror(errno);
    // 256 KiB into a file system of 64 KiB, so the copy has to stop within this file.
    std::ofstream(from / "BIG.DAT") << std::string(256 * 1024, 'x');
    std::vector<std::string> skipped;
    std::string error;
    EXPECT_FALSE(copy_program_folder(from, root / "small" / "copy", {}, skipped, error));
    EXPECT_EQ("cannot copy " + (from / "BIG.DAT").string() + ": No space left on device", error);
    EXPECT_TRUE(qxdtool::run::disk_is_full(root / "small"));
    // The fullness belongs to the file system that holds the path: the folder around the mount
    // lies on another one.
    EXPECT_FALSE(qxdtool::run::disk_is_full(root));
}

}  // namespace scratch
