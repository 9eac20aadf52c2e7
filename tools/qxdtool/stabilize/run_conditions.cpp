#include "tools/qxdtool/stabilize/run_conditions.h"

#include <iterator>

namespace qxdtool::stabilize {

namespace {

// The first two differ from each other in every digit of the date (either
// order), of hh:mm:ss and of the tick count in 7 decimal digits, whatever
// the two minutes since the start; the first passes midnight.
const char* const moment_table[] = {
    "2031-12-31 23:59:50",
    "1994-06-14 09:13:06",
    "2008-02-29 16:47:33",
    "1987-09-08 05:26:18",
};

}  // namespace

run_condition condition_of_run(unsigned run) {
    if (run <= 1) return {};
    return {moment_table[(run - 2) % std::size(moment_table)]};
}

}  // namespace qxdtool::stabilize
