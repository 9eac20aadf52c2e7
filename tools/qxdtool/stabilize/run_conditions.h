// The conditions each run of stabilize plays under, chosen to make a screen
// show what is not stable: the first run keeps the host's clock; the others
// start the emulated clock at moments years apart. The first two of them,
// one just before midnight, differ in their day of the week, their month and
// digit by digit in their dates, times of day and BIOS tick counts for the
// first two minutes of a script.
#pragma once

#include <string>

namespace qxdtool::stabilize {

struct run_condition {
    std::string clock;  // "YYYY-MM-DD hh:mm:ss"; empty: the host's clock
    std::string description() const { return clock.empty() ? "the host's clock" : "the clock from " + clock; }
};

// The condition of run `run` (from 1); further runs take the moments again.
run_condition condition_of_run(unsigned run);

}  // namespace qxdtool::stabilize
