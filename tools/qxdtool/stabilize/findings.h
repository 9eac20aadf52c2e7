// What the runs of stabilize saw of one script, judged screen by screen, in
// words, as proposed masks in JSON, and written into its screen file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/qxdtool/report/comparisons.h"
#include "tools/qxdtool/run/script_log.h"
#include "tools/qxdtool/stabilize/unstable_cells.h"

namespace qxdtool::stabilize {

struct script_observations {
    std::string name;            // as the list names it
    std::filesystem::path host;  // the script
    // Per screen number, the screen each run that compared it saw.
    std::map<uint16_t, std::vector<report::screen>> screens;
    // Per palette number, the runs that compared it and those in which it failed.
    std::map<uint16_t, unsigned> palette_runs, palette_failures;
};

// Adds one run's comparisons from its log: a comparison with an actual
// capture saw that screen; one that passed without saw the expected screen;
// one that failed without (no capture could be read) saw nothing usable.
// `captures` is the script's, with the actual-screens file of that run.
void observe_run(script_observations& seen, const run::log_outcome& outcome, const report::script_captures& captures);

struct judged_screen {
    const report::expected_capture* expected;
    screen_stability stability;
    script::blockout_mask mask;  // the proposed one
};

struct judged_script {
    std::vector<judged_screen> screens;  // those compared in some run, in script order
    std::map<uint16_t, unsigned> palette_runs, palette_failures;

    unsigned unstable_cells() const;
    // A real difference, or one no mask covers: size, cursor, palette.
    bool needs_review() const;
};

judged_script judge_script(const script_observations& seen, const report::script_captures& expected);

// One line per unstable field, real difference, and size, cursor or palette
// that did not stay as expected.
void write_findings(std::ostream& out, const std::string& name, const judged_script& judged);

// The proposed masks of every screen compared, as the text form's mask rows.
nlohmann::json findings_json(const script_observations& seen, const judged_script& judged);

// The screen file with each judged screen's capture written with its
// proposed mask; its cells are unchanged.
bytes screen_file_with_masks(const report::script_captures& captures, const judged_script& judged);

// Per screen number, a flag per cell that is unstable, for the report.
std::map<uint16_t, std::vector<bool>> unstable_cell_flags(const judged_script& judged);

}  // namespace qxdtool::stabilize
