// qxdtool run: scripts and batch lists played in DOSBox, with a verdict for CI;
// and the options that set up the program for it, which record shares.
#pragma once

#include <atomic>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "tools/qxdtool/run/runner.h"

namespace CLI {
class App;
}

namespace qxdtool {

// How the program under test is set up in DOSBox, for run and record alike.
struct program_options {
    std::string config;  // the project file; qxdtool.toml when there is one
    std::string dir;     // the program's folder; the first target's when empty
    bool in_place = false;
    std::string vellimar;  // VELLIMAR.EXE; found in the build's DOS folder when empty
    std::string dosbox = "dosbox";
    std::vector<std::string> startup;          // DOS commands
    std::vector<std::string> dosbox_settings;  // SECTION.KEY=VALUE
    std::vector<std::string> environment;      // NAME=VALUE
    std::string boot;                          // a disk image of the tester's DOS to boot; DOSBox's own DOS when empty
    std::string emulator = "dosbox";           // what boots it: dosbox or qemu
    std::string qemu = "qemu-system-i386";
};

void add_program_options(CLI::App& command, program_options& options);
// Fills the setup's folder, VELLIMAR.EXE, DOSBox and the program's set-up
// from `options`, and makes the scratch folder its copies go into; false,
// with the message set, when one of them is missing, wrong or cannot be made.
// `target` (a script, list or folder) gives the default folder.
bool prepare_program_setup(const program_options& options, const std::filesystem::path& target, const char* command,
                           run::run_setup& setup, std::string& error);

// The program's folder `dir` names, or `target`'s own (a folder's itself).
std::filesystem::path program_folder(const std::string& dir, const std::filesystem::path& target);

struct run_options {
    std::vector<std::string> targets;  // scripts, lists and folders
    std::string keep;                  // -k: only scripts whose name holds it
    bool last_failed = false;
    program_options program;
    unsigned jobs = 0;  // 0: one per core
    std::string shard;  // "I/N"
    double timeout = 120;
    std::string speed;
    unsigned settle = 0;
    std::string junit, json;
    std::string report;  // a folder for the HTML report
    bool fast = false;
    bool keep_scratch = false;
};

// The options run shares with stabilize: the targets, the program's, and how its scripts are played.
void add_run_options(CLI::App& command, run_options& options);
// The speeds and targets, for a command's help.
extern const char speeds_help[];
CLI::App* add_run_command(CLI::App& app, run_options& options);

// The targets planned and the program set up, as run plays them.
struct prepared_run {
    std::vector<run::suite> plans;
    run::run_setup setup;
    bool nothing_failed_last = false;  // --last-failed, and the last run passed: nothing planned
    bool names_nothing = false;        // a list names no script: the run cannot pass
};
// Checks the options, plans the targets, makes the scratch folder and sets
// up the play; `outputs` are files the command will write, refused when the
// run reads them, and left out of the copies with the `report` folder.
// exit_ok, or the exit status after "qxdtool: COMMAND: ..." on `err`, with
// nothing left behind.
int prepare_run(const run_options& options, const char* command, const std::vector<std::string>& outputs,
                const std::string& report, prepared_run& prepared, std::ostream& err);
// The scratch folder removed, or named on `err` when it is to be kept.
void remove_scratch(const prepared_run& prepared, const char* command, std::ostream& err);
int run_usage_error(const std::string& message);
int run_run(const run_options& options, std::ostream& out, std::ostream& err);

}  // namespace qxdtool
