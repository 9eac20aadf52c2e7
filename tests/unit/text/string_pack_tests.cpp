// Texts packed at compile time: each kept once, every index reading its own.
#include "text/string_pack.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* texts[] = {"Esc", "", "F1", "Esc", "F1 ", ""};
constexpr auto pack = text::pack_strings<text::packed_bytes(texts)>(texts);

// "Esc", "", "F1" and "F1 " once each, with their terminators.
static_assert(text::packed_bytes(texts) == 4 + 1 + 3 + 4);

TEST(string_pack, every_index_reads_its_text_and_equal_texts_share_their_bytes) {
    for (uint16_t i = 0; i < 6; ++i) EXPECT_STREQ(pack[i], texts[i]) << i;
    EXPECT_EQ(pack[3], pack[0]);
    EXPECT_EQ(pack[5], pack[1]);
    EXPECT_NE(pack[4], pack[2]) << "a text that only begins like another is its own";
}

}  // namespace
