// Header and record byte layouts.
#include "script/records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace script {
namespace {

// Trailing blanks of the description are dropped before it is stored, so its zero lands at 10 and
// not at 13. Blanks then fill up to offset 69, a second zero stands at 70, and the revision word
// occupies bytes 254 and 255, low byte first.
TEST(Header, DescriptionIsTerminatedBlankPaddedAndCarriesRevisionOne) {
    script_header h;
    init_header(h, "Login test   ");
    EXPECT_EQ(0, std::memcmp(h.bytes, "Login test", 10));
    EXPECT_EQ(0, h.bytes[10]);
    for (int i = 11; i < 70; ++i) EXPECT_EQ(' ', h.bytes[i]) << i;
    EXPECT_EQ(0, h.bytes[70]);
    for (int i = 71; i < 254; ++i) EXPECT_EQ(0, h.bytes[i]) << i;
    EXPECT_EQ(1, h.bytes[254]);
    EXPECT_EQ(0, h.bytes[255]);
}

// Byte 70 belongs to the terminator, so the eight characters of "overflow" are lost and 70 remain.
TEST(Header, SeventyCharacterDescriptionLeavesZeroAtSeventyAndLongerIsCut) {
    std::string seventy(70, 'x');
    script_header h;
    init_header(h, (seventy + "overflow").c_str());
    EXPECT_EQ(0, std::memcmp(h.bytes, seventy.data(), 70));
    EXPECT_EQ(0, h.bytes[70]);
    // Room for 70 characters and the terminator, the most copy_description produces.
    char out[71];
    copy_description(h, out);
    EXPECT_EQ(seventy, out);
    EXPECT_TRUE(is_description_terminated(h));
}

TEST(Header, EmptyDescriptionHasZeroAtOffsetZero) {
    script_header h;
    init_header(h, "");
    EXPECT_EQ(0, h.bytes[0]);
    char out[71];
    copy_description(h, out);
    EXPECT_STREQ("", out);
}

TEST(Header, UnterminatedDescriptionIsCopiedSafelyAndFlagged) {
    script_header h;
    // No zero remains where the description should end, so a copy that relied on finding one would
    // run on through the header and past out.
    std::memset(h.bytes, 'A', sizeof h.bytes);
    char out[71];
    copy_description(h, out);
    EXPECT_EQ(std::string(70, 'A'), out);
    EXPECT_FALSE(is_description_terminated(h));
}

// The bytes 1 and 1 make 0x0101. A reader that looked at the low byte alone would take this header
// for revision one.
TEST(Header, RevisionIsTheWholeLittleEndianWord) {
    script_header h;
    init_header(h, "x");
    h.bytes[255] = 1;  // byte 254 is 1 but the word is 0x0101
    EXPECT_EQ(0x0101, header_revision(h));
}

// Pairs a record from its maker with the eight bytes it must consist of and the delay that
// delay_of must return.
struct layout_case {
    const char* name;
    script_record record;
    uint8_t bytes[8];
    uint32_t delay;
};

// Words are stored low byte first: 300 is 0x012C and appears as 0x2C, 0x01. Delay and end records
// hold 32 bits from byte 4, while the other kinds hold 16 bits from byte 6, so delay_of has to go
// by the kind. The value 65536 would read as 1 if just bytes 6 and 7 were used.
TEST(Records, LayoutOfEveryKind) {
    const layout_case cases[] = {
        {"key", make_key_record(0x02, 0x40, 0x1E61, 65535), {'K', 0x02, 0x40, 0x61, 0x1E, 0, 0xFF, 0xFF}, 65535},
        {"screen", make_screen_record(80, 0x1000, 7, 24, 9), {'S', 80, 0x00, 0x10, 7, 24, 9, 0}, 9},
        {"palette", make_palette_record(300), {'P', 0, 0, 0, 0, 0, 0x2C, 0x01}, 300},
        {"delay", make_delay_record(65536), {'D', 0, 0, 0, 0x00, 0x00, 0x01, 0x00}, 65536},
        {"reset", make_reset_record(5), {'R', 0, 0, 0, 0, 0, 5, 0}, 5},
        {"end", make_end_record(0x12345678), {'Z', 0, 0, 0, 0x78, 0x56, 0x34, 0x12}, 0x12345678},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(0, std::memcmp(c.record.bytes, c.bytes, 8));
        EXPECT_EQ(c.delay, delay_of(c.record));
        EXPECT_TRUE(is_known_kind(c.record.bytes[0]));
    }
    // This and the lookups below go by position in the table, so reordering its rows breaks them.
    script_record key = cases[0].record;
    EXPECT_EQ(0x1E61, key_word_of(key));
    EXPECT_EQ(0x02, shift_flags_of(key));
    EXPECT_EQ(0x40, shift_flags_2_of(key));
    script_record screen = cases[1].record;
    EXPECT_EQ(80, columns_of(screen));
    EXPECT_EQ(0x1000, page_length_of(screen));
    EXPECT_EQ(7, cursor_column_of(screen));
    EXPECT_EQ(24, cursor_row_of(screen));
    // Screen and palette records are followed up by captures stored elsewhere, and a key record is
    // not.
    EXPECT_TRUE(owns_capture(screen));
    EXPECT_TRUE(owns_capture(cases[2].record));
    EXPECT_FALSE(owns_capture(key));
}

// Kinds are case-sensitive, so 'k' is refused although 'K' is a key. Zero must be refused too, or
// zeroed bytes would pass for a record.
TEST(Records, UnknownAndEmptyKindsAreNotRecords) {
    for (int kind : {0, int('k'), int('A'), int('X'), 0xFF}) EXPECT_FALSE(is_known_kind(uint8_t(kind))) << kind;
}

}  // namespace
}  // namespace script
