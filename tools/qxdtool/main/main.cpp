// qxdtool: inspect, render, author, check and play scripts and their screen files on the host.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/host/host_files.h"
#include "tools/qxdtool/run/project_file.h"
#include "tools/qxdtool/run/record_command.h"
#include "tools/qxdtool/run/review_command.h"
#include "tools/qxdtool/run/run_command.h"
#include "tools/qxdtool/stabilize/stabilize_command.h"

namespace {

// Declares the commands to CLI11, parses the command line into local option structures, lets the
// project file complete some of them, and calls the one command that was given. CLI11 stores
// values through references, so the variables bound here must stay in place until parsing is over.
// The raw arguments are also looked at directly, to answer help requests and to choose whose
// wording a usage error gets. Checks that CLI11 cannot express, such as refusing standard input or
// conflicting options, follow after parsing and just before each call.
const char usage_text[] =
    "usage: qxdtool COMMAND ARGUMENTS\n"
    "\n"
    "  dump SCRIPT.QXD               header and every record in words\n"
    "  screens SCRIPT.QXD            each capture of the screen file with its record\n"
    "  build SOURCE.txt -o NAME.QXD  write a script and its screen file from source text\n"
    "  check SCRIPT.QXD              validate a script and its screen file together\n"
    "  text [--records] SCRIPT.QXD   the source text that build turns back into the same files;\n"
    "                                --records leaves the screen file out; source is the same\n"
    "  text NAME.scn                 a screen file alone, each capture's rows as text (git's textconv)\n"
    "  diff A.QXD B.QXD              the differences between two scripts, as their texts\n"
    "  diff [--actual] TARGET...     what differed in the comparisons playback kept actual screens of;\n"
    "                                a target is a script, a list or a folder, as run takes them\n"
    "  accept TARGET... | --failed   take the actual screens as the expected ones: the targets'\n"
    "                                scripts', or those of every script the last run did not pass\n"
    "  accept SCRIPT.QXD [--screen N]... [--palette N]...\n"
    "                                take only the numbered captures\n"
    "  run TARGET...                 play in DOSBox, headless; qxdtool run --help for its options\n"
    "  record SCRIPT.QXD             record in a DOSBox window, set up as run plays;\n"
    "                                qxdtool record --help for its options\n"
    "  stabilize TARGET... [--runs N] [--write]\n"
    "                                play each script N times under other clocks and block out\n"
    "                                the cells that change; qxdtool stabilize --help for its options\n"
    "\n"
    "dump and text read the script and build its source from standard input when\n"
    "given \"-\" (text then writes the records without their captures).\n"
    "The screen file is the script's name with its extension replaced by \"scn\",\n"
    "in any letter case. Exit status: 0 ok, 1 a check failed, a file no text\n"
    "builds, scripts or screens that differ or were not reviewed, or a run that did\n"
    "not pass, 2 usage\n"
    "error or unreadable input. See docs/qxdtool.md, docs/script-text-format.md,\n"
    "docs/runner.md and docs/reports.md.\n";

// For the commands without a usage text of their own; run, record and stabilize report parse
// errors through their own functions instead.
int usage_error(const std::string& message) {
    std::cerr << "qxdtool: " << message << "\n" << usage_text;
    return qxdtool::exit_usage;
}

// The commands that take one script and nothing else.
struct script_command {
    // The name serves three times: to register the command, to word its usage error and to choose
    // the function at the end of main.
    const char* name;
    const char* description;
    std::string script;
    // Null until main registers the command; afterwards it points to a subcommand owned by the
    // CLI::App in main, and its parsed() tells whether this command was given.
    CLI::App* app = nullptr;
};

}  // namespace

