// qxdtool diff SCRIPT.QXD: what differed in each comparison that playback kept an actual capture of.
#include <ostream>

#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/report/comparisons.h"
#include "tools/qxdtool/report/row_diff.h"

namespace qxdtool {

// Loads the captures kept for a script, writes a description of how each actual one differs, and
// counts the differing ones as screens or palettes. A failed load gives exit_usage, while a
// missing or empty actual file is no failure and ends with exit_ok. Otherwise the two counts
// decide the result: both zero gives exit_ok, anything else exit_check_failed.
int run_diff_actual(const std::string& script_path, bool colour, std::ostream& out, std::ostream& err) {
    report::script_captures captures;
    std::string error;
    if (!report::load_script_captures(script_path, captures, error)) {
        err << error << "\n";
        return exit_usage;
    }
    if (!captures.have_actual) {
        out << script_path << ": no actual screens: " << captures.actual_path << " does not exist\n";
        return exit_ok;
    }
    if (captures.actual.empty()) {
        out << captures.actual_path << ": holds no actual screens\n";
        return exit_ok;
    }
    unsigned screens = 0, palettes = 0;
    for (const auto& actual : captures.actual) {
        const report::capture_text text = report::describe_difference(actual);
        out << (colour ? report::terminal_text(text) : report::plain_text(text));
        // A kind other than screen is counted as a palette; a capture that matches raises neither
        // count.
        if (report::capture_differs(actual)) ++(actual.kind == script::record_kind::screen ? screens : palettes);
    }
    if (screens + palettes == 0) {
        out << "no differences\n";
        return exit_ok;
    }
    out << screens << (screens == 1 ? " screen and " : " screens and ") << palettes
        << (palettes == 1 ? " palette differ\n" : " palettes differ\n");
    return exit_check_failed;
}

}  // namespace qxdtool
