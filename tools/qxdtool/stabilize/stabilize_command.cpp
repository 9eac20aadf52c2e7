/*
 * Plays each script several times under different clocks and sorts what its screens showed into
 * stable, unstable and really different. run_stabilize first loads the expected captures of each
 * script that can be opened, once per host file. Each run then goes through run::play_suites, and
 * its results are added to that script's observations. Only after the last run does judge_script
 * weigh them, and that one verdict feeds the printed findings, the JSON, the HTML report and the
 * masks. A stop request during the runs ends the command with none of these written.
 */
#include "tools/qxdtool/stabilize/stabilize_command.h"

#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <list>
#include <memory>
#include <set>

#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/report/report.h"
#include "tools/qxdtool/run/emulated_clock.h"
#include "tools/qxdtool/run/run_ends.h"
#include "tools/qxdtool/stabilize/findings.h"
#include "tools/qxdtool/stabilize/run_conditions.h"

namespace qxdtool {

namespace fs = std::filesystem;

namespace {

constexpr unsigned most_runs = 100;

int fail(std::ostream& err, const std::string& message) {
    err << "qxdtool: stabilize: " << message << "\n";
    return exit_usage;
}

// A script is judged once, however often the lists name it.
struct stabilized_script {
    stabilize::script_observations seen;
    report::script_captures expected;
    std::string last_log, last_verdict, last_note;  // the last run's, for the report
};

// Appends an s unless the count is 1: "1 cell", "3 cells", and also "0 cells".
std::string plural(size_t count, const char* word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace

// The options are bound to `o` by reference and filled in when the command line is parsed, so `o`
// must outlive the parsing.
CLI::App* add_stabilize_command(CLI::App& app, stabilize_options& o) {
    CLI::App* command = app.add_subcommand("stabilize", "find the cells that change from run to run");
    command->set_help_flag("-h,--help", "this help");
    add_run_options(*command, o.run);
    // Two is the least that can tell unstable from real: the values of a single run always agree
    // with each other, so a changing clock would pass for a real difference.
    command->add_option("--runs", o.runs, "times each script is played, 2 to 100")
        ->check(CLI::Range(2u, most_runs))
        ->capture_default_str();
    command->add_flag("--write", o.write, "block out the unstable cells in the screens' masks");
    command->add_option("--json", o.json, "write the proposed masks here")->type_name("FILE");
    command->add_option("--report", o.report, "write an HTML report of the last run, the unstable cells marked, here")
        ->type_name("DIR");
    command->footer(std::string(speeds_help) +
                    "\n"
                    "The first run keeps the host's clock; each other starts the emulated clock at\n"
                    "another moment, years apart, one just before midnight.\n\n"
                    "Exit status: 0 no real difference and nothing no mask covers; 1 a real difference,\n"
                    "a size, cursor or palette that changed, or a script that did not play to its end;\n"
                    "2 usage error, unreadable input, no DOSBox or no libfaketime. See docs/reports.md.");
    return command;
}

// The parser's text is replaced whenever it mentions --runs, so that the message names the range
// whatever was wrong with the value.
int stabilize_usage_error(const std::string& what) {
    const std::string message = what.find("--runs") != std::string::npos ? "--runs needs a number from 2 to 100" : what;
    std::cerr << "qxdtool: stabilize: " << message
              << "\nusage: qxdtool stabilize TARGET... [--runs N] [--write] [options]; "
                 "qxdtool stabilize --help\n";
    return exit_usage;
}

int run_stabilize(const stabilize_options& o, std::ostream& out, std::ostream& err) {
    if (!run::can_set_clock())
        return fail(err,
                    "libfaketime is not installed (Debian package faketime; scripts/install-dependencies "
                    "installs it): the runs cannot start the emulated clock at other moments");
    prepared_run prepared;
    if (int status = prepare_run(o.run, "stabilize", {o.json}, o.report, prepared, err); status != exit_ok)
        return status;
    // For the ways out before the first run: removes the scratch folder, ignores a failure to do
    // so, and hands back the status it was given.
    auto give_up = [&](int status) {
        std::error_code ec;
        fs::remove_all(prepared.setup.scratch, ec);
        return status;
    };
    // A list, because by_host keeps pointers to its elements and emplace_back on a list moves none
    // of them.
    std::list<stabilized_script> scripts;
    std::map<fs::path, stabilized_script*> by_host;
    bool left_out = false;
    for (auto& plan : prepared.plans) {
        auto& planned = plan.scripts;
        // No increment here: erase already returns the next script, and only a kept one is stepped
        // over at the end of the body.
        for (auto s = planned.begin(); s != planned.end();) {
            // Played again and again it would say the same each time.
            if (s->host.empty()) {
                err << "qxdtool: stabilize: " << s->name << ": cannot open: " << s->problem << "; left out\n";
                left_out = true;
                s = planned.erase(s);
                continue;
            }
            // Symbolic links and dots are resolved, so two spellings of one file share a key.
            // by_host spans all plans, so a script named in two of them is played only in the
            // first.
            const fs::path host = fs::weakly_canonical(s->host);
            if (by_host.count(host)) {
                s = planned.erase(s);
                continue;
            }
            stabilized_script& script = scripts.emplace_back();
            script.seen.name = s->name;
            script.seen.host = s->host;
            std::string error;
            if (!report::load_script_captures(s->host.string(), script.expected, error))
                return give_up(fail(err, error));
            by_host[host] = &script;
            ++s;
        }
    }

    if (scripts.empty()) {
        err << "qxdtool: stabilize: nothing to play\n";
        // Scripts that could not be opened count as a failed check; an empty list without them is
        // a usage error.
        return give_up(left_out ? exit_check_failed : exit_usage);
    }
    run::watch_for_run_ends();
    bool everything_played = !left_out;
    for (unsigned k = 1; k <= o.runs && !run::stop_requested; ++k) {
        const stabilize::run_condition condition = stabilize::condition_of_run(k);
        out << "run " << k << " of " << o.runs << ", " << condition.description() << ":\n" << std::flush;
        // A copy for each run, so that its clock and folder do not carry over into the next.
        run::run_setup setup = prepared.setup;
        setup.clock = condition.clock;
        // Each run its own copies, so that kept ones do not meet.
        setup.scratch = prepared.setup.scratch / ("run" + std::to_string(k));
        std::error_code ec;
        fs::create_directories(setup.scratch, ec);
        auto results = run::play_suites(prepared.plans, setup, [&](const run::script_result& r) {
            // Output that can no longer be written, as when a pipe is closed, stops the runs like
            // any other stop request.
            if (!(out << "  " << run::progress_text(r) << std::flush)) run::stop_requested = true;
        });
        if (run::stop_requested) break;
        for (const auto& r : results) {
            // Finds its entry because every script left in the plans was put into by_host under
            // the same resolved path.
            stabilized_script& script = *by_host.at(fs::weakly_canonical(r.plan.host));
            script.last_log = r.log;
            script.last_verdict = r.verdict;
            script.last_note = r.note;
            // A "failed" script still played through, and its differences are what is looked for;
            // any other verdict rules out exit status 0.
            if (r.verdict != "passed" && r.verdict != "failed") everything_played = false;
            report::script_captures captures;
            std::string error;
            // A run whose captures cannot be loaded adds no observation; later runs still count,
            // but the command no longer ends with 0.
            if (!report::load_script_captures(r.plan.host.string(), captures, error)) {
                err << "qxdtool: stabilize: run " << k << ": " << error << "\n";
                everything_played = false;
                continue;
            }
            stabilize::observe_run(script.seen, r.outcome, captures);
        }
    }
    run::stop_watching();
    remove_scratch(prepared, "stabilize", err);
    if (run::stop_requested) {
        std::string why;
        const int status = run::stop_status(why);
        err << "qxdtool: stabilize: " << why << "\n";
        return status;
    }

    // `status` records output that could not be written, `review` differences or scripts someone
    // has to look at; the first outranks the second at the end.
    int status = exit_ok;
    bool review = !everything_played;
    std::string blocked;
    unsigned blocked_cells = 0, blocked_screens = 0;
    nlohmann::json json_scripts = nlohmann::json::array();
    std::vector<report::script_run> report_runs;
    for (auto& script : scripts) {
        const stabilize::judged_script judged = stabilize::judge_script(script.seen, script.expected);
        stabilize::write_findings(out, script.seen.name, judged);
        review = review || judged.needs_review();
        json_scripts.push_back(stabilize::findings_json(script.seen, judged));
        report_runs.push_back({script.seen.name, script.seen.host, script.last_log, script.last_verdict,
                               script.last_note, stabilize::unstable_cell_flags(judged)});
        // Comes after the JSON and the report, so that scripts without unstable cells still appear
        // in both.
        if (judged.unstable_cells() == 0) continue;
        std::string screens;
        for (const auto& s : judged.screens) {
            if (s.stability.unstable.empty()) continue;
            screens += (screens.empty() ? "" : ", ") +
                       report::capture_name(script::record_kind::screen, s.expected->number) + " (" +
                       std::to_string(s.stability.unstable.size()) + ")";
            ++blocked_screens;
        }
        blocked += (blocked.empty() ? "" : "; ") + script.seen.name + " " + screens;
        blocked_cells += judged.unstable_cells();
        if (o.write) {
            const bytes screen_file = stabilize::screen_file_with_masks(script.expected, judged);
            if (!replace_files({{script.expected.screen_path, &screen_file}}, err)) status = exit_usage;
        }
    }
    if (!o.json.empty()) {
        const nlohmann::json document = {{"runs", o.runs}, {"written", o.write}, {"scripts", json_scripts}};
        std::ofstream file(o.json, std::ios::binary);
        file << document.dump(2) << "\n";
        // Flushed here because the destructor would hide a failed write; a file that did not open
        // shows up here too.
        if (!file.flush()) status = fail(err, o.json + ": cannot write");
    }
    if (!o.report.empty()) {
        std::string error;
        if (!report::write_report(o.report, report_runs, error)) status = fail(err, o.report + ": " + error);
    }
    if (blocked_cells == 0)
        out << "no unstable cells\n";
    else if (o.write && status == exit_ok)
        out << "blocked out " << plural(blocked_cells, "cell") << " of " << plural(blocked_screens, "screen") << ": "
            << blocked << "\n";
    else
        out << plural(blocked_cells, "unstable cell") << " in " << plural(blocked_screens, "screen") << ": " << blocked
            << (o.write ? "; nothing written" : "; --write blocks them out") << "\n";
    if (status != exit_ok) return status;
    return review ? exit_check_failed : exit_ok;
}

}  // namespace qxdtool
