// The scratch copy of the program's folder a script plays on: its files
// with their modification times (a program that lists dates sees the ones
// it was recorded with), its links as links, never followed out of the
// folder, and no FIFO, socket or device, which no copy can stand for. What
// the program cannot need stays out too: version-control folders and what
// the runner itself wrote there.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qxdtool::run {

// Copies the folder `from` to `to` (which must not exist), without the
// files and folders `left_out` (absolute paths). False, with `error` naming
// the file and what happened ("No space left on device"), when something
// could not be copied. The special files left out are in `skipped`, as
// paths inside the folder.
bool copy_program_folder(const std::filesystem::path& from, const std::filesystem::path& to,
                         const std::vector<std::filesystem::path>& left_out, std::vector<std::string>& skipped,
                         std::string& error);

// Whether a folder of this name is a version-control system's.
bool is_version_control_folder(const std::filesystem::path& folder);

// Copies one file, with its mode, to `target`, which must not exist: 0 or
// the errno of the failure. The library's copy calls a full disk an
// input/output error; here each write's count is checked.
int copy_file_checked(const std::filesystem::path& source, const std::filesystem::path& target);

// Whether the file system holding `folder` has no block left for us: a
// log line written there would be lost.
bool disk_is_full(const std::filesystem::path& folder);

}  // namespace qxdtool::run
