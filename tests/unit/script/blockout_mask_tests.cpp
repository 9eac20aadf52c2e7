// Bit addressing of the blockout mask.
#include "script/blockout_mask.h"

#include <gtest/gtest.h>

namespace script {
namespace {

// A row takes (columns + 7) / 8 bytes, and the bit is 0x80 shifted right by column % 8. For 255
// columns, cell (254,24): 24 * 32 + 31 = byte 799, and 254 % 8 = 6 gives 0x02.
TEST(BlockoutMask, RowsStartOnFreshBytesWithColumnZeroInTheTopBit) {
    const struct {
        uint16_t columns, column, row, byte;
        uint8_t bit;
    } cases[] = {
        {80, 0, 0, 0, 0x80},  {80, 7, 0, 0, 0x01},       {80, 8, 0, 1, 0x80},   {80, 79, 0, 9, 0x01},
        {80, 0, 1, 10, 0x80}, {80, 79, 24, 249, 0x01},   {81, 80, 0, 10, 0x80}, {81, 0, 1, 11, 0x80},
        {40, 3, 2, 10, 0x10}, {255, 254, 24, 799, 0x02}, {1, 0, 24, 24, 0x80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns, cell " << c.column << "," << c.row);
        blockout_mask mask;
        fill_mask(mask, false);
        set_cell_compared(mask, c.columns, c.column, c.row, true);
        // Goes through the whole mask, so a stray bit anywhere else fails too.
        for (uint16_t i = 0; i < mask_size; ++i) ASSERT_EQ(i == c.byte ? c.bit : 0, mask.bytes[i]) << i;
        EXPECT_TRUE(is_cell_compared(mask, c.columns, c.column, c.row));
        fill_mask(mask, true);
        set_cell_compared(mask, c.columns, c.column, c.row, false);
        // The complement is computed as an int, so it is cut back to a byte before comparing.
        EXPECT_EQ(uint8_t(~c.bit), mask.bytes[c.byte]);
        EXPECT_FALSE(is_cell_compared(mask, c.columns, c.column, c.row));
    }
}

// Column 80 of an 80-column row would otherwise land in byte 10, the first byte of the next row.
// Widths of 0, 256 and 300 are refused even for cell (0,0).
TEST(BlockoutMask, CellsOutsideTheScreenAreNeverComparedOrChanged) {
    blockout_mask mask;
    fill_mask(mask, true);
    EXPECT_FALSE(is_cell_compared(mask, 80, 80, 0));
    EXPECT_FALSE(is_cell_compared(mask, 80, 0, 25));
    EXPECT_FALSE(is_cell_compared(mask, 0, 0, 0));
    EXPECT_FALSE(is_cell_compared(mask, 256, 0, 0));
    set_cell_compared(mask, 80, 80, 0, false);
    set_cell_compared(mask, 300, 0, 0, false);
    for (uint8_t b : mask.bytes) ASSERT_EQ(0xFF, b);
}

}  // namespace
}  // namespace script
