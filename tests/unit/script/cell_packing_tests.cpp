// The canonical packer's exact bytes, and the unpacker on good, odd and broken streams.
#include "script/captures.h"
#include "script/cell_packing.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace script {
namespace {

using bytes = std::vector<uint8_t>;

// Runs a whole packing sequence: start, one call per cell, then finish, which writes out the last
// block padded to 512 bytes.
bytes pack(const std::vector<uint16_t>& cells) {
    // Ample for the widest screen, whose 255 * 25 = 6375 cells are 12750 bytes before headers and
    // padding. Static, so that it does not burden the stack.
    static uint8_t storage[64 * 1024];
    memory_sink memory{storage, sizeof storage, 0};
    cell_packer packer;
    start_packing(packer, make_byte_sink(memory));
    for (uint16_t c : cells) EXPECT_TRUE(pack_cell(packer, c));
    EXPECT_TRUE(finish_packing(packer));
    // Copies the bytes out, since the next call overwrites the storage.
    return {storage, storage + memory.size};
}

// Unpacks `count` cells, returning the first fault.
unpack_status unpack(const bytes& data, size_t count, std::vector<uint16_t>& cells, cell_unpacker& u) {
    // Static because the caller keeps the unpacker after the return, and its source still refers
    // to this object.
    static memory_source memory;
    memory = {data.data(), data.size(), 0};
    start_unpacking(u, make_byte_source(memory));
    cells.clear();
    for (size_t i = 0; i < count; ++i) {
        uint16_t c;
        unpack_status s = unpack_cell(u, c);
        // The cells before the fault stay in the vector, and the unpacker keeps the fault's offset
        // for the caller to check.
        if (s != unpack_status::ok) return s;
        cells.push_back(c);
    }
    // The unpacker is not told the count, so only this call can find cells or packets left over
    // after the last one.
    return check_end_of_cells(u);
}

// Words are stored low byte first: 0x0741 becomes 0x41, 0x07.
void append_word(bytes& b, uint16_t w) {
    b.push_back(uint8_t(w));
    b.push_back(uint8_t(w >> 8));
}

// Neighbouring words always differ, so the packer finds no repeat and writes literals only.
std::vector<uint16_t> distinct(size_t n, uint16_t first = 0x0700) {
    std::vector<uint16_t> cells;
    for (size_t i = 0; i < n; ++i) cells.push_back(uint16_t(first + i));
    return cells;
}

// A repeat header is 0x80 plus the length less one, and 128 is the longest run. 15 * 128 = 1920
// leaves 80 cells, so the last header is 0x80 + 79 = 0xCF. The 16 packets take 48 bytes.
TEST(Packer, AllEqualScreenIsFifteenFullRepeatsThenEighty) {
    bytes out = pack(std::vector<uint16_t>(2000, 0x0720));
    ASSERT_EQ(512u, out.size());
    bytes expected;
    for (int i = 0; i < 15; ++i) {
        expected.push_back(0xFF);
        append_word(expected, 0x0720);
    }
    expected.push_back(0xCF);
    append_word(expected, 0x0720);
    // 0x80 would read as a repeat of one cell, which the packer never writes: its shortest repeat
    // is a pair, 0x81. That leaves the value free to mark the end of the block.
    expected.push_back(0x80);
    expected.resize(512, 0);
    EXPECT_EQ(expected, out);
}

struct packet_case {
    const char* name;
    std::vector<uint16_t> cells;
    bytes packets;  // the block's bytes up to and including the end-of-block byte
};

// A literal header is the number of words less one, followed by each word. In the first case c
// belongs to the repeat from its first copy on, so the literal holds only a and b: 0x01, then 0x82
// for three copies of c, then 0x00 for d alone.
TEST(Packer, PacketBoundaries) {
    const uint16_t a = 0x0741, b = 0x0742, c = 0x0743, d = 0x0744;
    bytes hundred_twenty_eight{0x7F};
    for (uint16_t w : distinct(128)) append_word(hundred_twenty_eight, w);
    hundred_twenty_eight.insert(hundred_twenty_eight.end(), {0x00, 0x44, 0x07, 0x80});
    std::vector<uint16_t> row = distinct(128);
    // Differs from 0x077F, the last of the 128 words, so the row stays literal and only the length
    // limit forces a new packet.
    row.push_back(d);
    const packet_case cases[] = {
        {"a b c c c then d",
         {a, b, c, c, c, d},
         {0x01, 0x41, 0x07, 0x42, 0x07, 0x82, 0x43, 0x07, 0x00, 0x44, 0x07, 0x80}},
        {"128 distinct then another", row, hundred_twenty_eight},
        {"single cell", {a}, {0x00, 0x41, 0x07, 0x80}},
        {"pair is a repeat", {a, a}, {0x81, 0x41, 0x07, 0x80}},
        {"129 equal: a full repeat, then a new literal",
         std::vector<uint16_t>(129, a),
         {0xFF, 0x41, 0x07, 0x00, 0x41, 0x07, 0x80}},
        {"repeat then the same word after the close starts a literal",
         {a, a, b, b, a},
         {0x81, 0x41, 0x07, 0x81, 0x42, 0x07, 0x00, 0x41, 0x07, 0x80}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        bytes out = pack(t.cells);
        ASSERT_EQ(512u, out.size());
        bytes expected = t.packets;
        // Whatever follows the end marker must be zero up to the full block.
        expected.resize(512, 0);
        EXPECT_EQ(expected, out);
        std::vector<uint16_t> back;
        cell_unpacker u;
        EXPECT_EQ(unpack_status::ok, unpack(out, t.cells.size(), back, u));
        EXPECT_EQ(t.cells, back);
    }
}

// Packs with the packer's own state visible: true when the last cell made it write a block.
bool last_cell_flushes(const std::vector<uint16_t>& cells) {
    static uint8_t storage[64 * 1024];
    memory_sink memory{storage, sizeof storage, 0};
    cell_packer packer;
    start_packing(packer, make_byte_sink(memory));
    for (uint16_t c : cells) pack_cell(packer, c);
    // The packer is inspected before finish_packing, which would write a block in any case. An
    // empty packer state alone proves little; the non-zero size shows that a block has really gone
    // out.
    return packer.packet_start == 0 && packer.literal_count == 0 && memory.size > 0;
}

// Distinct cells fill a block with a 128-word packet (257 bytes) and one of
// 125 words: after the 253rd word fewer than 5 bytes remain.
TEST(Packer, LastCellThatFlushesEndsTheCaptureWithThatBlock) {
    // The packets take 257 + 251 = 508 bytes, so the end marker lands at 508 and three zeros fill
    // the block. finish_packing must not add an empty block after it, while a 254th cell needs a
    // second one.
    bytes one_block = pack(distinct(253));
    ASSERT_EQ(512u, one_block.size());
    EXPECT_EQ(0x7F, one_block[0]);
    EXPECT_EQ(0x7C, one_block[257]);
    EXPECT_EQ(0x80, one_block[508]);
    EXPECT_EQ(bytes(3, 0), bytes(one_block.begin() + 509, one_block.end()));
    EXPECT_EQ(1024u, pack(distinct(254)).size());

    // Two captures back to back: the second starts right after the flushed block.
    static uint8_t storage[8192];
    memory_sink sink{storage, sizeof storage, 0};
    blockout_mask mask;
    fill_mask(mask, true);
    std::vector<uint16_t> screen(25 * 11);
    // 11 columns are 275 cells; a leading run of 23 copies (one 3-byte
    // repeat packet) leaves 252 distinct cells, which end exactly on a flush.
    for (size_t i = 0; i < screen.size(); ++i) screen[i] = i < 23 ? 0x0F00 : uint16_t(0x0100 + i);
    // Checks the arithmetic first: 3 bytes for the run, 257 for 128 words and 249 for 124 words
    // make 509, which leaves 3 bytes. If this fails, the screen no longer tests the flush case.
    ASSERT_TRUE(last_cell_flushes(screen));
    cell_packer packer;
    ASSERT_TRUE(write_screen_capture(packer, make_byte_sink(sink), mask, screen.data(), 11));
    // 1024 bytes of mask and one block of 512 for the cells.
    EXPECT_EQ(1024u + 512u, sink.size);
    ASSERT_TRUE(write_screen_capture(packer, make_byte_sink(sink), mask, screen.data(), 11));
    EXPECT_EQ(2u * (1024u + 512u), sink.size);
    memory_source source{storage, sink.size, 0};
    cell_unpacker u;
    // Both captures are read from one source with one unpacker, so the first read must stop
    // exactly where the second capture starts.
    for (int capture = 0; capture < 2; ++capture) {
        std::vector<uint16_t> back(screen.size());
        blockout_mask read_mask;
        auto r = read_screen_capture(u, make_byte_source(source), 11, read_mask, back.data());
        EXPECT_EQ(capture_status::ok, r.status);
        // The size counts this capture alone and not the position in the source, so it is 1536
        // both times.
        EXPECT_EQ(1536u, r.size);
        EXPECT_EQ(screen, back);
    }
}

TEST(Unpacker, RandomScreensOfEveryWidthRoundTrip) {
    // The fixed seed makes a failing screen come back on the next run.
    std::mt19937 random(1234);
    for (uint16_t columns = 1; columns <= max_columns; ++columns) {
        SCOPED_TRACE(columns);
        size_t count = size_t(columns) * screen_rows;
        // Runs of random length over a small alphabet give every kind of packet.
        std::vector<uint16_t> cells;
        while (cells.size() < count) {
            uint16_t word = uint16_t(0x0700 + random() % 6);
            // One draw in four gives a run of 1 to 200 cells, which can pass the limit of 128 and
            // split into two packets. The others add a single cell, but one equal to its neighbour
            // still lengthens a run.
            size_t run = random() % 4 == 0 ? 1 + random() % 200 : 1;
            for (size_t i = 0; i < run && cells.size() < count; ++i) cells.push_back(word);
        }
        bytes packed = pack(cells);
        ASSERT_EQ(0u, packed.size() % 512);
        std::vector<uint16_t> back;
        cell_unpacker u;
        ASSERT_EQ(unpack_status::ok, unpack(packed, count, back, u));
        EXPECT_EQ(cells, back);
        // Every block must have been read, with none left over at the end.
        EXPECT_EQ(packed.size() / 512, u.blocks_read);
    }
}

// Looks for a screen whose last cell makes the packer write a block, at several widths. Each
// leading run costs three bytes at any length from 2 to 128, so lengthening one removes distinct
// cells without changing the bytes spent on runs.
TEST(Unpacker, ScreensWhoseLastCellEndsABlockRoundTrip) {
    for (uint16_t columns : std::initializer_list<uint16_t>{11, 40, 80, 132, 255}) {
        SCOPED_TRACE(columns);
        size_t count = size_t(columns) * screen_rows;
        // Two leading runs shift where the distinct cells end, one cell per step.
        bool found = false;
        for (size_t r1 = 2; r1 <= 128 && !found; ++r1) {
            for (size_t r2 = 2; r2 <= 128 && !found && r1 + r2 < count; ++r2) {
                std::vector<uint16_t> cells(r1, 0xAA00);
                cells.insert(cells.end(), r2, 0xBB00);
                // The index stays below 6375, so no distinct cell can equal the words of the two
                // runs.
                for (size_t i = cells.size(); i < count; ++i) cells.push_back(uint16_t(i));
                if (!last_cell_flushes(cells)) continue;
                found = true;
                bytes packed = pack(cells);
                std::vector<uint16_t> back;
                cell_unpacker u;
                ASSERT_EQ(unpack_status::ok, unpack(packed, count, back, u));
                EXPECT_EQ(cells, back);
            }
        }
        // Without this check, a width for which the search found nothing would pass untested.
        EXPECT_TRUE(found);
    }
}

TEST(Unpacker, AcceptsStreamsThePackerWouldNotWrite) {
    // A block filled to its 512th byte with no end marker, an empty block,
    // then a block holding the last cell.
    bytes data{0x7F};
    for (uint16_t w : distinct(128)) append_word(data, w);
    data.push_back(0x7E);
    for (uint16_t w : distinct(127, 0x1000)) append_word(data, w);
    // 1 + 256 and 1 + 254 bytes fill the block exactly, which leaves no room for an end marker.
    ASSERT_EQ(512u, data.size());
    bytes empty(512, 0);
    empty[0] = 0x80;
    data.insert(data.end(), empty.begin(), empty.end());
    bytes last{0x00, 0x34, 0x12, 0x80};
    last.resize(512, 0);
    data.insert(data.end(), last.begin(), last.end());
    std::vector<uint16_t> back;
    cell_unpacker u;
    // The first block gives 128 + 127 = 255 cells and the second none, so cell 255 can only come
    // from the third.
    ASSERT_EQ(unpack_status::ok, unpack(data, 256, back, u));
    EXPECT_EQ(0x1000 + 126, back[254]);
    EXPECT_EQ(0x1234, back[255]);
    EXPECT_EQ(3u, u.blocks_read);
}

// The offset counts from the start of the stream, not of the block. The number of cells is what
// the caller asks for; a fault may come up before it is reached.
struct fault_case {
    const char* name;
    bytes data;
    size_t cells;
    unpack_status status;
    uint32_t offset;
};

// Builds a block from the few bytes that matter, given as position and value; the rest are zero.
bytes block_with(std::initializer_list<std::pair<size_t, uint8_t>> bytes_at, size_t size = 512) {
    bytes b(size, 0);
    for (auto [at, value] : bytes_at) b[at] = value;
    return b;
}

TEST(Unpacker, FaultsAreReportedWithoutTouchingAnythingOutsideTheBlock) {
    // Each block first carries 255 repeat packets (3 bytes each) so the
    // faulty header sits near the block's end.
    auto near_end = [](size_t header_at, uint8_t header) {
        bytes b(512, 0);
        // Each 0x81 with its zero word gives two cells. For a header at 510 the loop lays down 170
        // packets, or 340 cells, so asking for 341 makes the unpacker reach the faulty header.
        for (size_t i = 0; i + 3 <= header_at; i += 3) b[i] = 0x81;
        b[header_at] = header;
        return b;
    };
    // In the truncated cases the offset equals the length of the stream; in the crossing cases it
    // is that of the packet's header. In the excess case 0x85 stands for six copies where three
    // were asked for.
    const fault_case cases[] = {
        {"empty stream", {}, 1, unpack_status::truncated, 0},
        {"short block ends inside a literal", {0x03, 0x41, 0x07, 0x42}, 2, unpack_status::truncated, 4},
        {"short block ends before the next header", {0x00, 0x41, 0x07}, 2, unpack_status::truncated, 3},
        {"literal header on the last byte", near_end(510, 0x00), 341, unpack_status::packet_crosses_block, 510},
        {"repeat word straddles the end", near_end(510, 0x85), 341, unpack_status::packet_crosses_block, 510},
        {"last block cut inside its padding", {0x00, 0x41, 0x07, 0x80}, 1, unpack_status::truncated, 4},
        {"stream ends after the first block", block_with({{0, 0x00}, {3, 0x80}}), 2, unpack_status::truncated, 512},
        {"only end-of-block markers", block_with({{0, 0x80}}), 1, unpack_status::truncated, 512},
        {"repeat longer than the screen", block_with({{0, 0x85}, {3, 0x80}}), 3, unpack_status::excess_cells, 1},
        {"packets after the last cell", block_with({{0, 0x00}, {3, 0x00}, {6, 0x80}}), 1,
         unpack_status::trailing_packets, 3},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        std::vector<uint16_t> back;
        cell_unpacker u;
        EXPECT_EQ(t.status, unpack(t.data, t.cells, back, u));
        EXPECT_EQ(t.offset, u.fault_offset);
    }
}

TEST(Unpacker, LiteralRunningPastTheEndIsReportedAtItsHeader) {
    // 67 two-cell repeats, a 128-word literal that fits, then one that does not.
    bytes b(512, 0);
    // Writes 67 headers, at 0 to 198, so the packets fill bytes 0 to 200 and give 134 cells.
    for (size_t i = 0; i < 200; i += 3) b[i] = 0x81;
    b[201] = 0x7F;  // needs bytes 202..457: fits
    b[458] = 0x7F;  // needs bytes 459..714: crosses
    std::vector<uint16_t> back;
    cell_unpacker u;
    // The one cell beyond 134 + 128 makes the unpacker read the second literal's header. The fault
    // is placed there and not at byte 512, where the data would run out.
    EXPECT_EQ(unpack_status::packet_crosses_block, unpack(b, 67 * 2 + 128 + 1, back, u));
    EXPECT_EQ(458u, u.fault_offset);
}

TEST(Captures, PaletteIsOneBlockAndScreenCaptureRejectsBadInput) {
    uint8_t storage[2048];
    memory_sink sink{storage, sizeof storage, 0};
    palette_capture palette{{0, 1, 2, 3, 4, 5, 0x14, 7, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0}};
    ASSERT_TRUE(write_palette_capture(make_byte_sink(sink), palette));
    ASSERT_EQ(512u, sink.size);
    for (size_t i = 17; i < 512; ++i) ASSERT_EQ(0, storage[i]);
    memory_source source{storage, sink.size, 0};
    palette_capture back{};
    ASSERT_TRUE(read_palette_capture(make_byte_source(source), back));
    EXPECT_EQ(0, memcmp(palette.registers, back.registers, 17));
    // 300 bytes hold all 17 registers, but the reader insists on the whole block.
    memory_source short_source{storage, 300, 0};
    EXPECT_FALSE(read_palette_capture(make_byte_source(short_source), back));

    blockout_mask mask;
    uint16_t cells[25];
    cell_unpacker u;
    // 1000 bytes are fewer than the 1024 of the mask, so the read fails before it reaches any
    // cell, and the fault offset is the point where the data ended.
    memory_source mask_only{storage, 1000, 0};
    auto r = read_screen_capture(u, make_byte_source(mask_only), 1, mask, cells);
    EXPECT_EQ(capture_status::mask_truncated, r.status);
    EXPECT_EQ(1000u, r.fault_offset);
    // The source is too short for a mask here as well, so getting bad_columns shows that the width
    // is checked first.
    EXPECT_EQ(capture_status::bad_columns, read_screen_capture(u, make_byte_source(mask_only), 0, mask, cells).status);
}

}  // namespace
}  // namespace script
