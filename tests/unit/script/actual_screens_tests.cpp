// The numbered tails of an actual-screens file sit where no reader of a screen file looks.
#include "script/actual_screens.h"

#include <gtest/gtest.h>

namespace script {
namespace {

// Fills the mask at its widest, where a row of 255 cells takes 32 bytes and 25 rows take 800.
// Every compared bit is set first, so a tail that cleared any of them would be caught.
TEST(ActualScreens, ScreenTailTakesOnlyTheMaskBytesPastTheLastRowOfTheWidestScreen) {
    blockout_mask mask;
    fill_mask(mask, false);
    for (uint16_t row = 0; row < screen_rows; ++row)
        for (uint16_t column = 0; column < max_columns; ++column)
            set_cell_compared(mask, max_columns, column, row, true);
    // The number 300 does not fit in one byte, so losing its high byte would show.
    const script_record tail = make_actual_screen_tail(132, 0x2100, 7, 24, 300);
    set_actual_screen_tail(mask, tail);

    for (uint16_t row = 0; row < screen_rows; ++row)
        for (uint16_t column = 0; column < max_columns; ++column)
            ASSERT_TRUE(is_cell_compared(mask, max_columns, column, row)) << column << "," << row;
    const script_record back = actual_screen_tail(mask);
    EXPECT_EQ(kind_of(back), record_kind::screen);
    EXPECT_EQ(columns_of(back), 132);
    EXPECT_EQ(page_length_of(back), 0x2100);
    EXPECT_EQ(cursor_column_of(back), 7);
    EXPECT_EQ(cursor_row_of(back), 24);
    EXPECT_EQ(actual_number_of(back), 300);
}

TEST(ActualScreens, PaletteCaptureIsOneBlockEndingWithItsNumber) {
    // The sink is given the spare byte as well, so a writer that put out one byte too many would
    // show in memory.size.
    uint8_t block[palette_capture_size + 1];
    memory_sink memory{block, sizeof block, 0};
    palette_capture palette;
    for (uint16_t i = 0; i < palette_registers; ++i) palette.registers[i] = uint8_t(0x30 + i);
    // The two bytes of 0x0102 differ, so swapping them would show.
    ASSERT_TRUE(write_actual_palette_capture(make_byte_sink(memory), palette, 0x0102));
    ASSERT_EQ(memory.size, palette_capture_size);

    for (uint16_t i = 0; i < palette_registers; ++i) EXPECT_EQ(block[i], 0x30 + i);
    for (uint16_t i = palette_registers; i < actual_palette_tail_offset; ++i) ASSERT_EQ(block[i], 0) << i;
    // Views the block without its spare byte as an array of exactly the capture's size, the type
    // that is passed on to actual_palette_tail.
    uint8_t(&whole)[palette_capture_size] = *reinterpret_cast<uint8_t(*)[palette_capture_size]>(block);
    const script_record tail = actual_palette_tail(whole);
    EXPECT_EQ(kind_of(tail), record_kind::palette);
    EXPECT_EQ(actual_number_of(tail), 0x0102);

    // The ordinary palette reader must accept the same block, tail included, and consume all of
    // it.
    memory_source source{block, palette_capture_size, 0};
    palette_capture read;
    ASSERT_TRUE(read_palette_capture(make_byte_source(source), read));
    EXPECT_EQ(source.position, palette_capture_size);
}

}  // namespace
}  // namespace script
