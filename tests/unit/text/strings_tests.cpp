// String and byte routines.
#include "text/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace text {
namespace {

TEST(Strings, CopyAtMostNPadsWithZerosAndDoesNothingForNonPositiveN) {
    char out[10];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(out, copy_string_padded(out, "ABC", 8));
    EXPECT_EQ(0, std::memcmp(out, "ABC\0\0\0\0\0##", 10));
    std::memset(out, '#', sizeof out);
    copy_string_padded(out, "ABCDEF", 3);
    EXPECT_EQ(0, std::memcmp(out, "ABC#", 4)) << "no terminator when the source is longer";
    for (int16_t n : std::initializer_list<int16_t>{0, -1, -32768}) {
        std::memset(out, '#', sizeof out);
        copy_string_padded(out, "ABC", n);
        EXPECT_EQ('#', out[0]) << n;
    }
}

TEST(Strings, CopyAppendAndMeasure) {
    // The steps build on one another: each append starts from the text the step before left here,
    // so their order matters.
    char out[32];
    EXPECT_EQ(out, copy_string(out, "C:\\SCRIPTS"));
    EXPECT_STREQ("C:\\SCRIPTS", out);
    EXPECT_EQ(out, append_string(out, "\\DEMO"));
    EXPECT_STREQ("C:\\SCRIPTS\\DEMO", out);
    // The limit applies to the appended part, not to the total: four characters of ".QXDXYZ" are
    // taken.
    append_string_limited(out, ".QXDXYZ", 4);
    EXPECT_STREQ("C:\\SCRIPTS\\DEMO.QXD", out);
    append_string_limited(out, "!!", 0);
    EXPECT_STREQ("C:\\SCRIPTS\\DEMO.QXD", out);
    // A limit beyond the source's length stops at its NUL, so one character is added and not five.
    append_string_limited(out, "!", 5);
    EXPECT_STREQ("C:\\SCRIPTS\\DEMO.QXD!", out);
    EXPECT_EQ(5u, copy_string_measured("A.LOG", out));
    EXPECT_STREQ("A.LOG", out);
    EXPECT_EQ(0u, copy_string_measured("", out));
    EXPECT_STREQ("", out);
}

TEST(Strings, WriteDecimalCoversTheWholeSignedRange) {
    const struct {
        int16_t value;
        const char* text;
    } cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {12, "12"}, {32767, "32767"}, {-1, "-1"}, {-32768, "-32768"}};
    for (const auto& c : cases) {
        // One byte more than the longest result, "-32768" with its NUL, so the check after the
        // terminator stays inside the array.
        char out[8];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(out, write_decimal(c.value, out));
        EXPECT_STREQ(c.text, out) << c.value;
        EXPECT_EQ('#', out[std::strlen(c.text) + 1]) << "at most the digits, the sign and the NUL";
    }
}

TEST(Strings, MoveBytesHandlesOverlapInBothDirections) {
    // In the first row an ascending copy would read bytes it had already replaced and give
    // "abababahij". The second row is the mirror case, where a descending copy would go wrong.
    const struct {
        int from, to, count;
        const char* expected;
    } cases[] = {
        {0, 2, 5, "ababcdehij"},  // destination above the source
        {2, 0, 5, "cdefgfghij"},  // destination below
        {3, 3, 4, "abcdefghij"},  // same place
        {0, 5, 0, "abcdefghij"},  // nothing
    };
    for (const auto& c : cases) {
        // A fresh array for each row, since the move changes it in place.
        char area[11] = "abcdefghij";
        move_bytes(area + c.from, area + c.to, uint16_t(c.count));
        EXPECT_STREQ(c.expected, area) << c.from << "->" << c.to;
    }
    char area[8] = "1234567";
    char copy[8] = {};
    // Seven bytes leave out the NUL. The text compares equal because the array was zeroed
    // beforehand.
    copy_bytes(area, copy, 7);
    EXPECT_STREQ("1234567", copy);
}

TEST(Strings, UpperCaseChangesOnlyAsciiLetters) {
    // An array rather than a pointer to a literal, because the routine writes into it. The bytes
    // above 127 and the braces, which lie just after the letters in ASCII, must not change.
    char text[] = "demo1.qxd \x84\xe1{z}";
    EXPECT_EQ(text, upper_case(text));
    EXPECT_STREQ("DEMO1.QXD \x84\xe1{Z}", text);
}

TEST(Strings, FindText) {
    const char* name = "C:\\A.QXB\\DEMO.QXD";
    const uint16_t length = uint16_t(std::strlen(name));
    const struct {
        const char* needle;
        uint16_t needle_length;
        int expected;  // position, or -1 when not found
    } cases[] = {
        {".QXD", 4, 13}, {".QXB", 4, 4}, {"DEMO.QXD", 8, 9},
        {".QXE", 4, -1}, {"\\", 1, 2},   {"Q", 0, 5},
        {"XYZ", 0, 6},   {"Z", 1, -1},   {"C:\\A.QXB\\DEMO.QXD!", 18, -1},
        {name, 17, 0},
    };
    for (const auto& c : cases) {
        const char* found = find_text(c.needle_length, c.needle, length, name);
        if (c.expected < 0)
            EXPECT_EQ(nullptr, found) << c.needle;
        else
            EXPECT_EQ(name + c.expected, found) << c.needle;
    }
    EXPECT_EQ(nullptr, find_text(1, "A", 0, "A")) << "an empty haystack holds nothing";
}

}  // namespace
}  // namespace text
