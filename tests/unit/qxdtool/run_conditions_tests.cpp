// The runs' clocks must make a shown date, time or tick count change in every digit.
#include "tools/qxdtool/stabilize/run_conditions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace qxdtool::stabilize {
namespace {

struct moment {
    std::chrono::sys_days day;
    unsigned seconds;  // since midnight
};

moment parse(const std::string& text) {
    int year;
    unsigned month, day, hour, minute, second;
    EXPECT_EQ(6, std::sscanf(text.c_str(), "%d-%u-%u %u:%u:%u", &year, &month, &day, &hour, &minute, &second)) << text;
    return {std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}},
            hour * 3600 + minute * 60 + second};
}

// The date in both orders DOS programs show, the time of day as DOSBox's
// clock gives it (it runs past 24:00 rather than wrap), and the BIOS tick count.
std::string shown(const moment& m, unsigned elapsed) {
    const std::chrono::year_month_day d{m.day};
    const unsigned s = m.seconds + elapsed;
    char text[96];
    std::snprintf(text, sizeof text, "%02u-%02u-%04d %04d-%02u-%02u %02u:%02u:%02u %07u", unsigned(d.month()),
                  unsigned(d.day()), int(d.year()), int(d.year()), unsigned(d.month()), unsigned(d.day()), s / 3600,
                  s / 60 % 60, s % 60, unsigned(s * 18.206481));
    return text;
}

TEST(RunConditions, TheFirstRunKeepsTheHostsClockAndTheOthersDifferInEveryDigit) {
    EXPECT_EQ("", condition_of_run(1).clock);
    EXPECT_EQ("the host's clock", condition_of_run(1).description());
    const moment a = parse(condition_of_run(2).clock), b = parse(condition_of_run(3).clock);
    EXPECT_GT(a.seconds, 86400u - 60) << "one run passes midnight";
    for (unsigned elapsed = 0; elapsed <= 120; ++elapsed) {
        const std::string x = shown(a, elapsed), y = shown(b, elapsed);
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i] >= '0' && x[i] <= '9') {
                EXPECT_NE(x[i], y[i]) << x << " / " << y << " at " << i;
            }
    }
    EXPECT_NE(std::chrono::weekday{a.day}, std::chrono::weekday{b.day});
    EXPECT_NE(std::chrono::year_month_day{a.day}.month(), std::chrono::year_month_day{b.day}.month());
    // Every further run has a clock of its own, and the moments come round again.
    for (unsigned run = 2; run <= 5; ++run)
        for (unsigned other = run + 1; other <= 5; ++other)
            EXPECT_NE(condition_of_run(run).clock, condition_of_run(other).clock);
    EXPECT_EQ(condition_of_run(2).clock, condition_of_run(6).clock);
}

}  // namespace
}  // namespace qxdtool::stabilize
