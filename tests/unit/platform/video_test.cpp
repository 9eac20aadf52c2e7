// BIOS video: modes, cursor, cells, scrolling, teletype, palette and the
// display identification calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios_data_area.h"
#include "platform/pc.h"
#include "platform/sim/machine.h"

using namespace platform;
using platform::sim::pc;

namespace {

// Sends requests to the simulated video BIOS through INT 10h and checks the text cells, the cursor
// and the data area afterwards. video() issues one request from fresh registers, while cell() and
// put_cell() go straight to text memory and so give a view that does not depend on the BIOS.
// video_cells extends the same fixture with a hook on vector 10h that logs a call and passes it
// on. With it, read_video_cells() is compared with a plain loop of INT 10h calls, each way
// starting with prepare() and ending with finish().
class bios_video : public ::testing::Test {
protected:
    void SetUp() override { pc().reset(); }

    // The registers are built anew for each request, so nothing carries over from the last one. ES
    // is the data segment here; a call that needs ES:DX to point to a buffer must set up its own
    // registers.
    static biosregs video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
        biosregs r;
        initregs(r);
        r.ax = ax;
        r.bx = bx;
        r.cx = cx;
        r.dx = dx;
        intcall(0x10, r, r);
        return r;
    }
    // The 80 is fixed, so this holds for 80-column modes in the colour segment only. Column 2 of
    // row 1 is at (80 + 2) * 2 = 164.
    static uint16_t cell(int column, int row) {
        return peek16({uint16_t((row * 80 + column) * 2), sim::colour_video_segment});
    }
    static void put_cell(int column, int row, uint16_t v) {
        poke16({uint16_t((row * 80 + column) * 2), sim::colour_video_segment}, v);
    }
    // Fills every row with its own letter on attribute 1Fh.
    static void fill_rows() {
        // Row 0 gets 'A' and row 24 gets 'Y', so a cell's letter tells which row it came from
        // after a scroll.
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) put_cell(column, row, uint16_t(0x1F00 | ('A' + row)));
    }
};

TEST_F(bios_video, cursor_position_and_shape_round_trip_through_the_data_area) {
    video(0x0100, 0, 0x2000);
    // DH is the row and DL the column: 0C22h is row 12, column 34.
    video(0x0200, 0, 0, 0x0C22);
    biosregs r = video(0x0300);
    EXPECT_EQ(r.dx, 0x0C22);
    EXPECT_EQ(r.cx, 0x2000);
    EXPECT_EQ(peek16(bios_data::at(0x50)), 0x0C22);
    EXPECT_EQ(peek16(bios_data::at(0x60)), 0x2000);
}

TEST_F(bios_video, write_and_read_cells_at_the_cursor) {
    // 78 is 4Eh, which has bit 1 set already, so the OR leaves DX at 004Eh.
    video(0x0200, 0, 0, 0x0002 | 78);  // row 0, column 78
    // Five cells from column 78 take columns 78 and 79 of row 0, then 0 to 2 of row 1, so column 3
    // must still be blank.
    video(0x0900 | 'x', 0x004E, 5);
    EXPECT_EQ(cell(78, 0), 0x4E00 | 'x');
    EXPECT_EQ(cell(2, 1), 0x4E00 | 'x') << "the count runs on into the next row";
    EXPECT_EQ(cell(3, 1), 0x0720);
    EXPECT_EQ(video(0x0300).dx, 78) << "AH=09h leaves the cursor where it was";
    EXPECT_EQ(video(0x0800).ax, 0x4E00 | 'x');

    // The count stops at the last cell instead of running off the page.
    video(0x0200, 0, 0, 0x184F);
    // 184Fh is row 24, column 79, so one of the 500 cells fits. Offset 4000 is the first word
    // after the 2000 cells of the page.
    video(0x0900 | 'z', 0x0070, 500);
    EXPECT_EQ(cell(79, 24), 0x7000 | 'z');
    EXPECT_EQ(peek16({4000, sim::colour_video_segment}), 0x0720);
}

