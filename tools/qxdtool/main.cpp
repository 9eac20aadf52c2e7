// qxdtool: inspect, render, author, check and play scripts and their screen files on the host.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <iostream>
#include <string>
#include <vector>

#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/run/run_command.h"

namespace {

const char usage_text[] =
    "usage: qxdtool COMMAND ARGUMENTS\n"
    "\n"
    "  dump SCRIPT.QXD               header and every record in words\n"
    "  screens SCRIPT.QXD            each capture of the screen file with its record\n"
    "  build SOURCE.txt -o NAME.QXD  write a script and its screen file from source text\n"
    "  check SCRIPT.QXD              validate a script and its screen file together\n"
    "  source SCRIPT.QXD             the source text that build turns back into the same files\n"
    "  run SCRIPT.QXD|LIST.QXB       play in DOSBox, headless; qxdtool run --help for its options\n"
    "\n"
    "dump reads the script and build its source from standard input when given \"-\".\n"
    "The screen file is the script's name with its extension replaced by \"scn\",\n"
    "in any letter case. Exit status: 0 ok, 1 a check failed, 2 usage error or\n"
    "unreadable input. See docs/qxdtool.md, docs/script-text-format.md and docs/runner.md.\n";

int usage_error(const std::string& message) {
    std::cerr << "qxdtool: " << message << "\n" << usage_text;
    return qxdtool::exit_usage;
}

// The commands that take one script and nothing else.
struct script_command {
    const char* name;
    const char* description;
    std::string script;
    CLI::App* app = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"qxdtool"};
    // Each command answers a usage error with its own sentence, so CLI11's
    // help and messages are only used where they are the command's own (run).
    app.set_help_flag();
    app.require_subcommand(1);

    script_command one_script[] = {
        {"dump", "header and every record in words", {}},
        {"screens", "each capture of the screen file with its record", {}},
        {"check", "validate a script and its screen file together", {}},
        {"source", "the source text that build turns back into the same files", {}},
    };
    for (auto& c : one_script) {
        c.app = app.add_subcommand(c.name, c.description);
        c.app->set_help_flag();
        c.app->add_option("script", c.script)->required();
    }
    std::string source, output;
    CLI::App* build = app.add_subcommand("build", "write a script and its screen file from source text");
    build->set_help_flag();
    build->add_option("source", source)->required();
    build->add_option("-o", output)->required();

    qxdtool::run_options run_options;
    CLI::App* run = qxdtool::add_run_command(app, run_options);

    std::vector<std::string> args(argv + 1, argv + argc);
    const bool asks_for_run = !args.empty() && args[0] == "run";
    if (!asks_for_run) {
        for (const auto& a : args) {
            if (a == "--help" || a == "-h") {
                std::cout << usage_text;
                return qxdtool::exit_ok;
            }
        }
    }
    if (args.empty()) return usage_error("no command given");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << run->help();
        return qxdtool::exit_ok;
    } catch (const CLI::ParseError& e) {
        if (asks_for_run) return qxdtool::run_usage_error(e.what());
        if (build->parsed()) return usage_error("build needs SOURCE.txt -o NAME.QXD");
        for (const auto& c : one_script)
            if (c.app->parsed()) return usage_error(std::string(c.name) + " needs exactly one script");
        return usage_error("unknown command '" + args[0] + "'");
    }

    if (run->parsed()) return qxdtool::run_run(run_options, std::cout, std::cerr);
    if (build->parsed()) {
        if (output == qxdtool::standard_input)
            return usage_error("build writes a script and its screen file; -o needs a file name");
        return qxdtool::run_build(source, output, std::cerr);
    }
    for (const auto& c : one_script) {
        if (!c.app->parsed()) continue;
        const std::string name = c.name;
        if (name == "dump") return qxdtool::run_dump(c.script, std::cout, std::cerr);
        if (c.script == qxdtool::standard_input)
            return usage_error(name + " needs the script's file name, to find its screen file beside it");
        if (name == "screens")
            return qxdtool::run_screens(c.script, isatty(STDOUT_FILENO) == 1, std::cout, std::cerr);
        if (name == "source") return qxdtool::run_source(c.script, std::cout, std::cerr);
        return qxdtool::run_check(c.script, std::cout, std::cerr);
    }
    return usage_error("no command given");
}
