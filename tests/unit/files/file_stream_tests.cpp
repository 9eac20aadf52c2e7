// Buffered file streams on the simulated PC over a temporary host folder.
#include "files/file_stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/dos_files.h"
#include "platform/sim/machine.h"

using namespace files;
using platform::sim::pc;
namespace fs = std::filesystem;

namespace {

// Runs the buffered file streams against real files in a temporary host folder, which the
// simulated PC uses as its disk. Input files are written and results read straight from the host,
// so the streams are not checked with their own code. The folder is created anew for each test and
// removed after it. The one stream_ object is opened and closed several times within a test, so
// closing must leave it fit for the next open.
class file_stream_test : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        pc().reset(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void write_host(const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of the statement, so the bytes are on disk
        // before a test opens the file. Binary mode keeps them unchanged.
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }
    std::string read_host(const std::string& name) {
        std::ifstream in(root_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // i * 7 alone would repeat every 256 bytes, and a 512-byte block read twice or in the wrong
    // place would look right. Adding i / 251 makes blocks differ: byte 0 is 0, but byte 512 is 2.
    static std::string pattern_of(size_t size) {
        std::string bytes(size, 0);
        for (size_t i = 0; i < size; ++i) bytes[i] = char(i * 7 + i / 251);
        return bytes;
    }

    fs::path root_;
    file_stream stream_{};
};

TEST_F(file_stream_test, reads_a_file_of_any_length_in_small_pieces_across_the_buffer) {
    // Nothing, a single byte, lengths on both sides of 512, and 1,300 bytes, which is two blocks
    // of 512 and 276 more.
    for (size_t size : {size_t(0), size_t(1), size_t(511), size_t(512), size_t(513), size_t(1300)}) {
        SCOPED_TRACE(size);
        write_host("DATA.BIN", pattern_of(size));
        ASSERT_EQ(open_for_reading(stream_, "DATA.BIN"), open_status::ok);
        EXPECT_EQ(stream_length(stream_), size);
        std::string got;
        char piece[8];
        // A read returns fewer bytes than asked for at the end and then 0. At 513 bytes the 65th
        // piece is 1 byte long, and appending just n keeps old bytes in piece out of the result.
        for (uint16_t n; (n = read_stream(stream_, piece, sizeof piece)) != 0;) got.append(piece, n);
        EXPECT_EQ(got, pattern_of(size));
        EXPECT_TRUE(close_stream(stream_));
    }
}

TEST_F(file_stream_test, a_missing_file_is_created_empty_and_a_read_only_one_is_still_read) {
    ASSERT_EQ(open_for_reading(stream_, "NEW.QXD"), open_status::ok);
    EXPECT_EQ(stream_length(stream_), 0u);
    close_stream(stream_);
    // Opening a missing file for reading leaves a real file of length 0 on the disk.
    EXPECT_TRUE(fs::exists(root_ / "NEW.QXD"));

    write_host("LOCKED.QXD", "abc");
    fs::permissions(root_ / "LOCKED.QXD", fs::perms::owner_read);
    ASSERT_EQ(open_for_reading(stream_, "LOCKED.QXD"), open_status::ok);
    char got[3];
    EXPECT_EQ(read_stream(stream_, got, 3), 3);
    EXPECT_EQ(std::string(got, 3), "abc");
    close_stream(stream_);
}

TEST_F(file_stream_test, devices_and_directories_are_refused) {
    fs::create_directory(root_ / "FOLDER.QXD");
    struct {
        const char* name;
        open_status expected;
    } cases[] = {{"NUL.qxd", open_status::is_device},
                 {"CON", open_status::is_device},
                 {"FOLDER.QXD", open_status::failed},
                 {"NOSUCH\\A.QXD", open_status::failed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(open_for_reading(stream_, c.name), c.expected);
        EXPECT_NE(dos_error, 0);
        EXPECT_FALSE(stream_.is_open);
        EXPECT_EQ(open_for_writing(stream_, c.name), c.expected);
    }
}

TEST_F(file_stream_test, writes_reach_the_file_and_a_full_disk_is_reported_at_the_close) {
    ASSERT_EQ(open_for_writing(stream_, "OUT.BIN"), open_status::ok);
    const std::string bytes = pattern_of(1300);
    // 100 does not divide 512, so writes cross block boundaries: the sixth runs from byte 500 to
    // 600.
    for (size_t i = 0; i < bytes.size(); i += 100) ASSERT_TRUE(write_stream(stream_, bytes.data() + i, 100));
    EXPECT_TRUE(close_stream(stream_));
    EXPECT_EQ(read_host("OUT.BIN"), bytes);

    // Leaves room for the first 512 bytes but not for 1,024, so a later write has to fail.
    pc().set_disk_space(700);
    ASSERT_EQ(open_for_writing(stream_, "FULL.BIN"), open_status::ok);
    bool all = true;
    // write_stream stands left of &&, so the remaining writes are still made after one has failed.
    for (size_t i = 0; i < bytes.size(); i += 100) all = write_stream(stream_, bytes.data() + i, 100) && all;
    EXPECT_FALSE(all) << "the write that fills the buffer past the disk's room fails";
    EXPECT_FALSE(close_stream(stream_));
    // The stream counts as closed even though the close reports failure.
    EXPECT_FALSE(stream_.is_open);
    EXPECT_LT(read_host("FULL.BIN").size(), bytes.size());
}

}  // namespace
