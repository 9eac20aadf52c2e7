// A tester's disk image made the runner's, with the real mtools and no DOS:
// the kind of disk told from its first sectors, the program's and VELLIMAR's
// folders copied in and read back whole, the tester's AUTOEXEC.BAT kept and
// called before the runner's start-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/qxdtool/run/boot_session.h"
#include "tools/qxdtool/run/child_process.h"
#include "tools/qxdtool/run/disk_image.h"

namespace {

namespace fs = std::filesystem;
using namespace qxdtool::run;

// Reads in binary mode so that CR LF and zero bytes come back unchanged. A file that cannot be
// opened reads as an empty string.
std::string read_host(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Makes the parent folders first. The stream is a temporary that closes at the end of its
// statement, so the bytes are in the file before any mtools command reads it.
void write_host(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Gives each test a host folder of its own, with helpers that format images in it and fill folders
// C and D to be copied in. The images are made and read back by mtools, so what install_on_image
// writes is judged by more than its own return value.
class disk_image_test : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test's body from running. mformat is asked for by itself
        // because the tests need it to make their images.
        if (!have_mtools() || !find_program("mformat")) GTEST_SKIP() << "mtools is not installed";
        // The process number keeps test programs that run at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("qxdtool-image-test-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code error;
        // The overload with an error code does not throw. TearDown also runs after a skip, when
        // folder_ is still empty and there is nothing to remove.
        fs::remove_all(folder_, error);
    }

    // Fails the test with the tool's name and output if it ends with another status than 0. It
    // returns void because ASSERT_EQ can be used only in such a function.
    void run_tool(std::vector<std::string> argv) {
        process_spec spec;
        spec.argv = std::move(argv);
        // Turns off mtools' own consistency checks of the disk's geometry for this one child
        // process.
        spec.environment = environment_with({"MTOOLS_SKIP_CHECK=1"}, {});
        std::string output;
        ASSERT_EQ(run_to_end(spec, 30, output), 0) << spec.argv[0] << ": " << output;
    }

    // A 1440 KB floppy image, made by mformat itself (-C creates the file). "::" names the disk
    // given with -i. With with_autoexec set, the disk already holds a start-up file of the
    // tester's.
    fs::path floppy(bool with_autoexec) {
        fs::path image = folder_ / "floppy.img";
        run_tool({"mformat", "-C", "-f", "1440", "-i", image.string(), "::"});
        if (with_autoexec) {
            write_host(folder_ / "tester.bat", "PROMPT $P$G\r\nSET TESTER=1\r\n");
            run_tool({"mcopy", "-i", image.string(), (folder_ / "tester.bat").string(), "::/AUTOEXEC.BAT"});
        }
        return image;
    }

    // 16 MB with one FAT16 partition at sector 63, as DOS's FDISK leaves it.
    fs::path hard_disk() {
        fs::path image = folder_ / "hard.img";
        // 32768 sectors of 512 bytes are 16 MB, and the partition takes the 32705 after the first
        // 63.
        constexpr uint32_t sectors = 32768, start = 63;
        std::string mbr(512, '\0');
        // One entry of the partition table: active (80), first sector at cylinder 0, head 1,
        // sector 1, type 06 for FAT16, the last sector's address, then start and length with the
        // low byte first. 32705 is 7FC1 hexadecimal, so C1 and 7F are stored and the two high
        // bytes stay 0.
        const uint8_t entry[16] = {0x80,
                                   1,
                                   1,
                                   0,
                                   0x06,
                                   15,
                                   63,
                                   31,
                                   uint8_t(start),
                                   0,
                                   0,
                                   0,
                                   uint8_t(sectors - start),
                                   uint8_t((sectors - start) >> 8),
                                   0,
                                   0};
        // The first of the table's four entries starts at 1BE. The sector must also end in 55 AA
        // to count as a master boot record.
        for (int i = 0; i < 16; ++i) mbr[0x1BE + i] = char(entry[i]);
        mbr[0x1FE] = char(0x55);
        mbr[0x1FF] = char(0xAA);
        // The image gets its full length here, as mformat is called without -C below and needs an
        // existing file.
        write_host(image, mbr + std::string((sectors - 1) * 512, '\0'));
        // "@@32256" tells mtools at which byte of the file the partition starts (63 * 512). Two
        // sectors to a cluster give about 16000 clusters, which is too many for FAT12 and well
        // within FAT16, the type the partition entry states.
        run_tool({"mformat", "-i", image.string() + "@@" + std::to_string(start * 512), "-T",
                  std::to_string(sectors - start), "-h", "16", "-s", "63", "-H", "63", "-c", "2", "::"});
        return image;
    }

    // A program's folder with a subfolder and a file dated long ago, and VELLIMAR's.
    void make_drives() {
        // The length is given because the content has a zero byte, at which a plain literal would
        // end.
        write_host(folder_ / "C" / "SHELL.QXD", std::string("QXD\0\x01\xff", 6));
        write_host(folder_ / "C" / "SUB" / "DEEP.TXT", "deep\r\n");
        fs::last_write_time(folder_ / "C" / "SHELL.QXD",
                            fs::last_write_time(folder_ / "C" / "SHELL.QXD") - std::chrono::hours(24 * 400));
        // Longer than 64 KB, so the copy must follow a long chain of clusters to come back whole.
        write_host(folder_ / "D" / "VELLIMAR.EXE", std::string(70000, 'V'));
        write_host(folder_ / "D" / "RUN.QXB", "SHELL.QXD\r\n");
    }

    // Copies one file out of the image and returns its bytes. The host copy is removed afterwards,
    // so a later copy_out that fails cannot hand back the text of the file before.
    std::string read_back(const disk_image& image, const std::string& path) {
        const fs::path out = folder_ / "out";
        EXPECT_EQ(image.copy_out(path, out), "") << path;
        std::string text = read_host(out);
        fs::remove(out);
        return text;
    }

    fs::path folder_;
};

TEST_F(disk_image_test, a_floppy_gets_both_folders_whole_and_its_autoexec_is_called_first) {
    const fs::path file = floppy(true);
    disk_layout layout;
    std::string problem;
    // The layout has to be read first: disk_image is built from it, and it says which drive the
    // start-up lines must name.
    ASSERT_TRUE(read_disk_layout(file, layout, problem)) << problem;
    EXPECT_FALSE(layout.hard_disk);
    EXPECT_EQ(layout.drive(), 'A');
    EXPECT_EQ(layout.file_system, "FAT12");
    // 1440 KB are 2880 sectors, and with 2 sides of 18 sectors that makes 80 cylinders.
    EXPECT_EQ(layout.cylinders, 80u);
    make_drives();
    const disk_image image(file, layout);
    ASSERT_EQ(install_on_image(image, folder_ / "C", folder_ / "D", {"ECHO runner"}), "");

    EXPECT_EQ(read_back(image, "QXDRUN/SHELL.QXD"), read_host(folder_ / "C" / "SHELL.QXD"));
    EXPECT_EQ(read_back(image, "QXDRUN/SUB/DEEP.TXT"), "deep\r\n");
    EXPECT_EQ(read_back(image, "QXDTOOL/VELLIMAR.EXE"), std::string(70000, 'V'));
    EXPECT_EQ(read_back(image, "QXDTOOL/RUN.QXB"), "SHELL.QXD\r\n");
    // FAT keeps times to two seconds; a copy dated today would be 400 days off.
    ASSERT_EQ(image.copy_out("QXDRUN/SHELL.QXD", folder_ / "dated"), "");
    const auto off = fs::last_write_time(folder_ / "dated") - fs::last_write_time(folder_ / "C" / "SHELL.QXD");
    // Takes the absolute difference, since rounding may move the time either way.
    EXPECT_LE(std::chrono::abs(std::chrono::duration_cast<std::chrono::seconds>(off)).count(), 2);

    EXPECT_EQ(read_back(image, "QXDAUTO.BAT"), "PROMPT $P$G\r\nSET TESTER=1\r\n") << "kept as it was";
    // CALL is needed for DOS to come back to the runner's lines when the tester's batch file ends.
    // Echo is set off a second time because the called file may have turned it on.
    EXPECT_EQ(read_back(image, "AUTOEXEC.BAT"), "@ECHO OFF\r\nCALL A:\\QXDAUTO.BAT\r\n@ECHO OFF\r\nECHO runner\r\n");

    // A second run on the same copy would mix two runs' files.
    EXPECT_NE(install_on_image(image, folder_ / "C", folder_ / "D", {}).find("already holds a folder QXDRUN"),
              std::string::npos);
}

TEST_F(disk_image_test, a_partitioned_hard_disk_is_written_in_its_partition_and_boots_as_c) {
    const fs::path file = hard_disk();
    disk_layout layout;
    std::string problem;
    ASSERT_TRUE(read_disk_layout(file, layout, problem)) << problem;
    EXPECT_TRUE(layout.hard_disk);
    EXPECT_EQ(layout.offset, 63u * 512);
    EXPECT_EQ(layout.file_system, "FAT16");
    EXPECT_EQ(layout.heads, 16);
    EXPECT_EQ(layout.sectors_per_track, 63);
    // 16 heads of 63 sectors make 1008 sectors a cylinder. 32768 / 1008 is 32.5, and only whole
    // cylinders count.
    EXPECT_EQ(layout.cylinders, 32u);
    make_drives();
    const disk_image image(file, layout);
    const std::vector<std::string> start = booted_vellimar_start(layout, "ACTUAL", "C:\\QXDTOOL\\RUN.QXB");
    // The lines below index the list, so a shorter one must end the test here.
    ASSERT_GE(start.size(), 4u);
    EXPECT_EQ(start[0], "C:");
    EXPECT_EQ(start[1], "CD \\QXDRUN");
    EXPECT_EQ(start[2], "SET VELLIMAR=ACTUAL SERIAL");
    EXPECT_EQ(start[3], "C:\\QXDTOOL\\VELLIMAR.EXE C:\\QXDTOOL\\RUN.QXB");
    ASSERT_EQ(install_on_image(image, folder_ / "C", folder_ / "D", start), "");
    EXPECT_EQ(read_back(image, "QXDRUN/SUB/DEEP.TXT"), "deep\r\n");
    const std::string autoexec = read_back(image, "AUTOEXEC.BAT");
    // The image had no AUTOEXEC.BAT, so the runner's own lines follow "@ECHO OFF" directly,
    // without a CALL.
    EXPECT_TRUE(autoexec.starts_with("@ECHO OFF\r\nC:\r\nCD \\QXDRUN\r\n"))
        << "no tester's start-up to call: " << autoexec;
    // The partition's own boot sector is untouched by the copy at its offset.
    EXPECT_EQ(read_host(file).substr(0x1FE, 2), "\x55\xAA");
}

TEST_F(disk_image_test, what_is_no_fat12_or_fat16_dos_disk_is_refused_by_name) {
    const struct {
        const char* name;
        // A std::string keeps its length, which matters for contents that are mostly zero bytes.
        // zeros.img has the exact size of a 1440 KB floppy and is refused all the same: the size
        // alone does not make it a disk.
        std::string content;
        const char* problem;
    } refused_case_table[] = {
        {"text.img", "not a disk\n", "cannot read it as a disk image"},
        {"zeros.img", std::string(1474560, '\0'), "neither a FAT floppy image nor a partitioned hard-disk image"},
        {"linux.img",
         [] {
             std::string mbr(4096, '\0');
             // Byte 4 of a partition entry is its type, and 83 is Linux. The 55 AA signature is in
             // place, so the type is the only reason left to refuse the disk.
             mbr[0x1BE + 4] = char(0x83);
             mbr[0x1FE] = char(0x55);
             mbr[0x1FF] = char(0xAA);
             return mbr;
         }(),
         "its partition table has no FAT12 or FAT16 partition"},
    };
    for (const auto& c : refused_case_table) {
        SCOPED_TRACE(c.name);
        write_host(folder_ / c.name, c.content);
        disk_layout layout;
        std::string problem;
        EXPECT_FALSE(read_disk_layout(folder_ / c.name, layout, problem));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

}  // namespace
