// qxdtool diff and accept over the targets run takes: the actual screens
// each script's last run left beside it, reviewed or taken as expected.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace qxdtool {

struct review_options {
    std::vector<std::string> targets;         // scripts, lists and folders
    std::string config, dir;                  // as run reads them, for a list's names
    bool failed = false;                      // accept: every script the last run here did not pass
    std::vector<uint16_t> screens, palettes;  // accept: of one script only
};

// Each script's differences; a script without actual screens counts as
// reviewed only when the last run here passed it. 0 when nothing is left to
// review, 1 when something differs or was not played, 2 for unreadable input.
int run_diff_targets(const review_options& options, bool colour, std::ostream& out, std::ostream& err);

// Takes the actual screens of the targets' scripts, or with `failed` those
// of the last run's, as the expected ones.
int run_accept_targets(const review_options& options, std::ostream& out, std::ostream& err);

}  // namespace qxdtool
