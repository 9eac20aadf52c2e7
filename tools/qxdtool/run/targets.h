// The targets of run, diff and accept: scripts, lists and folders, each
// planned as the suites it stands for, then narrowed by name and by shard.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/qxdtool/run/suite.h"

namespace qxdtool::run {

// A folder stands for every script under it in name order, each a suite of
// its own, and for each list under it played as a list; a script a list of
// the folder names plays in that list only. Version-control folders are not
// looked into. False, with `error` set, for a target that cannot be read.
bool plan_targets(const std::vector<std::string>& targets, const std::filesystem::path& drive_c,
                  std::vector<suite>& suites, std::string& error);

// Keeps the scripts whose name holds `text` in any letter case; a suite
// left with none goes.
void keep_named(std::vector<suite>& suites, const std::string& text);

// Keeps the index-th of every `count` scripts of all the suites together.
void keep_shard(std::vector<suite>& suites, const shard& part);

size_t script_count(const std::vector<suite>& suites);

}  // namespace qxdtool::run
