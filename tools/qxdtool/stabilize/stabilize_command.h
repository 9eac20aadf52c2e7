// qxdtool stabilize: each script played several times under other
// conditions, the cells that change from run to run found, reported and,
// with --write, blocked out in the screens' masks.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "tools/qxdtool/run/run_command.h"

namespace CLI {
class App;
}

namespace qxdtool {

struct stabilize_options {
    run_options run;  // the targets and how they are played, as run plays them
    unsigned runs = 3;
    bool write = false;
    std::string json;    // the proposed masks
    std::string report;  // a folder for the HTML report
};

CLI::App* add_stabilize_command(CLI::App& app, stabilize_options& options);
int stabilize_usage_error(const std::string& what);
int run_stabilize(const stabilize_options& options, std::ostream& out, std::ostream& err);

}  // namespace qxdtool
