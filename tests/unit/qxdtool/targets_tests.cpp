// What run, diff and accept are given to play and how: targets planned into
// suites and narrowed, the project file's values beside the command line's,
// the last results kept across partial runs, and what a scratch copy leaves out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>

#include "tools/qxdtool/run/last_run.h"
#include "tools/qxdtool/run/project_file.h"
#include "tools/qxdtool/run/record_command.h"
#include "tools/qxdtool/run/run_command.h"
#include "tools/qxdtool/run/scratch_copy.h"
#include "tools/qxdtool/run/targets.h"

namespace {

namespace fs = std::filesystem;
namespace run = qxdtool::run;

// Checks how command-line targets and a project file become a plan of what to play. The fixture
// lays out a program folder, played as drive C:, beside a folder of tests that holds a list, loose
// scripts and a .git folder. plan_targets turns paths into suites, keep_named and keep_shard
// narrow them in place, and write_last_run, read_last_run and plan_last_failed carry verdicts over
// to the next run. The later tests check what a scratch copy omits and how file values join parsed
// options. Each test gets a fresh tree.
struct project_fixture : ::testing::Test {
    fs::path root = fs::temp_directory_path() / ("qxdtool_targets_" + std::to_string(::getpid()));
    fs::path app = root / "app", tests = root / "tests";
    void SetUp() override {
        fs::remove_all(root);
        for (const fs::path& folder : {app / "SUB", tests / "sub", tests / ".git"}) fs::create_directories(folder);
        for (const fs::path& file : {app / "A.QXD", app / "SUB" / "B.QXD", tests / "X.QXD", tests / "Y.QXD",
                                     tests / "sub" / "Z.QXD", tests / ".git" / "G.QXD"})
            std::ofstream(file) << "x";
        // One entry for each way a name can turn out: X lies beside the list, A is found in the
        // program's folder, C:\X.QXD is asked for on a drive that lacks it, and NONE is in neither
        // folder.
        write(tests / "SUITE.QXB", "X.QXD\r\nA.QXD\r\nC:\\X.QXD\r\nNONE.QXD\r\n");
    }
    void TearDown() override { fs::remove_all(root); }
    // Binary, so that the line ends reach the file just as the text gives them.
    static void write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
};

// The fields of a planned script that the tests compare, so that a whole plan can be checked
// against one literal with the defaulted comparison.
struct planned {
    std::string name, word;
    char drive;
    std::string problem;
    bool operator==(const planned&) const = default;
};

// One inner list for each suite, in the planned order, so that a script landing in the wrong suite
// shows as well.
std::vector<std::vector<planned>> summary(const std::vector<run::suite>& suites) {
    std::vector<std::vector<planned>> out;
    for (const auto& plan : suites) {
        out.emplace_back();
        for (const auto& s : plan.scripts) out.back().push_back({s.name, s.word, s.drive, s.problem});
    }
    return out;
}

// googletest finds this by its name and prints a failing plan readably instead of as raw bytes.
void PrintTo(const planned& p, std::ostream* os) {
    *os << p.name << " as " << p.word << " on " << p.drive << ": " << p.problem;
}

TEST_F(project_fixture, AFolderPlaysItsListsAsListsAndTheScriptsNoListNamesAlone) {
    std::vector<run::suite> suites;
    std::string error;
    ASSERT_TRUE(run::plan_targets({tests.string()}, app, suites, error)) << error;
    // A bare name is looked for beside the list and then in the program's folder, and the message
    // names both. One that begins with C: is looked for in the program's folder alone, so its
    // message names just that.
    const std::string none = "no such file in " + tests.string() + " or " + app.string();
    const std::string t = tests.string() + "/";
    // Name order; X plays in the list only; nothing under .git.
    EXPECT_EQ(summary(suites), (std::vector<std::vector<planned>>{
                                   {{"X.QXD", "E:\\X.QXD", 'E', ""},
                                    {"A.QXD", "A.QXD", 'C', ""},
                                    {"C:\\X.QXD", "C:\\X.QXD", 'C', "no such file in " + app.string()},
                                    {"NONE.QXD", "NONE.QXD", 'C', none}},
                                   {{t + "Y.QXD", "E:\\Y.QXD", 'E', ""}},
                                   {{t + "sub/Z.QXD", "E:\\Z.QXD", 'E', ""}},
                               }));
    EXPECT_TRUE(suites[0].is_list);
    EXPECT_EQ(tests / "SUITE.LOG", suites[0].log);
    // Drive E: is the script's own folder, not the folder given as target. That is why Z plays as
    // E:\Z.QXD, without "sub".
    EXPECT_EQ(tests / "sub", suites[2].scripts[0].root);

    // A script of the program's folder plays from C: by its DOS path, as before.
    ASSERT_TRUE(run::plan_targets({(app / "SUB" / "B.QXD").string(), (tests / "Y.QXD").string()}, app, suites, error));
    EXPECT_EQ(summary(suites), (std::vector<std::vector<planned>>{{{"SUB\\B.QXD", "SUB\\B.QXD", 'C', ""}},
                                                                  {{t + "Y.QXD", "E:\\Y.QXD", 'E', ""}}}));
    // A list that cannot be read fails the whole plan, while a missing script inside a list just
    // carries its problem along.
    EXPECT_FALSE(run::plan_targets({(tests / "GONE.QXB").string()}, app, suites, error));
    EXPECT_EQ(tests.string() + "/GONE.QXB: cannot read: No such file or directory", error);
}

TEST_F(project_fixture, NamesAndShardsNarrowEverySuiteTogether) {
    std::vector<run::suite> suites;
    std::string error;
    ASSERT_TRUE(run::plan_targets({tests.string()}, app, suites, error)) << error;
    auto narrowed = suites;
    // Matches part of a name in either letter case, so it keeps X.QXD and C:\X.QXD. The suites of
    // Y and Z have nothing left and disappear.
    run::keep_named(narrowed, "x.q");
    ASSERT_EQ(1u, narrowed.size());
    EXPECT_EQ((std::vector<planned>{{"X.QXD", "E:\\X.QXD", 'E', ""},
                                    {"C:\\X.QXD", "C:\\X.QXD", 'C', narrowed[0].scripts[1].problem}}),
              summary(narrowed)[0]);
    // Six scripts in all: the second of every three is the list's A and Y.
    narrowed = suites;
    // The scripts are counted through all suites: X, A, C:\X, NONE, Y, Z. Part 2 of 3 takes the
    // second and the fifth.
    run::keep_shard(narrowed, {2, 3});
    ASSERT_EQ(2u, narrowed.size());
    EXPECT_EQ("A.QXD", narrowed[0].scripts[0].name);
    // The index is still A's place in the full list; narrowing does not renumber.
    EXPECT_EQ(1u, narrowed[0].scripts[0].index);
    EXPECT_EQ(tests.string() + "/Y.QXD", narrowed[1].scripts[0].name);
    run::keep_named(narrowed, "nothing");
    EXPECT_TRUE(narrowed.empty());
}

TEST_F(project_fixture, TheLastResultsKeepWhatAPartialRunDidNotPlay) {
    std::vector<run::suite> suites;
    std::string error;
    ASSERT_TRUE(run::plan_targets({tests.string()}, app, suites, error)) << error;
    const fs::path file = root / run::last_run_file;
    // Pairs the verdicts with the scripts in planned order across all suites. The number of
    // results so far is the next verdict's place, and at() throws when there are too few.
    auto results_of = [&](const std::vector<run::suite>& plans, const std::vector<std::string>& verdicts) {
        std::vector<run::script_result> results;
        for (size_t i = 0; i < plans.size(); ++i)
            for (const auto& s : plans[i].scripts) {
                run::script_result r;
                r.plan = s;
                // The place in the plans given here. After narrowing, Y's suite is 0, where it was
                // 1 in the full plan.
                r.suite = i;
                r.verdict = verdicts.at(results.size());
                results.push_back(r);
            }
        return results;
    };
    ASSERT_TRUE(run::write_last_run(
        file, suites, results_of(suites, {"passed", "failed", "cannot open", "cannot open", "failed", "passed"}),
        error));
    // Y passes now; the list's A and the missing names still count as failed.
    auto only_y = suites;
    run::keep_named(only_y, "Y.QXD");
    // Written over the same file with Y alone. The other five scripts must keep their verdicts,
    // which the reading below confirms for A.
    ASSERT_TRUE(run::write_last_run(file, only_y, results_of(only_y, {"passed"}), error));
    std::vector<run::last_script> last;
    ASSERT_TRUE(run::read_last_run(file, last, error)) << error;
    EXPECT_EQ("passed", run::last_verdict(last, tests / "Y.QXD"));
    EXPECT_EQ("failed", run::last_verdict(last, app / "A.QXD"));
    // A script that was never played has no verdict, which is an empty text and not an error.
    EXPECT_EQ("", run::last_verdict(last, app / "SUB" / "B.QXD"));

    std::vector<run::suite> again;
    ASSERT_TRUE(run::plan_last_failed(last, app, again, error)) << error;
    ASSERT_EQ(1u, again.size());
    EXPECT_TRUE(again[0].is_list);
    std::vector<std::string> names;
    for (const auto& s : again[0].scripts) names.push_back(s.name);
    // "cannot open" counts as failed, so three of the list's four entries come back, still as one
    // list. X passed and is left out, and so is Y after its second run.
    EXPECT_EQ((std::vector<std::string>{"A.QXD", "C:\\X.QXD", "NONE.QXD"}), names);

    write(file, "{\"version\": 7}");
    EXPECT_FALSE(run::read_last_run(file, last, error));
    // Tests the beginning only; the message may go on after these words.
    EXPECT_EQ(0u, error.find(file.string() + ": not the runner's last results")) << error;
}

TEST_F(project_fixture, AScratchCopyLeavesOutVersionControlAndTheRunsOwnFiles) {
    fs::create_directories(app / ".git" / "objects");
    fs::create_directories(app / "SUB" / ".svn");
    fs::create_directories(app / "report");
    write(app / ".git" / "objects" / "PACK", "history");
    write(app / "report" / "index.html", "old report");
    write(app / "junit.xml", "old results");
    // Just the folder .git is left out; a file whose name merely begins that way is copied.
    write(app / ".gitignore", "kept: a program may read it");
    std::vector<std::string> skipped;
    std::string error;
    const fs::path copy = root / "copy";
    ASSERT_TRUE(
        run::copy_program_folder(app, copy, {app / "report", app / "junit.xml", root / "elsewhere"}, skipped, error))
        << error;
    std::vector<std::string> copied;
    for (const auto& entry : fs::recursive_directory_iterator(copy))
        copied.push_back(entry.path().lexically_relative(copy));
    // Sorted because a folder walk has no fixed order.
    std::sort(copied.begin(), copied.end());
    EXPECT_EQ((std::vector<std::string>{".gitignore", "A.QXD", "SUB", "SUB/B.QXD"}), copied);
}

// The run and record commands as main builds them, parsed from `args`, then given the project file.
struct commands {
    // Stays declared first: the two commands below are added to it and take the options objects,
    // and members are initialised in the order of their declaration.
    CLI::App app{"qxdtool"};
    qxdtool::run_options run_options;
    qxdtool::record_options record_options;
    CLI::App* run = qxdtool::add_run_command(app, run_options);
    CLI::App* record = qxdtool::add_record_command(app, record_options);

