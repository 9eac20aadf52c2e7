// qxdtool diff A.QXD B.QXD: two scripts and their screen files compared as their texts.
#include <dtl/dtl.hpp>

#include <ostream>
#include <sstream>

#include "tools/qxdtool/commands.h"

namespace qxdtool {

namespace {

// Compares two scripts by turning each, with its screen file, into build text and running a line
// diff over the two texts. text_of loads and converts one script and reports its own failure, so
// run_diff_scripts only has to return exit_usage. Equal texts print nothing.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool text_of(const std::string& path, std::string& text, std::ostream& err) {
    script_files files;
    if (!load_script_files(path, files, err)) return false;
    text_error error;
    if (script_text(files, text, error)) return true;
    err << (error.in_screen_file ? files.screen_path : path) << ": offset " << error.offset << ": " << error.message
        << "; cannot compare\n";
    return false;
}

}  // namespace

int run_diff_scripts(const std::string& script_a, const std::string& script_b, std::ostream& out, std::ostream& err) {
    std::string a, b;
    // The second script is not loaded when the first one fails, so only one failure is reported.
    if (!text_of(script_a, a, err) || !text_of(script_b, b, err)) return exit_usage;
    if (a == b) return exit_ok;
    dtl::Diff<std::string> diff(lines_of(a), lines_of(b));
    // The order matters: hunks are built from the composed edit script, and printing needs the
    // hunks.
    diff.compose();
    diff.composeUnifiedHunks();
    out << "--- " << script_a << "\n+++ " << script_b << "\n";
    diff.printUnifiedFormat(out);
    return exit_check_failed;
}

}  // namespace qxdtool