// Works in a fixed order: declare the commands, answer help and an empty command line, parse,
// apply the project file, then dispatch. Each command branch returns the exit status of the
// function it calls.
int main(int argc, char** argv) {
    CLI::App app{"qxdtool"};
    // Each command answers a usage error with its own sentence, so CLI11's
    // help and messages are only used where they are the command's own (run, record).
    app.set_help_flag();
    // Makes a command line that names no command a parse error, so dispatch starts with a command
    // chosen.
    app.require_subcommand(1);

    script_command one_script[] = {
        {"dump", "header and every record in words", {}},
        {"screens", "each capture of the screen file with its record", {}},
        {"check", "validate a script and its screen file together", {}},
    };
    // Iterates by reference because add_option binds to c.script: a copy would be gone by the time
    // the command line is parsed.
    for (auto& c : one_script) {
        c.app = app.add_subcommand(c.name, c.description);
        c.app->set_help_flag();
        c.app->add_option("script", c.script)->required();
    }

    std::string text_script;
    bool records_only = false;
    CLI::App* text = app.add_subcommand("text", "the source text that build turns back into the same files");
    // Both names lead to the same subcommand, so nothing after parsing has to tell "source" from
    // "text".
    text->alias("source");
    text->set_help_flag();
    text->add_flag("--records", records_only);
    text->add_option("script", text_script)->required();

    std::string source, output;
    CLI::App* build = app.add_subcommand("build", "write a script and its screen file from source text");
    build->set_help_flag();
    build->add_option("source", source)->required();
    build->add_option("-o", output)->required();

    qxdtool::review_options diff_review;
    bool diff_actual = false;
    CLI::App* diff = app.add_subcommand("diff", "two scripts as text, or a run's actual screens");
    diff->set_help_flag();
    diff->add_option("targets", diff_review.targets)->required();
    diff->add_flag("--actual", diff_actual);
    qxdtool::review_options accept_review;
    CLI::App* accept = app.add_subcommand("accept", "take the actual screens as the expected ones");
    accept->set_help_flag();
    // Not marked as required, because --failed stands in for the targets. The rule that exactly
    // one of the two is given is checked after parsing.
    accept->add_option("targets", accept_review.targets);
    accept->add_flag("--failed", accept_review.failed);
    // Captures are numbered from 1 in 16 bits, hence the range. take_all gathers repeated options,
    // so "--screen 2 --screen 5" yields both numbers.
    accept->add_option("--screen", accept_review.screens)->check(CLI::Range(1, 65535))->take_all();
    accept->add_option("--palette", accept_review.palettes)->check(CLI::Range(1, 65535))->take_all();
    // A list's names are looked for in the program's folder too, as run finds them.
    for (auto [command, review] : {std::pair{diff, &diff_review}, std::pair{accept, &accept_review}}) {
        // The pair holds pointers, so the options write into diff_review and accept_review
        // themselves and not into copies made for the loop.
        command->add_option("--config", review->config);
        command->add_option("--dir", review->dir);
    }

    qxdtool::run_options run_options;
    CLI::App* run = qxdtool::add_run_command(app, run_options);
    qxdtool::record_options record_options;
    CLI::App* record = qxdtool::add_record_command(app, record_options);
    qxdtool::stabilize_options stabilize_options;
    CLI::App* stabilize = qxdtool::add_stabilize_command(app, stabilize_options);

    std::vector<std::string> args(argv + 1, argv + argc);
    const bool asks_for_run = !args.empty() && args[0] == "run";
    const bool asks_for_record = !args.empty() && args[0] == "record";
    const bool asks_for_stabilize = !args.empty() && args[0] == "stabilize";
    // These three have help of their own, which CLI11 raises during parsing. For the rest the scan
    // comes before parsing, so --help prints the general usage even when the other arguments are
    // incomplete.
    if (!asks_for_run && !asks_for_record && !asks_for_stabilize) {
        for (const auto& a : args) {
            if (a == "--help" || a == "-h") {
                std::cout << usage_text;
                return qxdtool::exit_ok;
            }
        }
    }
    // Comes before parsing, because the last error message in the handler below reads args[0].
    if (args.empty()) return usage_error("no command given");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp is itself a ParseError, so its handler has to stand first or a help request
        // would be reported as a usage error.
        std::cout << (asks_for_record ? record : asks_for_stabilize ? stabilize : run)->help();
        return qxdtool::exit_ok;
    } catch (const CLI::ParseError& e) {
        // Decided by the first raw argument and not by parsed(), so these commands word their own
        // errors however far the parse got.
        if (asks_for_run) return qxdtool::run_usage_error(e.what());
        if (asks_for_record) return qxdtool::record_usage_error(e.what());
        if (asks_for_stabilize) return qxdtool::stabilize_usage_error(e.what());
        // A subcommand counts as parsed once its name has been met, even if its arguments then
        // fail. That is how the handler knows which command the error belongs to.
        if (build->parsed()) return usage_error("build needs SOURCE.txt -o NAME.QXD");
        if (text->parsed()) return usage_error("text needs exactly one script, after --records if given");
        if (diff->parsed()) return usage_error("diff needs two scripts, or scripts, lists and folders to review");
        if (accept->parsed()) {
            const std::string what = e.what();
            // Separates a bad number from a wrong set of arguments by the type of the exception.
            // The message text then tells which option it was: "--palette 0" fails the range check
            // with a message naming --palette, so that name is used in the answer.
            if (dynamic_cast<const CLI::ValidationError*>(&e) || dynamic_cast<const CLI::ConversionError*>(&e))
                return usage_error(std::string(what.find("--palette") != std::string::npos ? "--palette" : "--screen") +
                                   " needs a number from 1 to 65535");
            return usage_error(
                "accept needs scripts, lists or folders, or --failed; --screen N or --palette N after one script");
        }
        for (const auto& c : one_script)
            if (c.app->parsed()) return usage_error(std::string(c.name) + " needs exactly one script");
        // No subcommand was recognised, so the first argument is reported as the unknown name.
        return usage_error("unknown command '" + args[0] + "'");
    }

    // The project file fills in what the command line left out, for the one command given.
    for (auto [command, config] :
         {std::pair{run, &run_options.program.config}, std::pair{record, &record_options.program.config},
          std::pair{diff, &diff_review.config}, std::pair{accept, &accept_review.config}}) {
        // Only the command that was given is completed; the other option structures stay as they
        // were initialised.
        if (!command->parsed()) continue;
        std::string error;
        // Runs after parsing, since only then is it known which options the command line has
        // already set. A failure ends the program before any command starts.
        if (!qxdtool::apply_project_file(*config, *command, {run, record}, error)) {
            std::cerr << "qxdtool: " << command->get_name() << ": " << error << "\n";
            return qxdtool::exit_usage;
        }
    }

    if (run->parsed()) return qxdtool::run_run(run_options, std::cout, std::cerr);
    if (record->parsed()) return qxdtool::run_record(record_options, std::cout, std::cerr);
    if (stabilize->parsed()) return qxdtool::run_stabilize(stabilize_options, std::cout, std::cerr);
    if (build->parsed()) {
        // CLI11 takes "-" as an ordinary value, so it has to be refused here: two files are
        // written, and both need names.
        if (output == qxdtool::standard_input)
            return usage_error("build writes a script and its screen file; -o needs a file name");
        return qxdtool::run_build(source, output, std::cerr);
    }
    if (text->parsed()) return qxdtool::run_text(text_script, records_only, std::cout, std::cerr);
    if (diff->parsed()) {
        const auto& targets = diff_review.targets;
        // Two scripts are compared with each other, as before there were targets.
        auto is_script = [](const std::string& t) {
            // The length test keeps substr in range and demands something before the extension:
            // "a.qxd" passes with five characters, ".QXD" alone does not.
            return t.size() > 4 && qxdtool::equal_ignoring_case(t.substr(t.size() - 4), ".QXD");
        };
        // Exactly two script names without --actual mean a comparison of their texts. Adding
        // --actual, or giving one script, three, a list or a folder, selects the review of actual
        // screens instead.
        if (!diff_actual && targets.size() == 2 && is_script(targets[0]) && is_script(targets[1]))
            return qxdtool::run_diff_scripts(targets[0], targets[1], std::cout, std::cerr);
        // A review looks for files beside the script, so a script from standard input has no place
        // here.
        for (const auto& t : targets)
            if (t == qxdtool::standard_input) return usage_error("diff needs the script's file name");
        return qxdtool::run_diff_targets(diff_review, isatty(STDOUT_FILENO) == 1, std::cout, std::cerr);
    }
    if (accept->parsed()) {
        for (const auto& t : accept_review.targets)
            if (t == qxdtool::standard_input) return usage_error("accept needs the script's file name");
        // True in both wrong cases: --failed together with targets (true == true), and neither of
        // them (false == false). Exactly one of the two passes.
        if (accept_review.failed == !accept_review.targets.empty())
            return usage_error("accept needs scripts, lists or folders, or --failed (not both)");
        return qxdtool::run_accept_targets(accept_review, std::cout, std::cerr);
    }
    for (const auto& c : one_script) {
        if (!c.app->parsed()) continue;
        const std::string name = c.name;
        if (name == "dump") return qxdtool::run_dump(c.script, std::cout, std::cerr);
        // dump has returned above because it can read standard input; the remaining two need a
        // file name.
        if (c.script == qxdtool::standard_input)
            return usage_error(name + " needs the script's file name, to find its screen file beside it");
        if (name == "screens") return qxdtool::run_screens(c.script, isatty(STDOUT_FILENO) == 1, std::cout, std::cerr);
        return qxdtool::run_check(c.script, std::cout, std::cerr);
    }
    return usage_error("no command given");
}
