/*
 * Extends the comparing and accepting of actual screens from one script to whole targets. Both
 * commands first build a list of reviewed_script, from the targets or, for accept with `failed`,
 * from the record of the last run. They then pass each script that has an ACT file to
 * run_diff_actual or run_accept, which do the work for a single script. Diff consults the last run
 * only to explain a script that has no such file. One script's trouble does not end the loop; it
 * goes into the exit status.
 */
#include "tools/qxdtool/run/review_command.h"

#include <algorithm>
#include <ostream>
#include <system_error>

#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/run/host_names.h"
#include "tools/qxdtool/run/last_run.h"
#include "tools/qxdtool/run/run_command.h"
#include "tools/qxdtool/run/targets.h"

namespace qxdtool {

namespace fs = std::filesystem;

namespace {

// Either `host` is set or `problem` says why it is empty; the loops below print `problem` only for
// an empty `host`.
struct reviewed_script {
    std::string name;
    fs::path host;        // empty when it cannot be found; as the target named it when it was one
    std::string problem;  // why not
};

// Through the error code, a file that cannot be looked up counts as absent and does not throw.
bool has_actual_screens(const fs::path& script) {
    std::error_code ec;
    return fs::exists(run::companion_file(script, "ACT"), ec);
}

// The scripts of the targets, each once, in the targets' order.
bool scripts_of(const review_options& o, std::vector<reviewed_script>& scripts, std::string& error) {
    // Reads front(), so `o.targets` must hold at least one target. As in a run, the first target
    // decides the program's folder when no --dir is given.
    std::vector<run::suite> plans;
    if (!run::plan_targets(o.targets, program_folder(o.dir, o.targets.front()), plans, error)) return false;
    std::vector<fs::path> seen;
    for (const auto& plan : plans)
        for (const auto& s : plan.scripts) {
            // A script that was not found has no path to compare, so it is listed each time it is
            // named and each mention gets its message.
            if (!s.host.empty() && std::find(seen.begin(), seen.end(), s.host) != seen.end()) continue;
            if (!s.host.empty()) seen.push_back(s.host);
            // A script out of a list keeps the path it was found at; otherwise the path is the
            // target as it was typed, which is what messages then show.
            scripts.push_back({s.name, s.host.empty() || plan.is_list ? s.host : fs::path(plan.given), s.problem});
        }
    return true;
}

// No record, or an unreadable one, is treated as a run that played nothing: whatever was read
// before the failure is dropped.
void read_last_run_quietly(std::vector<run::last_script>& last) {
    std::string ignored;
    if (!run::read_last_run(run::last_run_file, last, ignored)) last.clear();
}

}  // namespace

// The status only ever rises: scripts that give 0, 2 and 1 in turn end in 2.
int run_diff_targets(const review_options& o, bool colour, std::ostream& out, std::ostream& err) {
    std::vector<reviewed_script> scripts;
    std::string error;
    if (!scripts_of(o, scripts, error)) {
        err << "qxdtool: diff: " << error << "\n";
        return exit_usage;
    }
    std::vector<run::last_script> last;
    read_last_run_quietly(last);
    int status = exit_ok;
    // With a single script the name above its differences would add nothing.
    const bool headed = scripts.size() > 1;
    for (const auto& s : scripts) {
        if (s.host.empty()) {
            out << s.name << ": cannot open: " << s.problem << "\n";
            status = std::max<int>(status, exit_check_failed);
            continue;
        }
        if (has_actual_screens(s.host)) {
            if (headed) out << s.name << ":\n";
            status = std::max(status, run_diff_actual(s.host.string(), colour, out, err));
            continue;
        }
        // No actual screens say nothing by themselves: a script that failed
        // without a comparison, or was never played, leaves none either.
        const std::string verdict = run::last_verdict(last, s.host);
        // A passed script leaves no work, so the status stays as it is. Every other case below
        // raises it to at least 1.
        if (verdict == "passed") {
            out << s.name << ": passed in the last run; nothing to review\n";
            continue;
        }
        // An empty verdict means the last run has no entry for this script, and the message says
        // so.
        status = std::max<int>(status, exit_check_failed);
        if (verdict.empty())
            out << s.name << ": no actual screens, and the last run here (" << run::last_run_file
                << ") did not play it\n";
        else
            out << s.name << ": no actual screens, and it did not pass in the last run (" << verdict
                << "): see its log\n";
    }
    return status;
}

// With `failed` the targets are not looked at. Unlike diff, a later failure here replaces the
// status of an earlier one, and a script that cannot be opened is a usage error.
int run_accept_targets(const review_options& o, std::ostream& out, std::ostream& err) {
    std::vector<reviewed_script> scripts;
    std::string error;
    if (o.failed) {
        std::vector<run::last_script> last;
        if (!run::read_last_run(run::last_run_file, last, error)) {
            err << "qxdtool: accept: " << error << "\n";
            return exit_usage;
        }
        std::vector<fs::path> seen;
        // Takes each unpassed script once, in the order of the record. Entries without a path are
        // passed over, as there is no file to accept.
        for (const auto& s : last)
            if (s.verdict != "passed" && !s.script.empty() &&
                std::find(seen.begin(), seen.end(), s.script) == seen.end()) {
                seen.push_back(s.script);
                scripts.push_back({s.name, s.script, ""});
            }
    } else if (!scripts_of(o, scripts, error)) {
        err << "qxdtool: accept: " << error << "\n";
        return exit_usage;
    }
    // Capture numbers mean something only within one script, so they are refused with `failed`
    // even if just one script did not pass.
    const bool numbered = !o.screens.empty() || !o.palettes.empty();
    if (numbered && (o.failed || scripts.size() != 1)) {
        err << "qxdtool: accept: --screen and --palette name the captures of one script\n";
        return exit_usage;
    }
    // One script named alone says itself why there is nothing to accept.
    if (!o.failed && scripts.size() == 1 && !scripts[0].host.empty())
        return run_accept(scripts[0].host.string(), o.screens, o.palettes, out, err);

    int status = exit_ok;
    size_t accepted = 0;
    for (const auto& s : scripts) {
        if (s.host.empty()) {
            err << "qxdtool: accept: " << s.name << ": cannot open: " << s.problem << "\n";
            status = exit_usage;
            continue;
        }
        // Skipped without a word, since most targets will hold scripts that match; only when none
        // had captures does the check after the loop speak up.
        if (!has_actual_screens(s.host)) continue;
        out << s.name << ":\n";
        // The empty lists lose nothing: numbers were given with one script at most, and that one
        // has returned above unless it could not be found.
        const int one = run_accept(s.host.string(), {}, {}, out, err);
        if (one != exit_ok)
            status = one;
        else
            ++accepted;
    }
    // If something went wrong in the loop its message is already out, so this one is kept for the
    // case where every script was skipped.
    if (accepted == 0 && status == exit_ok) {
        err << "qxdtool: accept: " << (o.failed ? "the last run left" : "the scripts have")
            << " no actual screens; nothing to accept\n";
        return exit_usage;
    }
    return status;
}

}  // namespace qxdtool
