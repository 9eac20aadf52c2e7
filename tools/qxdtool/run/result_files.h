// The run's results for CI: JUnit XML and JSON.
#pragma once

#include <string>
#include <vector>

#include "tools/qxdtool/run/runner.h"

namespace qxdtool::run {

// One test suite per target and one test case per script; each failing log
// line a failure carrying it, and a script that did not play to its end an
// error. False, with `error` set, when the file cannot be written.
bool write_junit(const std::string& path, const std::vector<suite>& plans, const std::vector<script_result>& results,
                 std::string& error);

bool write_json(const std::string& path, const std::vector<suite>& plans, const std::vector<script_result>& results,
                std::string& error);

}  // namespace qxdtool::run
