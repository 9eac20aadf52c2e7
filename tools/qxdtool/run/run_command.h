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
    std::string dir;  // the program's folder; the script's when empty
    bool in_place = false;
    std::string vellimar;  // VELLIMAR.EXE; found in the build's DOS folder when empty
    std::string dosbox = "dosbox";
};

void add_program_options(CLI::App& command, program_options& options);
// Fills the setup's folder, VELLIMAR.EXE and DOSBox from `options`, and
// makes the scratch folder its copies go into; false, with the message
// set, when one of them is missing or cannot be made.
bool prepare_program_setup(const program_options& options, const std::filesystem::path& script,
                           const char* command, run::run_setup& setup, std::string& error);

struct run_options {
    std::string target;  // SCRIPT.QXD or LIST.QXB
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

// The options run shares with stabilize: the program's, and how its scripts are played.
void add_run_options(CLI::App& command, run_options& options);
// The speeds, for a command's help.
extern const char speeds_help[];
CLI::App* add_run_command(CLI::App& app, run_options& options);

// A target planned and its program set up, as run plays it.
struct prepared_run {
    run::suite plan;
    run::run_setup setup;
};
// Checks the options, plans the target, makes the scratch folder and sets
// up the play; `outputs` are files the command will write, refused when the
// run reads them. exit_ok, or the exit status after "qxdtool: COMMAND: ..."
// on `err`, with nothing left behind.
int prepare_run(const run_options& options, const char* command, const std::vector<std::string>& outputs,
                prepared_run& prepared, std::ostream& err);
// The scratch folder removed, or named on `err` when it is to be kept.
void remove_scratch(const prepared_run& prepared, const char* command, std::ostream& err);
int run_usage_error(const std::string& message);
int run_run(const run_options& options, std::ostream& out, std::ostream& err);

}  // namespace qxdtool
