#include "tools/qxdtool/run/emulated_clock.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace qxdtool::run {

bool can_set_clock() {
    std::error_code ec;
    return std::filesystem::is_regular_file(QXDTOOL_FAKETIME_LIBRARY, ec);
}

bool is_valid_moment(const std::string& moment) {
    unsigned year, month, day, hour, minute, second;
    char end;
    if (moment.size() != 19 ||
        std::sscanf(moment.c_str(), "%4u-%2u-%2u %2u:%2u:%2u%c", &year, &month, &day, &hour, &minute, &second, &end) != 6)
        return false;
    static const unsigned month_days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0;  // 2000 is one; 1900 and 2100 are out of range
    if (year < 1980 || year > 2099 || month < 1 || month > 12 || day < 1) return false;
    if (day > month_days[month - 1] || (month == 2 && day == 29 && !leap)) return false;
    return hour < 24 && minute < 60 && second < 60;
}

std::vector<std::string> clock_environment(const std::string& moment) {
    // "@" starts the clock at the moment and lets it run; without it the clock stands still.
    std::string preload = QXDTOOL_FAKETIME_LIBRARY;
    if (const char* earlier = std::getenv("LD_PRELOAD"); earlier && *earlier) preload += std::string(":") + earlier;
    return {"LD_PRELOAD=" + preload, "FAKETIME=@" + moment, "FAKETIME_DONT_FAKE_MONOTONIC=1"};
}

}  // namespace qxdtool::run
