// qxdtool: inspect, render, author and check scripts and their screen files on the host.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/qxdtool/commands.h"

namespace {

const char usage_text[] =
    "usage: qxdtool COMMAND ARGUMENTS\n"
    "\n"
    "  dump SCRIPT.QXD             header and every record in words\n"
    "  screens SCRIPT.QXD          each capture of the screen file with its record\n"
    "  build SPEC.txt -o NAME.QXD  write a script and its screen file from a text description\n"
    "  check SCRIPT.QXD            validate a script and its screen file together\n"
    "\n"
    "The screen file is the script's path with its last three letters replaced by \"scn\".\n"
    "Exit status: 0 ok, 1 a check failed, 2 usage error or unreadable input.\n"
    "See docs/qxdtool.md and docs/script-text-format.md.\n";

int usage_error(const std::string& message) {
    std::cerr << "qxdtool: " << message << "\n" << usage_text;
    return qxdtool::exit_usage;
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
        if (args.size() != 4 || args[2] != "-o") return usage_error("build needs SPEC.txt -o NAME.QXD");
        return qxdtool::run_build(args[1], args[3], std::cerr);
    }
    if (args.size() != 2) return usage_error(command + " needs exactly one script");
    if (command == "dump") return qxdtool::run_dump(args[1], std::cout, std::cerr);
    if (command == "screens") return qxdtool::run_screens(args[1], isatty(STDOUT_FILENO) == 1, std::cout, std::cerr);
    if (command == "check") return qxdtool::run_check(args[1], std::cout, std::cerr);
    return usage_error("unknown command '" + command + "'");
}
