/*
 * Classifies a disk image from its boot sector or partition table, and reads and changes its files
 * by running mtools commands on the image file. read_disk_layout() tries sector 0 as a floppy's
 * boot sector, then as a partition table, and fat_of() names the FAT type and fills in the
 * geometry. The partition offset found there travels in disk_layout to drive_spec(), which tells
 * each mtools command where the file system starts. No image file stays open between calls.
 */
#include "tools/qxdtool/run/disk_image.h"

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <system_error>
#include <vector>

#include "tools/qxdtool/run/child_process.h"

namespace qxdtool::run {

namespace fs = std::filesystem;

namespace {

using sector = std::array<uint8_t, 512>;

uint16_t word_at(const sector& s, size_t at) { return uint16_t(s[at] | s[at + 1] << 8); }
// Little-endian, low word first; the cast before the shift keeps a set top bit out of a signed
// int.
uint32_t dword_at(const sector& s, size_t at) { return word_at(s, at) | uint32_t(word_at(s, at + 2)) << 16; }

bool read_sector(std::ifstream& in, uint64_t offset, sector& s) {
    in.seekg(std::streamoff(offset));
    return bool(in.read(reinterpret_cast<char*>(s.data()), s.size()));
}

// A FAT boot sector's parameter block, as DOS reads it; "" when `s` has none.
std::string fat_of(const sector& s, disk_layout& layout) {
    const uint8_t per_cluster = s[0x0D], fats = s[0x10];
    // A jump opcode, 512-byte sectors, a power of two of sectors per cluster and one or two FATs
    // are required, which also keeps the division below from being by zero.
    if ((s[0] != 0xEB && s[0] != 0xE9) || word_at(s, 0x0B) != 512 || per_cluster == 0 ||
        (per_cluster & (per_cluster - 1)) != 0 || fats == 0 || fats > 2)
        return "";
    // The 16-bit total is zero when the count needs 32 bits and stands at 0x20 instead.
    const uint32_t total = word_at(s, 0x13) != 0 ? word_at(s, 0x13) : dword_at(s, 0x20);
    const uint32_t per_fat = word_at(s, 0x16);
    if (per_fat == 0) return "FAT32";
    const uint32_t root = (uint32_t(word_at(s, 0x11)) * 32 + 511) / 512;
    const uint32_t used = word_at(s, 0x0E) + fats * per_fat + root;
    // Keeps the unsigned subtraction below from wrapping around.
    if (total <= used) return "";
    layout.sectors_per_track = word_at(s, 0x18);
    layout.heads = word_at(s, 0x1A);
    // The cluster count alone decides the type. A 1.44 MB floppy has 2880 sectors, less 1
    // reserved, 2 * 9 for the FATs and 14 for 224 root entries: 2847 clusters of one sector, so
    // FAT12.
    const uint32_t clusters = (total - used) / per_cluster;
    return clusters < 4085 ? "FAT12" : clusters < 65525 ? "FAT16" : "FAT32";
}

bool is_fat_partition(uint8_t type) { return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0E; }

// Floppy images are at most 2.88 MB; a larger disk without a partition
// table would not boot as a hard disk.
constexpr uint64_t largest_floppy = 2949120;

}  // namespace

bool read_disk_layout(const fs::path& image, disk_layout& layout, std::string& problem) {
    layout = {};
    std::error_code error;
    const uint64_t size = fs::file_size(image, error);
    std::ifstream in(image, std::ios::binary);
    sector first{};
    if (error || !in || !read_sector(in, 0, first)) {
        problem = image.string() + ": cannot read it as a disk image";
        return false;
    }
    layout.file_system = fat_of(first, layout);
    // Size decides as well as content: a larger image with a boot sector in sector 0 still has to
    // show a partition table. For 1474560 bytes with 2 heads and 18 sectors, the cylinders come to
    // 80.
    if (!layout.file_system.empty() && size <= largest_floppy) {
        // A floppy's geometry is its own size's.
        layout.cylinders = layout.heads && layout.sectors_per_track
                               ? uint32_t(size / (512u * layout.heads * layout.sectors_per_track))
                               : 0;
    } else if (first[0x1FE] == 0x55 && first[0x1FF] == 0xAA) {
        // Forgets what fat_of() made of sector 0, since the loop runs only while this is empty.
        layout.file_system.clear();
        for (size_t entry = 0x1BE; entry < 0x1FE && layout.file_system.empty(); entry += 16) {
            if (!is_fat_partition(first[entry + 4])) continue;
            layout.hard_disk = true;
            // The entry holds the start in sectors: 63 gives byte 32256. Widening first keeps
            // starts beyond 4 GB intact.
            layout.offset = uint64_t(dword_at(first, entry + 8)) * 512;
            sector boot{};
            if (!read_sector(in, layout.offset, boot)) break;
            layout.file_system = fat_of(boot, layout);
            // Ends the search at the first FAT-typed entry even if its boot sector is unusable;
            // the "?" picks the wording of the message below.
            if (layout.file_system.empty()) layout.file_system = "?";
        }
        if (!layout.hard_disk) {
            problem = image.string() + ": its partition table has no FAT12 or FAT16 partition";
            return false;
        }
        if (layout.heads && layout.sectors_per_track)
            layout.cylinders = uint32_t(size / (512u * layout.heads * layout.sectors_per_track));
    } else {
        problem = image.string() + ": neither a FAT floppy image nor a partitioned hard-disk image";
        return false;
    }
    if (layout.file_system != "FAT12" && layout.file_system != "FAT16") {
        problem = image.string() + ": its DOS partition is " +
                  (layout.file_system == "?" ? std::string("no FAT file system") : layout.file_system) +
                  "; only FAT12 and FAT16 are supported";
        return false;
    }
    // Zero when the heads or sectors are zero, or when the image is smaller than one cylinder.
    if (layout.cylinders == 0) {
        problem = image.string() + ": its boot sector gives no disk geometry";
        return false;
    }
    return true;
}

bool have_mtools() { return find_program("mcopy") && find_program("mmd") && find_program("mren"); }

std::string disk_image::drive_spec() const {
    // The @@ suffix is mtools' syntax for a byte offset, as in disk.img@@32256.
    return layout_.offset == 0 ? file_.string() : file_.string() + "@@" + std::to_string(layout_.offset);
}

std::string disk_image::mtools(const std::string& command, std::initializer_list<std::string> words,
                               std::string* output) const {
    process_spec spec;
    spec.argv = {command, "-i", drive_spec()};
    spec.argv.insert(spec.argv.end(), words.begin(), words.end());
    // Images made by other tools may have geometries mtools doubts; a
    // clashing name is replaced, never asked about.
    spec.environment = environment_with({"MTOOLS_SKIP_CHECK=1"}, {});
    std::string text;
    const int status = run_to_end(spec, 60, text);
    // Handed over before the status is looked at, so a caller gets the output of a failed command
    // too.
    if (output) *output = text;
    if (status == 0) return "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return command + " " + (words.size() ? *(words.end() - 1) : std::string()) + " failed" +
           (status < 0 ? std::string(" (it did not end)") : "") + (text.empty() ? "" : ": " + text);
}

bool disk_image::exists(const std::string& path) const {
    std::string output;
    return mtools("mdir", {"-b", "::/" + path}, &output).empty();
}

std::string disk_image::make_folder(const std::string& path) const { return mtools("mmd", {"::/" + path}); }

std::string disk_image::copy_folder_in(const fs::path& folder, const std::string& path) const {
    std::error_code error;
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder, error)) entries.push_back(entry.path().string());
    if (error) return "cannot read " + folder.string() + ": " + error.message();
    // With no sources, mcopy would take the target for its source.
    if (entries.empty()) return "";
    process_spec spec;
    // Built here and not through mtools(), whose initializer_list cannot take a list of run-time
    // length; the limit is 120 seconds instead of 60.
    spec.argv = {"mcopy", "-i", drive_spec(), "-s", "-m", "-D", "o"};
    spec.argv.insert(spec.argv.end(), entries.begin(), entries.end());
    spec.argv.push_back("::/" + path + "/");
    spec.environment = environment_with({"MTOOLS_SKIP_CHECK=1"}, {});
    std::string text;
    if (run_to_end(spec, 120, text) == 0) return "";
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return "cannot copy " + folder.string() + " into " + file_.string() + (text.empty() ? "" : ": " + text);
}

std::string disk_image::write_file(const std::string& path, const std::string& content) const {
    char name[] = "/tmp/qxdtool-image-file-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return "cannot make a temporary file";
    close(fd);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before mcopy reads it.
    std::ofstream(name, std::ios::binary) << content;
    std::string failure = mtools("mcopy", {"-D", "o", name, "::/" + path});
    std::error_code error;
    // Runs whether or not mcopy succeeded, and the error code keeps a failed removal from throwing
    // or hiding mcopy's result.
    fs::remove(name, error);
    return failure;
}

std::string disk_image::copy_out(const std::string& path, const fs::path& to) const {
    return mtools("mcopy", {"-n", "-m", "::/" + path, to.string()});
}

std::string disk_image::rename(const std::string& path, const std::string& new_name) const {
    return mtools("mren", {"::/" + path, new_name});
}

}  // namespace qxdtool::run
