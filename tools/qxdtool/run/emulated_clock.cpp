#include "tools/qxdtool/run/emulated_clock.h"

#include <cstdlib>
#include <filesystem>

namespace qxdtool::run {

bool can_set_clock() {
    std::error_code ec;
    return std::filesystem::is_regular_file(QXDTOOL_FAKETIME_LIBRARY, ec);
}

std::vector<std::string> clock_environment(const std::string& moment) {
    // "@" starts the clock at the moment and lets it run; without it the clock stands still.
    std::string preload = QXDTOOL_FAKETIME_LIBRARY;
    if (const char* earlier = std::getenv("LD_PRELOAD"); earlier && *earlier) preload += std::string(":") + earlier;
    return {"LD_PRELOAD=" + preload, "FAKETIME=@" + moment, "FAKETIME_DONT_FAKE_MONOTONIC=1"};
}

}  // namespace qxdtool::run