TEST_F(bios_video, scroll_moves_rows_inside_the_window_and_blanks_the_rest) {
    struct scroll_case {
        const char* name;
        uint16_t ax;
        // Goes in BH for the rows the scroll blanks; it differs from 1Fh so that they stand out.
        uint8_t attribute;
        // Rows 2..5 of column 10..20 after the scroll, as row letters; ' ' is blank.
        const char* rows;
    };
    // The window covers rows 2 to 5, which hold C, D, E and F before the scroll. Up one drops C
    // and leaves "DEF ". A count of 0, or of 9 where there are only four rows, blanks the whole
    // window.
    const scroll_case scroll_table[] = {
        {"up one", 0x0601, 0x30, "DEF "},
        {"up two", 0x0602, 0x30, "EF  "},
        {"down one", 0x0701, 0x30, " CDE"},
        {"zero clears", 0x0600, 0x30, "    "},
        {"more than the window clears", 0x0709, 0x30, "    "},
    };
    for (const auto& c : scroll_table) {
        SCOPED_TRACE(c.name);
        // Refilled for each case, since the scroll before it changed the window.
        fill_rows();
        // CX is the top left corner, 020Ah for row 2, column 10, and DX the bottom right, 0514h
        // for row 5, column 20. Both corners belong to the window.
        video(c.ax, uint16_t(c.attribute << 8), 0x020A, 0x0514);
        for (int i = 0; i < 4; ++i) {
            char expected = c.rows[i];
            uint16_t want = expected == ' ' ? uint16_t(c.attribute << 8 | ' ') : uint16_t(0x1F00 | expected);
            EXPECT_EQ(cell(10, 2 + i), want) << "row " << 2 + i;
            EXPECT_EQ(cell(20, 2 + i), want) << "row " << 2 + i;
        }
        EXPECT_EQ(cell(9, 3), 0x1F00 | 'D') << "left of the window";
        EXPECT_EQ(cell(21, 3), 0x1F00 | 'D') << "right of the window";
        EXPECT_EQ(cell(10, 1), 0x1F00 | 'B') << "above the window";
        EXPECT_EQ(cell(10, 6), 0x1F00 | 'G') << "below the window";
    }
}

TEST_F(bios_video, scroll_clips_a_window_beyond_the_screen) {
    fill_rows();
    // The window runs from row 23 to row 255 and is cut to rows 23 and 24, so the 'Y' of row 24
    // moves up one and row 24 turns blank on 20h.
    video(0x0601, 0x2000, 0x1700, 0xFFFF);
    EXPECT_EQ(cell(0, 23), 0x1F00 | 'Y');
    EXPECT_EQ(cell(79, 24), 0x2020);
    EXPECT_EQ(peek16({4000, sim::colour_video_segment}), 0x0720);
}

TEST_F(bios_video, teletype_wraps_and_scrolls_at_the_bottom) {
    fill_rows();
    video(0x0200, 0, 0, 0x184E);  // row 24, column 78
    // 'a' and 'b' fill columns 78 and 79 of row 24, and the wrap scrolls them to row 23. CR stays
    // on the row and LF scrolls again, which puts them on row 22, leaves row 23 blank and lets 'c'
    // start row 24.
    for (char c : std::string("ab\r\nc")) video(uint16_t(0x0E00 | uint8_t(c)));
    // "b" filled the last column and wrapped, LF scrolled once more.
    EXPECT_EQ(cell(78, 22), 0x1F00 | 'a');
    EXPECT_EQ(cell(79, 22), 0x1F00 | 'b');
    EXPECT_EQ(cell(0, 22), 0x1F00 | 'Y');
    EXPECT_EQ(cell(0, 23), 0x1F20) << "a new row takes the attribute under the cursor";
    EXPECT_EQ(cell(0, 24), 0x1F00 | 'c');
    EXPECT_EQ(video(0x0300).dx, 0x1801);
}

