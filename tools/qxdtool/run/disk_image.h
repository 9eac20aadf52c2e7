// A tester's DOS disk image: what kind of disk it is, and its files read and
// written with mtools, which works on the image file without mounting it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace qxdtool::run {

struct disk_layout {
    bool hard_disk = false;  // a partitioned disk that boots as C:, else a floppy that boots as A:
    uint64_t offset = 0;     // of the DOS partition, in bytes
    uint16_t heads = 0, sectors_per_track = 0;
    uint32_t cylinders = 0;   // of the whole disk, for an emulator that needs the geometry
    std::string file_system;  // "FAT12" or "FAT16"
    char drive() const { return hard_disk ? 'C' : 'A'; }
};

// False, with `problem` set, when `image` is no FAT12 or FAT16 floppy image
// or partitioned hard-disk image with a FAT12 or FAT16 first partition.
bool read_disk_layout(const std::filesystem::path& image, disk_layout& layout, std::string& problem);

// Whether mtools (mcopy and its kin) is installed.
bool have_mtools();

// One image's files. Paths inside it are DOS paths from its root with
// forward slashes ("QXDRUN/SHELL.QXD"); each call returns "" or what went
// wrong, with mtools' own message.
class disk_image {
public:
    disk_image(std::filesystem::path file, const disk_layout& layout) : file_(std::move(file)), layout_(layout) {}

    const std::filesystem::path& file() const { return file_; }
    const disk_layout& layout() const { return layout_; }

    bool exists(const std::string& path) const;
    std::string make_folder(const std::string& path) const;
    // The files and folders in `folder`, recursively, into the image's
    // folder `path`, each with its modification time.
    std::string copy_folder_in(const std::filesystem::path& folder, const std::string& path) const;
    std::string write_file(const std::string& path, const std::string& content) const;
    // `path` from the image to the host file `to`, replacing it.
    std::string copy_out(const std::string& path, const std::filesystem::path& to) const;
    // A file in the same folder under the name `new_name`.
    std::string rename(const std::string& path, const std::string& new_name) const;

private:
    std::string mtools(const std::string& command, std::initializer_list<std::string> words,
                       std::string* output = nullptr) const;
    std::string drive_spec() const;

    std::filesystem::path file_;
    disk_layout layout_;
};

}  // namespace qxdtool::run
