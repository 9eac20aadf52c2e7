// Block-wise script reading and writing.
#include "script/script_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace script {
namespace {

// Writes a header and the records to memory and returns a copy, so the static buffer can be reused
// by the next call. The flush is required: records wait in the writer until a block fills, and a
// partly filled last block would otherwise be missing.
std::vector<uint8_t> write_script(const std::vector<script_record>& records) {
    static uint8_t storage[1 << 16];
    memory_sink memory{storage, sizeof storage, 0};
    script_writer writer;
    script_header header;
    init_header(header, "test");
    EXPECT_TRUE(create_script(writer, make_byte_sink(memory), header));
    for (const auto& r : records) EXPECT_TRUE(write_record(writer, r));
    EXPECT_TRUE(flush_script(writer));
    return {storage, storage + memory.size};
}

// Reads records until the reader stops, then checks that it stays stopped. Reading goes on
// whatever open_script returned, so a caller that cares about the header passes status.
std::vector<script_record> read_all(const std::vector<uint8_t>& file, open_status* status = nullptr) {
    memory_source memory{file.data(), file.size(), 0};
    script_reader reader;
    script_header header;
    open_status s = open_script(reader, make_byte_source(memory), header);
    if (status) *status = s;
    std::vector<script_record> out;
    script_record r;
    while (read_record(reader, r)) {
        // The size before push_back is the record's index: record 0 lies right after the 256-byte
        // header and record 64 at 768.
        EXPECT_EQ(256 + 8 * out.size(), last_record_offset(reader));
        out.push_back(r);
    }
    EXPECT_FALSE(read_record(reader, r)) << "stays ended";
    return out;
}

// The key word and the delay both grow with the index, so a lost, doubled or swapped record shows
// in the comparison.
std::vector<script_record> numbered_keys(int count) {
    std::vector<script_record> records;
    for (int i = 0; i < count; ++i) records.push_back(make_key_record(0, 0, uint16_t(0x1E00 + i), uint16_t(5 + i)));
    return records;
}

// A block holds 64 records of 8 bytes. With the end record added, 63 keys fill one block exactly
// and 64 spill a single record into the next. The size check shows that a last partial block is
// not padded.
TEST(ScriptFile, RoundTripAcrossBlockBoundariesKeepsLengthExact) {
    for (int count : {0, 1, 63, 64, 65, 128, 200}) {
        SCOPED_TRACE(count);
        auto records = numbered_keys(count);
        records.push_back(make_end_record(0));
        auto file = write_script(records);
        EXPECT_EQ(256u + 8u * records.size(), file.size());
        auto back = read_all(file);
        ASSERT_EQ(records.size(), back.size());
        for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(0, memcmp(records[i].bytes, back[i].bytes, 8)) << i;
    }
}

// The 70 records are one block of 64 and 6 more, so the reader has to stop inside the second block
// at the end of the data.
TEST(ScriptFile, MissingEndRecordEndsWhereTheFileEnds) {
    auto file = write_script(numbered_keys(70));
    EXPECT_EQ(70u, read_all(file).size());
}

TEST(ScriptFile, RecordCutShortReadsAsZeroBytes) {
    auto file = write_script(numbered_keys(3));
    // From the key word 0x1E02 the low byte survives, while the high byte and the delay are gone
    // and must read as zero, not as leftovers of an earlier record.
    file.resize(file.size() - 4);  // the third record keeps kind, shift bytes and character
    auto back = read_all(file);
    ASSERT_EQ(3u, back.size());
    const uint8_t expected[8] = {'K', 0, 0, 0x02, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(expected, back[2].bytes, 8));
}

TEST(ScriptFile, RevisionOtherThanOneIsReportedAndShortHeaderReadsAsZero) {
    auto file = write_script(numbered_keys(1));
    open_status status;
    read_all(file, &status);
    EXPECT_EQ(open_status::ok, status);
    // Turns the revision word from 1 into 0x0101.
    file[255] = 1;
    read_all(file, &status);
    EXPECT_EQ(open_status::bad_revision, status);
    // A hundred bytes end before the revision word, which therefore reads as zero and is reported
    // as a bad revision. No record can follow.
    std::vector<uint8_t> stub(file.begin(), file.begin() + 100);
    EXPECT_TRUE(read_all(stub, &status).empty());
    EXPECT_EQ(open_status::bad_revision, status);
}

// A source that hands out one byte at a time, as a slow device may.
uint16_t read_one_byte(void* context, uint8_t* buffer, uint16_t count) {
    // Passes the request on with its count lowered to one. A result of zero still means the end of
    // the data, and a request for nothing takes nothing.
    return make_byte_source(*static_cast<memory_source*>(context)).read(context, buffer, count > 0 ? 1 : 0);
}

TEST(ScriptFile, ShortReadsBeforeTheEndAreCollectedIntoWholeBlocks) {
    auto file = write_script(numbered_keys(100));
    memory_source memory{file.data(), file.size(), 0};
    script_reader reader;
    script_header header;
    // The source is built by hand so that it pairs the usual memory context with the one-byte read
    // function. Code that took a short read for the end would lose the header already.
    ASSERT_EQ(open_status::ok, open_script(reader, byte_source{&memory, read_one_byte}, header));
    script_record r;
    int n = 0;
    while (read_record(reader, r)) EXPECT_EQ(0x1E00 + n++, key_word_of(r));
    EXPECT_EQ(100, n);
}

TEST(ScriptFile, WriterWritesWholeBlocksAndRefusesAfterAFailedWrite) {
    // Room for the header and one block. The 100 bytes after them are too few for a second block,
    // so the next block write has to fail.
    uint8_t storage[256 + 512 + 100];
    memory_sink memory{storage, sizeof storage, 0};
    script_writer writer;
    script_header header;
    init_header(header, "");
    ASSERT_TRUE(create_script(writer, make_byte_sink(memory), header));
    for (int i = 0; i < 63; ++i) ASSERT_TRUE(write_record(writer, make_reset_record(0)));
    EXPECT_EQ(256u, memory.size) << "nothing is written before a block fills";
    // The 64th record brings the block to 512 bytes and causes the write.
    ASSERT_TRUE(write_record(writer, make_reset_record(0)));
    EXPECT_EQ(256u + 512u, memory.size);
    // The results are ignored here because the last of these calls is the one that fills the
    // second block and meets the full sink.
    for (int i = 0; i < 64; ++i) write_record(writer, make_reset_record(0));
    EXPECT_TRUE(writer.failed);
    // The failure sticks, so a caller that checks just the final flush still learns that the
    // script is incomplete.
    EXPECT_FALSE(flush_script(writer));
}

}  // namespace
}  // namespace script
