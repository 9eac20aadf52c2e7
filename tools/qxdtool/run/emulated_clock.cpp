/*
 * Works out what a program needs to run on a shifted clock: whether the preload library is there,
 * the LD_PRELOAD entry that names it, and the offset in seconds from now to a wanted moment.
 */
#include "tools/qxdtool/run/emulated_clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace qxdtool::run {

bool can_set_clock() {
    std::error_code ec;
    return std::filesystem::is_regular_file(QXDTOOL_FAKETIME_LIBRARY, ec);
}

std::string faketime_preload() {
    std::string preload = std::string("LD_PRELOAD=") + QXDTOOL_FAKETIME_LIBRARY;
    if (const char* earlier = std::getenv("LD_PRELOAD"); earlier && *earlier) preload += std::string(":") + earlier;
    return preload;
}

std::string clock_offset(const std::string& moment) {
    std::tm when{};
    char end = 0;
    // The seventh conversion must not match: trailing text, as in "2030-01-02 03:04:05x", fills
    // `end`, makes the count 7 and gives "+0".
    if (moment.empty() || std::sscanf(moment.c_str(), "%d-%d-%d %d:%d:%d%c", &when.tm_year, &when.tm_mon, &when.tm_mday,
                                      &when.tm_hour, &when.tm_min, &when.tm_sec, &end) != 6)
        return "+0";
    when.tm_year -= 1900;
    when.tm_mon -= 1;
    // -1 has mktime find out itself whether daylight saving applies at that local time.
    when.tm_isdst = -1;
    const std::time_t target = std::mktime(&when);
    if (target == std::time_t(-1)) return "+0";
    const long long seconds = static_cast<long long>(target) - static_cast<long long>(std::time(nullptr));
    return (seconds < 0 ? "" : "+") + std::to_string(seconds);
}

}  // namespace qxdtool::run
