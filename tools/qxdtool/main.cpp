// qxdtool: inspect, render, author and check scripts and their screen files on the host.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "tools/qxdtool/commands.h"

namespace {

const char usage_text[] =
    "usage: qxdtool COMMAND ARGUMENTS\n"
    "\n"
    "  dump SCRIPT.QXD               header and every record in words\n"
    "  screens SCRIPT.QXD            each capture of the screen file with its record\n"
    "  build SOURCE.txt -o NAME.QXD  write a script and its screen file from source text\n"
    "  check SCRIPT.QXD              validate a script and its screen file together\n"
    "  source SCRIPT.QXD             the source text that build turns back into the same files\n"
    "  diff SCRIPT.QXD               what differed in the comparisons playback kept actual screens of\n"
    "  accept SCRIPT.QXD [--screen N]... [--palette N]...\n"
    "                                take the actual screens as the expected ones (all when none named)\n"
    "\n"
    "dump reads the script and build its source from standard input when given \"-\".\n"
    "The screen file is the script's name with its extension replaced by \"scn\",\n"
    "in any letter case. Exit status: 0 ok, 1 a check failed, 2 usage error or\n"
    "unreadable input. See docs/qxdtool.md and docs/script-text-format.md.\n";

int usage_error(const std::string& message) {
    std::cerr << "qxdtool: " << message << "\n" << usage_text;
    return qxdtool::exit_usage;
}

// accept SCRIPT.QXD [--screen N]... [--palette N]...
int accept_command(const std::vector<std::string>& args) {
    std::string script;
    std::vector<uint16_t> screens, palettes;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--screen" || args[i] == "--palette") {
            char* end = nullptr;
            unsigned long n = i + 1 < args.size() ? std::strtoul(args[i + 1].c_str(), &end, 10) : 0;
            if (!end || *end != '\0' || args[i + 1].empty() || n < 1 || n > 65535)
                return usage_error(args[i] + " needs a number from 1 to 65535");
            (args[i] == "--screen" ? screens : palettes).push_back(uint16_t(n));
            ++i;
        } else if (script.empty() && args[i] != qxdtool::standard_input && args[i][0] != '-') {
            script = args[i];
        } else {
            return usage_error("accept needs one SCRIPT.QXD, then --screen N or --palette N");
        }
    }
    if (script.empty()) return usage_error("accept needs one SCRIPT.QXD");
    return qxdtool::run_accept(script, screens, palettes, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << usage_text;
            return qxdtool::exit_ok;
        }
    }
    if (args.empty()) return usage_error("no command given");
    const std::string command = args[0];
    if (command == "build") {
        if (args.size() != 4 || args[2] != "-o") return usage_error("build needs SOURCE.txt -o NAME.QXD");
        if (args[3] == qxdtool::standard_input)
            return usage_error("build writes a script and its screen file; -o needs a file name");
        return qxdtool::run_build(args[1], args[3], std::cerr);
    }
    if (command == "diff" && args.size() == 2) {
        if (args[1] == qxdtool::standard_input) return usage_error("diff needs the script's file name");
        return qxdtool::run_diff_actual(args[1], isatty(STDOUT_FILENO) == 1, std::cout, std::cerr);
    }
    if (command == "accept") return accept_command(args);
    if (command != "dump" && command != "screens" && command != "check" && command != "source")
        return usage_error("unknown command '" + command + "'");
    if (args.size() != 2) return usage_error(command + " needs exactly one script");
    const std::string& script = args[1];
    if (command == "dump") return qxdtool::run_dump(script, std::cout, std::cerr);
    if (script == qxdtool::standard_input)
        return usage_error(command + " needs the script's file name, to find its screen file beside it");
    if (command == "screens") return qxdtool::run_screens(script, isatty(STDOUT_FILENO) == 1, std::cout, std::cerr);
    if (command == "source") return qxdtool::run_source(script, std::cout, std::cerr);
    return qxdtool::run_check(script, std::cout, std::cerr);
}