    bool parse(std::vector<std::string> args, const fs::path& file, std::string& error) {
        // CLI11 takes the arguments from the back of the vector, so they are handed over last
        // first.
        std::reverse(args.begin(), args.end());
        app.parse(args);
        CLI::App* command = run->parsed() ? run : record;
        // Applied after parsing, when it is known which options the command line gave. Both
        // commands are passed, so that a key only the other one has can be told from a misspelt
        // one.
        return qxdtool::apply_project_file(file.string(), *command, {run, record}, error);
    }
};

TEST_F(project_fixture, TheProjectFileFillsWhatTheCommandLineLeftOut) {
    const fs::path file = root / "qxdtool.toml";
    // The general keys stand before the first table, since in TOML a key after a [table] line
    // belongs to that table. The single quotes around the PATH entry keep its backslashes as they
    // are.
    write(file, R"(dir = "app"
jobs = 4
timeout = 60
fast = true
startup = ['PATH C:\BIN;Z:\', "SET A=1"]
description = "only record has this"
[env]
lang = "en"
[dosbox]
cpu.cycles = "fixed 30000"
dosbox.memsize = 8
[run]
shard = "1/2"
[record]
force = true
)");
    commands c;
    std::string error;
    ASSERT_TRUE(c.parse({"run", "tests", "--timeout", "5", "--startup", "SET B=2", "--dosbox-set", "cpu.core=auto"},
                        file, error))
        << error;
    const auto& o = c.run_options;
    EXPECT_EQ((std::vector<std::string>{"tests"}), o.targets);
    EXPECT_EQ("app", o.program.dir);
    EXPECT_EQ(4u, o.jobs);
    EXPECT_EQ(5, o.timeout);  // the command line's
    EXPECT_TRUE(o.fast);
    EXPECT_EQ("1/2", o.shard);
    // Lists are joined, the file's entries first and the command line's after them. A single value
    // is replaced instead: the timeout is 5 and not 60.
    EXPECT_EQ((std::vector<std::string>{"PATH C:\\BIN;Z:\\", "SET A=1", "SET B=2"}), o.program.startup);
    EXPECT_EQ((std::vector<std::string>{"lang=en"}), o.program.environment);
    EXPECT_EQ((std::vector<std::string>{"cpu.cycles=fixed 30000", "dosbox.memsize=8", "cpu.core=auto"}),
              o.program.dosbox_settings);

    commands r;
    // The same file serves the other command: the [run] table's shard causes no error here, and
    // force and description, which the run above passed over, now arrive.
    ASSERT_TRUE(r.parse({"record", "NEW.QXD"}, file, error)) << error;
    EXPECT_TRUE(r.record_options.force);
    EXPECT_EQ("only record has this", r.record_options.description);
    EXPECT_EQ("app", r.record_options.program.dir);
}

TEST_F(project_fixture, ABadProjectFileNamesTheFileAndTheKey) {
    const fs::path file = root / "qxdtool.toml";
    const std::string f = file.string();
    // Each message gives the file, then the key with its table, then the reason. A value that the
    // option's own check refuses also names the option, as "jobs: --jobs:" does. The \r\n in the
    // startup case is a TOML escape, so the message holds a real line end.
    const std::pair<const char*, std::string> cases[] = {
        {"jbos = 4\n", f + ": jbos: no such option of run or record"},
        {"[run]\nforce = true\n", f + ": run.force: no such option of run"},
        {"jobs = 0\n", f + ": jobs: --jobs: Value 0 not in range 1 to 256"},
        {"jobs = [1, 2]\n", f + ": jobs: needs one value, not a list"},
        {"fast = \"yes\"\n", f + ": fast: needs true or false"},
        {"speed = \"fastest\"\n", f + ": speed: --speed: fastest not in {maximum,four,two,same,half,slow}"},
        {"dir = { a = 1 }\n", f + ": dir: needs a text, a number or true or false"},
        {"[dosbox]\nmemsize = 8\n",
         f + ": dosbox.memsize: needs section.key = value, e.g. cpu.cycles = \"fixed 30000\""},
        {"[dosbox]\nautoexec.mount = 1\n",
         f + ": dosbox: --dosbox-set: 'autoexec.mount=1': DOSBox has no section 'autoexec' (it has sdl, dosbox, "
             "render, "
             "cpu, mixer, midi, sblaster, gus, speaker, joystick, serial, dos, ipx; start-up commands take the "
             "autoexec's place)"},
        {"[env]\n\"A B\" = 1\n", f + ": env: --env: 'A B=1' is not NAME=VALUE with a name without blanks"},
        {"startup = \"DIR\\r\\nDEL *.*\"\n",
         f + ": startup: --startup: 'DIR\r\nDEL *.*' holds a character DOS cannot be given (a line end, a control "
             "character or one code page 437 does not have)"},
        {"dir = \n", f + ":1:7: Error while parsing key-value pair: expected value, saw '\\n'"},
    };
    for (const auto& [text, message] : cases) {
        write(file, text);
        // New for each case, so that no option keeps a value from the one before.
        commands c;
        std::string error;
        EXPECT_FALSE(c.parse({"run", "tests"}, file, error)) << text;
        EXPECT_EQ(message, error) << text;
    }
    commands c;
    std::string error;
    // A project file that is named but missing is an error, not an empty set of values.
    EXPECT_FALSE(c.parse({"run", "tests"}, root / "none.toml", error));
    EXPECT_EQ((root / "none.toml").string() + ": cannot read: No such file or directory", error);
}

}  // namespace
