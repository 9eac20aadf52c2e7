// The runner's last results, kept in the current folder: what --last-failed
// plays again, what accept --failed takes and what diff knows passed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/qxdtool/run/runner.h"

namespace qxdtool::run {

constexpr char last_run_file[] = ".qxdtool-last-run.json";

struct last_script {
    std::filesystem::path target;  // the list or script the run was given
    bool in_list = false;
    size_t index = 0;  // its place among the list's names
    std::string name;
    std::filesystem::path script;  // empty when it was not found
    std::string verdict;
};

bool write_last_run(const std::filesystem::path& file, const std::vector<suite>& plans,
                    const std::vector<script_result>& results, std::string& error);

// False, with `error` set, when the file cannot be read or is not one the runner wrote.
bool read_last_run(const std::filesystem::path& file, std::vector<last_script>& scripts, std::string& error);

// The suites of the scripts that did not pass: each list again with only
// those of its names, each script alone.
bool plan_last_failed(const std::vector<last_script>& scripts, const std::filesystem::path& drive_c,
                      std::vector<suite>& suites, std::string& error);

// What the last run says of `script`: its verdict, or "" when it did not play it.
std::string last_verdict(const std::vector<last_script>& scripts, const std::filesystem::path& script);

}  // namespace qxdtool::run
