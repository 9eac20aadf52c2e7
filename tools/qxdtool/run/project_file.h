// The project file: qxdtool.toml in the current folder, or --config's file,
// holds what a project would otherwise type after every run and record:
// any of their long options by name, the environment (an [env] table) and
// DOSBox's settings (a [dosbox] table of section.key = value). Options
// only one command has may stand in a [run] or [record] table.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace qxdtool {

constexpr char project_file_name[] = "qxdtool.toml";

// Gives `command` what the project file holds for it, where its command line
// did not say otherwise (the file's repeated values come before the command
// line's). `given` is --config's value; without it qxdtool.toml is read when
// there is one. A key is an option of one of `commands` (run and record). False,
// with `error` naming the file and the key, for a file that cannot be read or
// holds what no command takes.
bool apply_project_file(const std::string& given, CLI::App& command, const std::vector<const CLI::App*>& commands,
                        std::string& error);

}  // namespace qxdtool
