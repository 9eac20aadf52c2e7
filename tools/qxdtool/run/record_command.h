// qxdtool record: a tester's recording in a DOSBox window, with the program
// set up as qxdtool run sets it up, copied beside the script named.
#pragma once

#include <iosfwd>
#include <string>

#include "tools/qxdtool/host/host_files.h"
#include "tools/qxdtool/run/run_command.h"

namespace CLI {
class App;
}

namespace qxdtool {

struct record_options {
    std::string script;  // SCRIPT.QXD, written when the recording ends
    std::string description;
    bool force = false;  // replace an existing script
    program_options program;
    bool keep_scratch = false;
};

CLI::App* add_record_command(CLI::App& app, record_options& options);
int record_usage_error(const std::string& message);
int run_record(const record_options& options, std::ostream& out, std::ostream& err);

// Whether `script` ends with its end record, which the recorder writes last.
bool ends_with_end_record(const std::string& script);

// One line on what a script holds: its records, key records, captures and
// the time its delays add up to.
std::string recording_summary(const std::string& name, const bytes& script);

}  // namespace qxdtool
