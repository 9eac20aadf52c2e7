// qxdtool: inspect, render, author and check scripts and their screen files on the host.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tools/qxdtool/commands.h"

namespace {

// Picks a command from the raw argument list by hand and passes its file names to the matching
// run_ function, whose result becomes the exit status. A help request anywhere in the list wins.
// After that, commands with argument shapes of their own are settled first, and what is left must
// be a known name followed by one script. Each refusal in main goes through usage_error, which
// prints this text to standard error.
const char usage_text[] =
    "usage: qxdtool COMMAND ARGUMENTS\n"
    "\n"
    "  dump SCRIPT.QXD               header and every record in words\n"
    "  screens SCRIPT.QXD            each capture of the screen file with its record\n"
    "  build SOURCE.txt -o NAME.QXD  write a script and its screen file from source text\n"
    "  check SCRIPT.QXD              validate a script and its screen file together\n"
    "  text [--records] SCRIPT.QXD   the source text that build turns back into the same files;\n"
    "                                --records leaves the screen file out; source is the same\n"
    "  diff A.QXD B.QXD              the differences between two scripts, as their texts\n"
    "\n"
    "dump and text read the script and build its source from standard input when\n"
    "given \"-\" (text then writes the records without their captures).\n"
    "The screen file is the script's name with its extension replaced by \"scn\",\n"
    "in any letter case. Exit status: 0 ok, 1 a check failed, a file no text\n"
    "builds, or scripts that differ, 2 usage error or unreadable input.\n"
    "See docs/qxdtool.md and docs/script-text-format.md.\n";

// Returns the exit status as well as printing, so that main can refuse and leave in one statement.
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
    // Has to come before args[0] is read, which an empty list does not have.
    if (args.empty()) return usage_error("no command given");
    const std::string command = args[0];
    if (command == "build") {
        // The order is fixed: "build A.txt -o B.QXD" gives four entries, so args[2] must be "-o"
        // and args[3] is the output name.
        if (args.size() != 4 || args[2] != "-o") return usage_error("build needs SOURCE.txt -o NAME.QXD");
        if (args[3] == qxdtool::standard_input)
            return usage_error("build writes a script and its screen file; -o needs a file name");
        return qxdtool::run_build(args[1], args[3], std::cerr);
    }
    if (command == "diff" && args.size() == 3) return qxdtool::run_diff_scripts(args[1], args[2], std::cout, std::cerr);
    if (command == "diff" && args.size() > 3) return usage_error("diff needs two scripts");
    if ((command == "text" || command == "source") && args.size() == 3 && args[1] == "--records")
        return qxdtool::run_text(args[2], true, std::cout, std::cerr);
    // Tested before the argument count, so a mistyped name is reported as such however many
    // arguments follow it.
    if (command != "dump" && command != "screens" && command != "check" && command != "source" && command != "text")
        return usage_error("unknown command '" + command + "'");
    if (args.size() != 2) return usage_error(command + " needs exactly one script");
    const std::string& script = args[1];
    if (command == "dump") return qxdtool::run_dump(script, std::cout, std::cerr);
    if (command == "text" || command == "source") return qxdtool::run_text(script, false, std::cout, std::cerr);
    // dump and text have returned by now. The two commands left read a second file, whose name is
    // derived from the script's.
    if (script == qxdtool::standard_input)
        return usage_error(command + " needs the script's file name, to find its screen file beside it");
    if (command == "screens") return qxdtool::run_screens(script, isatty(STDOUT_FILENO) == 1, std::cout, std::cerr);
    return qxdtool::run_check(script, std::cout, std::cerr);
}
