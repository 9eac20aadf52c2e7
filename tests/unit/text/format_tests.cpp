// The formatter against the host's snprintf where they overlap, and its own rules where they do not.
#include "text/format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace text {
namespace {

// The value goes through snprintf's variable arguments unchecked, so callers cast it to the exact
// type that the conversion reads: int for signed, unsigned for the others.
std::string host_format(const char* format, auto value) {
    char out[256];
    std::snprintf(out, sizeof out, format, value);
    return out;
}

// The host's int is 32 bits, so "l" is dropped for snprintf.
std::string without_l(const char* format) {
    // Dropping every "l" is enough here because none of the formats has that letter in its literal
    // text: "%12ld" becomes "%12d".
    std::string f;
    for (const char* p = format; *p; ++p)
        if (*p != 'l') f += *p;
    return f;
}

// Looks for "d" or "i" anywhere in the format, not just after the "%", so a format with either
// letter in its literal text would be taken for signed. The lists below avoid that.
bool is_signed_conversion(const char* format) {
    std::string f(format);
    return f.find_first_of("di") != std::string::npos;
}

TEST(FormatText, SixteenBitConversionsMatchSnprintf) {
    const char* formats[] = {"%d",  "%i",   "%5d",  "%-6d|", "%06d",  "%+d",   "% d",    "%.3d",   "%8.3d", "%-+7d|",
                             "%hd", "%u",   "%7u",  "%x",    "%X",    "%#x",   "%#X",    "%08x",   "%#08x", "%o",
                             "%#o", "%#5o", "%.0d", "%.0x",  "%#.0o", "%+.0d", "%-#8x|", "[%4.2x]"};
    const int16_t values[] = {0, 1, -1, 7, 42, -42, 255, 4096, 32767, -32768, 0x1234};
    for (const char* format : formats) {
        for (int16_t v : values) {
            char out[64];
            int n = format_text(out, sizeof out, format, v);
            std::string expected =
                is_signed_conversion(format) ? host_format(format, int(v)) : host_format(format, unsigned(uint16_t(v)));
            EXPECT_EQ(expected, out) << format << " of " << v;
            EXPECT_EQ(int(expected.size()), n) << format << " of " << v;
        }
    }
}

TEST(FormatText, LongConversionsMatchSnprintf) {
    const char* formats[] = {"%ld", "%li", "%12ld", "%-12ld|", "%+ld", "%lu", "%lx", "%#lX", "%lo", "%010ld", "%.7lu"};
    const int32_t values[] = {0, 1, -1, 9999, 10000, 100000, 65536, 99990000, 2147483647, -2147483647 - 1, 0x12345678};
    for (const char* format : formats) {
        std::string host = without_l(format);
        for (int32_t v : values) {
            char out[64];
            int n = format_text(out, sizeof out, format, long(v));
            std::string expected = is_signed_conversion(format) ? host_format(host.c_str(), int(v))
                                                                : host_format(host.c_str(), unsigned(v));
            EXPECT_EQ(expected, out) << format << " of " << v;
            EXPECT_EQ(int(expected.size()), n);
        }
    }
}

TEST(FormatText, TextCharactersAndWidthsFromArguments) {
    const struct {
        const char* format;
        std::string expected;
        int (*run)(char*, const char*);
    } cases[] = {
        {"Cannot create %s", "Cannot create A.LOG",
         [](char* o, const char* f) { return format_text(o, 64, f, "A.LOG"); }},
        {"[%8s]", "[   A.LOG]", [](char* o, const char* f) { return format_text(o, 64, f, "A.LOG"); }},
        {"[%-8s]", "[A.LOG   ]", [](char* o, const char* f) { return format_text(o, 64, f, "A.LOG"); }},
        {"[%.3s]", "[A.L]", [](char* o, const char* f) { return format_text(o, 64, f, "A.LOG"); }},
        {"[%*s]", "[  ab]", [](char* o, const char* f) { return format_text(o, 64, f, 4, "ab"); }},
        {"[%*d]", "[7   ]", [](char* o, const char* f) { return format_text(o, 64, f, -4, 7); }},
        {"[%.*s]", "[ab]", [](char* o, const char* f) { return format_text(o, 64, f, 2, "abc"); }},
        {"[%.*d]", "[5]", [](char* o, const char* f) { return format_text(o, 64, f, -1, 5); }},
        {"%c%c%3c", "ok  !", [](char* o, const char* f) { return format_text(o, 64, f, 'o', 'k', '!'); }},
        {"100%% %s", "100% done", [](char* o, const char* f) { return format_text(o, 64, f, "done"); }},
        {"File %s is not compatible with this revision\r\n", "File X.QXD is not compatible with this revision\r\n",
         [](char* o, const char* f) { return format_text(o, 64, f, "X.QXD"); }},
    };
    for (const auto& c : cases) {
        char out[64];
        int n = c.run(out, c.format);
        EXPECT_EQ(c.expected, out) << c.format;
        EXPECT_EQ(int(c.expected.size()), n) << c.format;
    }
}

TEST(FormatText, StringConversionsMatchSnprintf) {
    // Width and precision are tried apart and together. In "[%8.2s]" the text is cut first and the
    // padding counts what is left, so "A.LOG" gives six spaces and "A.".
    for (const char* format : {"%s", "[%8s]", "[%-8s]", "[%.3s]", "[%8.2s]", "[%-3s]", "%s%%"}) {
        for (const char* text : {"", "A", "A.LOG", "C:\\SCRIPTS\\DEMO1.scn"}) {
            char out[64];
            int n = format_text(out, sizeof out, format, text);
            EXPECT_EQ(host_format(format, text), out) << format << " of " << text;
            EXPECT_EQ(int(host_format(format, text).size()), n);
        }
    }
}

TEST(FormatText, WordFFFFIsMinusOneSignedAnd65535Unsigned) {
    char out[16];
    // The int 65535 is reduced to its low word, and "%d" then reads 0xFFFF as a signed 16-bit
    // number.
    EXPECT_EQ(2, format_text(out, sizeof out, "%d", 0xFFFF));
    EXPECT_STREQ("-1", out);
    EXPECT_EQ(5, format_text(out, sizeof out, "%u", 0xFFFF));
    EXPECT_STREQ("65535", out);
    // Without "l" only the low word of a wider value counts.
    EXPECT_EQ(1, format_text(out, sizeof out, "%u", 0x10005L));
    EXPECT_STREQ("5", out);
}

TEST(FormatText, CountOfCharactersSoFarIsStored) {
    char out[32];
    // Both start at -5, a count that cannot occur, so a "%n" that stored nothing would show.
    int16_t first = -5, second = -5;
    // The counts are taken as the format is walked: 2 after "ab", 7 after "abcdefg". The "12" that
    // follows only shows in the result, 9. "%n" itself produces no characters.
    EXPECT_EQ(9, format_text(out, sizeof out, "ab%ncdefg%n%d", &first, &second, 12));
    EXPECT_STREQ("abcdefg12", out);
    EXPECT_EQ(2, first);
    EXPECT_EQ(7, second);
}

TEST(FormatText, FaultsReturnMinusOneAndLeaveTerminatedText) {
    // Each row expects the text produced before the fault. In "%d and %d" with one argument, the
    // first number and the literal text are already out when the second conversion finds nothing
    // to take.
    const struct {
        const char* name;
        int (*run)(char*);
        const char* partial;
    } cases[] = {
        {"unknown conversion q", [](char* o) { return format_text(o, 32, "abc%q", 1); }, "abc"},
        {"format ends after %", [](char* o) { return format_text(o, 32, "abc%"); }, "abc"},
        {"format ends in a width", [](char* o) { return format_text(o, 32, "x%-08"); }, "x"},
        {"floating conversion", [](char* o) { return format_text(o, 32, "%f", 1); }, ""},
        {"missing argument", [](char* o) { return format_text(o, 32, "%d and %d", 1); }, "1 and "},
        {"number where text is wanted", [](char* o) { return format_text(o, 32, "%s", 5); }, ""},
        {"text where a number is wanted", [](char* o) { return format_text(o, 32, "%x", "a"); }, ""},
        {"star without argument", [](char* o) { return format_text(o, 32, "%*d"); }, ""},
    };
    for (const auto& c : cases) {
        char out[32];
        // The array is not initialised, so the comparison of the partial text also proves that a
        // terminator was written after the fault.
        EXPECT_EQ(format_failed, c.run(out)) << c.name;
        EXPECT_STREQ(c.partial, out) << c.name;
    }
    // %n stores through a pointer: a number in its place is a fault.
    char out[8];
    EXPECT_EQ(format_failed, format_text(out, sizeof out, "%n", 3));
}

TEST(FormatText, OutputIsCutAtTheBufferAndStillTerminated) {
    char out[8];
    // A known filler makes a write past the given capacity visible, although the array itself is
    // larger than that capacity.
    for (char& c : out) c = '#';
    // Capacity 6 leaves room for five characters and the NUL. The result is still the full length,
    // 14 for "Cannot create " plus 5 for "A.LOG".
    EXPECT_EQ(19, format_text(out, 6, "Cannot create %s", "A.LOG"));
    EXPECT_STREQ("Canno", out);
    EXPECT_EQ('#', out[6]) << "nothing past the capacity is touched";
    // With capacity 0 not even a terminator is stored, so the "C" of the previous call must
    // survive while the length is still counted.
    EXPECT_EQ(3, format_text(out, 0, "abc"));
    EXPECT_EQ('C', out[0]);
    char wide[16];
    // The width is clamped to 30000 while it is read. The number would come last, after 29999
    // spaces, so the 15 characters that fit are all spaces.
    EXPECT_EQ(30000, format_text(wide, sizeof wide, "%99999d", 1)) << "widths are bounded";
    EXPECT_EQ(std::string(15, ' '), wide);
}

struct parse_case {
    const char* text;
    const char* result_at;  // rest of the text after the number, nullptr on failure
    // Not compared in the rows that fail, where the variable must keep its earlier content
    // instead.
    int16_t value;
};

TEST(ParseSigned, SignsDigitsAndLimits) {
    // The failures come from two checks: 65536 and 70000 exceed the unsigned parser's range, while
    // 40000 and -32769 pass it and are refused by the signed limit. In "--1" only one sign is
    // taken, so the number has no digits, reads as 0 and stops at "-1".
    const parse_case cases[] = {
        {"-12x", "x", -12},     {"+7", "", 7},          {"42 rest", " rest", 42}, {"", "", 0},
        {"abc", "abc", 0},      {"-", "", 0},           {"+z", "z", 0},           {"32767", "", 32767},
        {"-32768", "", -32768}, {"007", "", 7},         {"65536", nullptr, 0},    {"70000", nullptr, 0},
        {"40000", nullptr, 0},  {"-32769", nullptr, 0}, {"--1", "-1", 0},
    };
    for (const auto& c : cases) {
        // No row expects 999, so it shows both a missing store on success and an unwanted one on
        // failure.
        int16_t value = 999;
        const char* end = parse_signed(c.text, value);
        int16_t host_value = 0;
        if (c.result_at == nullptr) {
            EXPECT_EQ(nullptr, end) << c.text;
            EXPECT_EQ(999, value) << c.text << ": unchanged on failure";
            continue;
        }
        // Ends the whole test on nullptr, since the checks after it need a real position.
        ASSERT_NE(nullptr, end) << c.text;
        EXPECT_STREQ(c.result_at, end) << c.text;
        EXPECT_EQ(c.value, value) << c.text;
        // Where the host's sscanf finds a number it agrees.
        if (std::sscanf(c.text, "%hd", &host_value) == 1) {
            EXPECT_EQ(host_value, value) << c.text;
        }
    }
}

TEST(ParseUnsigned, StopsAtTheFirstNonDigitAndFailsAbove65535) {
    // The stop column counts characters from the start of the text. For "65536" it is 4, because
    // 6553 is still in range and the digit 6 would exceed 65535. For "99999999" it is also 4,
    // because 9999 cannot take any further digit.
    const struct {
        const char* text;
        bool ok;
        uint16_t value;
        size_t stop;
    } cases[] = {
        {"65535", true, 65535, 5}, {"65536", false, 0, 4}, {"123abc", true, 123, 3},
        {"", true, 0, 0},          {"x1", true, 0, 0},     {"99999999", false, 0, 4},
    };
    for (const auto& c : cases) {
        // Starts at 1 so that the rows expecting 0 prove a store, on failure as well as for a text
        // without digits.
        uint16_t value = 1;
        const char* end = nullptr;
        EXPECT_EQ(c.ok, parse_unsigned(c.text, value, end)) << c.text;
        EXPECT_EQ(c.value, value) << c.text;
        EXPECT_EQ(c.stop, size_t(end - c.text)) << c.text;
    }
}

}  // namespace
}  // namespace text
