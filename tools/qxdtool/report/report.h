// The HTML report of a run: each script's verdict and log, and for every
// comparison with an actual capture its expected, actual and difference pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qxdtool::report {

struct script_run {
    std::string name;  // as the list names it ("A.QXD")
    std::filesystem::path
        script;           // the host script; its screen file and actual-screens file beside it, any letter case
    std::string log;      // this script's part of the log, as written
    std::string verdict;  // "passed", "failed", "cannot open", "incompatible", "timed out"
    std::string note;     // why it did not play or what went wrong around it; "" when nothing did
    // Per screen number, the cells that changed from run to run (qxdtool
    // stabilize), a flag per cell of the expected screen, row by row.
    std::map<uint16_t, std::vector<bool>> unstable = {};
};

// Why a script did not play, for every output: its note, or else the log's
// last line ("File A.QXD is not compatible with this revision"), or that it left no log.
std::string reason_not_played(const std::string& note, const std::string& log);

// Writes DIR/index.html and, per screen comparison with an actual capture,
// expected/actual/difference PNGs. A script whose captures cannot be read
// gets the reason in its section. False with `error` set when DIR cannot be
// written or the console font cannot be read (the page is still written).
bool write_report(const std::filesystem::path& dir, const std::vector<script_run>& runs, std::string& error);

// The same with another console font, for fonts other than the default.
bool write_report(const std::filesystem::path& dir, const std::vector<script_run>& runs, const std::string& font_path,
                  std::string& error);

}  // namespace qxdtool::report