TEST_F(bios_video, palette_reads_back_reset_values_and_changes) {
    uint8_t palette[17] = {};
    far_ptr p = to_far(palette);
    // Kept through the whole test, so ES:DX goes on pointing to the palette buffer and only AX is
    // set again.
    biosregs r;
    initregs(r);
    r.ax = 0x1009;
    r.es = p.seg;
    r.dx = p.off;
    intcall(0x10, r, r);
    const uint8_t reset_palette[17] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38,
                                       0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x00};
    for (int i = 0; i < 17; ++i) EXPECT_EQ(palette[i], reset_palette[i]) << i;

    video(0x1000, 0x2A06);  // register 6 := 2Ah
    // Spoils the last byte of the buffer, so a read that stopped after 16 bytes would leave EEh
    // there.
    palette[16] = 0xEE;
    r.ax = 0x1009;
    intcall(0x10, r, r);
    EXPECT_EQ(palette[6], 0x2A);
    EXPECT_EQ(palette[16], 0x00);

    for (int i = 0; i < 17; ++i) palette[i] = uint8_t(0x10 + i);
    r.ax = 0x1002;
    intcall(0x10, r, r);
    // Wipes the values just sent, so what the next read finds can only have come from the BIOS.
    for (int i = 0; i < 17; ++i) palette[i] = 0;
    r.ax = 0x1009;
    intcall(0x10, r, r);
    EXPECT_EQ(palette[0], 0x10);
    EXPECT_EQ(palette[16], 0x20);
}

TEST_F(bios_video, set_mode_clears_the_screen_and_sets_the_data_area) {
    struct mode_case {
        uint8_t mode;
        uint16_t columns;
        uint16_t page_length;
        uint16_t crtc;
        uint16_t segment;
        uint16_t identification;  // INT 10h 1A00h BX
    };
    const mode_case mode_table[] = {
        {1, 40, 0x0800, 0x3D4, sim::colour_video_segment, 0x0008},
        {7, 80, 0x1000, 0x3B4, sim::mono_video_segment, 0x0007},
        {3, 80, 0x1000, 0x3D4, sim::colour_video_segment, 0x0008},
    };
    for (const auto& m : mode_table) {
        SCOPED_TRACE(int(m.mode));
        // Leaves a mark in the segment of the new mode, and the next call moves the cursor, so
        // that clearing and homing both show.
        poke16({10, m.segment}, 0x1234);
        video(0x0200, 0, 0, 0x0505);
        video(m.mode);
        EXPECT_EQ(peek16({10, m.segment}), 0x0720);
        biosregs r = video(0x0F00);
        EXPECT_EQ(r.al, m.mode);
        EXPECT_EQ(r.ah, m.columns);
        EXPECT_EQ(peek16(bios_data::at(0x4C)), m.page_length);
        EXPECT_EQ(peek16(bios_data::at(0x63)), m.crtc);
        EXPECT_EQ(video(0x0300).dx, 0);
        r = video(0x1A00);
        EXPECT_EQ(r.al, 0x1A);
        EXPECT_EQ(r.bx, m.identification);
    }
}

TEST_F(bios_video, identification_and_font_info_report_a_colour_vga) {
    biosregs r = video(0x1200, 0x0010);
    EXPECT_EQ(r.bh, 0);
    EXPECT_EQ(r.bl, 3);

    r = video(0x1130, 0x0000);
    EXPECT_EQ(r.dl, 24);
    // Changing the byte shows that DL is taken from the data area and is not a fixed 24.
    poke8(bios_data::at(0x84), 49);  // a 50-row mode, as tests set it
    r = video(0x1130, 0x0000);
    EXPECT_EQ(r.dl, 49);
}

// read_video_cells against the intcall loop it replaces: the same cells,
// the same INT 10h calls (function, page, cursor set) in the same order, and
// the cursor left in the same place.
struct video_call {
    uint8_t ah;
    uint8_t bh;
    uint16_t dx;
    friend bool operator==(const video_call&, const video_call&) = default;
};

struct cells_outcome {
    std::vector<uint16_t> cells;
    std::vector<video_call> calls;
    // The word at 0040:0050, with the row in the high byte and the column in the low one.
    uint16_t cursor;
};

// Describes a block: rows runs, one below the other from first_row, each of count cells from
// column.
struct cells_case {
    const char* name;
    uint8_t mode;
    uint8_t column;
    uint8_t first_row;
    uint8_t rows;
    uint16_t count;
};

