// The end-to-end tests start DOSBox as qxdtool run does: this writes the
// configuration qxdtool's own code makes for the given settings and start-up
// lines, and prints how to start DOSBox on it, as JSON:
//   {"argv": [...], "set": ["NAME=VALUE", ...], "unset": [...], "fatal_error": "..."}
//   dosbox_start --conf FILE [--display headless|window] [--set SECTION.KEY=VALUE]... [--] LINE...
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "tools/qxdtool/run/dosbox_session.h"

int main(int argc, char** argv) {
    namespace run = qxdtool::run;
    CLI::App app("the DOSBox configuration and command line of qxdtool run, for the end-to-end tests");
    std::string conf, display = "headless", program = "dosbox";
    std::vector<std::string> settings, lines;
    app.add_option("--conf", conf, "the configuration file to write")->required();
    app.add_option("--display", display)->check(CLI::IsMember({"headless", "window"}));
    app.add_option("--dosbox", program, "the DOSBox program");
    app.add_option("--set", settings)->check(CLI::Validator(run::dosbox_setting_problem, ""));
    app.add_option("lines", lines, "the start-up lines");
    CLI11_PARSE(app, argc, argv);

    const auto mode = display == "window" ? run::session_display::tester_window : run::session_display::headless;
    std::ofstream out(conf, std::ios::binary);
    out << run::dosbox_configuration(mode, settings, lines);
    if (!out.flush()) {
        std::cerr << "dosbox_start: cannot write " << conf << "\n";
        return 1;
    }
    const run::dosbox_start start = run::dosbox_start_for(program, conf, mode);
    std::cout << nlohmann::json{{"argv", start.argv},
                                {"set", start.variables},
                                {"unset", start.removed},
                                {"fatal_error", run::dosbox_fatal_error}}
                     .dump()
              << "\n";
    return 0;
}
