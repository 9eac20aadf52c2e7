// qxdtool run: scripts and batch lists played in DOSBox, with a verdict for CI.
#pragma once

#include <iosfwd>
#include <string>

namespace CLI {
class App;
}

namespace qxdtool {

struct run_options {
    std::string target;  // SCRIPT.QXD or LIST.QXB
    std::string dir;     // the program's folder; the target's when empty
    bool in_place = false;
    std::string vellimar;  // VELLIMAR.EXE; found in the build's DOS folder when empty
    std::string dosbox = "dosbox";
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