class video_cells : public bios_video {
protected:
    void SetUp() override {
        // The reset has to come first, as it forgets hooks. The old vector is read before the new
        // one is set, or the hook would call itself.
        bios_video::SetUp();
        const far_ptr bios = get_vector(0x10);
        set_vector(0x10, pc().install_code([this, bios](biosregs& r) {
            // AH=08h takes nothing but the page; DX is its caller's.
            calls_.push_back({r.ah, r.bh, r.ah == 0x02 ? r.dx : uint16_t(0)});
            pc().call_far(bios, r);
        }));
    }

    // A mode whose cells all differ from their neighbours, and the cursor
    // somewhere else than the cells read.
    void prepare(uint8_t mode) {
        video(mode);
        // Read after the mode is set, so a 40-column mode fills 1000 cells and an 80-column one
        // 2000.
        const uint16_t columns = peek16(bios_data::at(0x4A));
        for (uint16_t i = 0; i < 25 * columns; ++i)
            poke16({uint16_t(i * 2), sim::colour_video_segment}, uint16_t((i * 7 % 0x7F) << 8 | (0x21 + i % 90)));
        video(0x0200, 0, 0, 0x0A05);
        // Drops the calls made above, which went through the hook too and are no part of the
        // comparison.
        calls_.clear();
    }

    cells_outcome finish(std::vector<uint16_t> cells) {
        // The cursor is read from memory, since asking INT 10h would add a call to the log.
        cells_outcome outcome{std::move(cells), calls_, peek16(bios_data::at(0x50))};
        calls_.clear();
        return outcome;
    }

    std::vector<video_call> calls_;
};

TEST_F(video_cells, a_run_reads_as_the_intcall_loop_does) {
    const cells_case cases[] = {
        {"a full 80 x 25 screen, row by row", 3, 0, 0, 25, 80},
        {"a 40-column mode", 1, 0, 0, 25, 40},
        {"a run at the end of a row", 3, 70, 24, 1, 10},
        {"one cell", 3, 33, 12, 1, 1},
        {"no cell", 3, 0, 3, 1, 0},
    };
    for (const cells_case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(c.mode);
        std::vector<uint16_t> by_intcall;
        for (uint8_t row = c.first_row; row < c.first_row + c.rows; ++row)
            for (uint16_t i = 0; i < c.count; ++i) {
                video(0x0200, 0, 0, uint16_t(row << 8 | (c.column + i)));
                by_intcall.push_back(video(0x0800).ax);
            }
        const cells_outcome expected = finish(by_intcall);

        // Builds the same screen and cursor again, so both ways start alike.
        prepare(c.mode);
        std::vector<uint16_t> by_run;
        for (uint8_t row = c.first_row; row < c.first_row + c.rows; ++row) {
            // One spare element holds DEADh and must survive. It also gives the empty run a real
            // buffer.
            std::vector<uint16_t> run(c.count + 1, 0xDEAD);
            read_video_cells(c.column, row, c.count, run.data());
            EXPECT_EQ(run.back(), 0xDEAD) << "nothing is written past the run";
            by_run.insert(by_run.end(), run.begin(), run.end() - 1);
        }
        const cells_outcome got = finish(by_run);

        const uint16_t columns = peek16(bios_data::at(0x4A));
        ASSERT_EQ(got.cells.size(), size_t(c.rows) * c.count);
        for (size_t i = 0; i < got.cells.size(); ++i) {
            const uint16_t row = uint16_t(c.first_row + i / std::max<uint16_t>(c.count, 1));
            const uint16_t column = uint16_t(c.column + i % std::max<uint16_t>(c.count, 1));
            // Checks against text memory as well, since both ways could agree on the wrong cells.
            // With 80 cells to a run, index 85 is column 5 of the second row.
            EXPECT_EQ(got.cells[i], peek16({uint16_t((row * columns + column) * 2), sim::colour_video_segment}))
                << "cell " << column << "," << row;
        }
        EXPECT_EQ(got.cells, expected.cells);
        EXPECT_EQ(got.calls, expected.calls);
        EXPECT_EQ(got.cursor, expected.cursor);
    }
}

}  // namespace
