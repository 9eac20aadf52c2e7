// qxdtool run: scripts and batch lists played in DOSBox, with a verdict for CI;
// and the options that set up the program for it, which record shares.
#pragma once

#include <atomic>
#include <filesystem>
#include <iosfwd>
#include <string>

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
    std::string boot;                 // a disk image of the tester's DOS to boot; DOSBox's own DOS when empty
    std::string emulator = "dosbox";  // what boots it: dosbox or qemu
    std::string qemu = "qemu-system-i386";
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

CLI::App* add_run_command(CLI::App& app, run_options& options);
int run_usage_error(const std::string& message);
int run_run(const run_options& options, std::ostream& out, std::ostream& err);

}  // namespace qxdtool
