// DOS names on the host: files found in any letter case, as DOSBox finds
// them, and the names DOS gives the files it creates.
#pragma once

#include <filesystem>
#include <string>

namespace qxdtool::run {

// The entry of `folder` named `name`: the exact name when it exists, else
// the first in byte order that equals it ignoring letter case, else
// folder/name (which does not exist).
std::filesystem::path find_ignoring_case(const std::filesystem::path& folder, const std::string& name);

// `path` with every existing variant of its name in other letter case removed too.
void remove_ignoring_case(const std::filesystem::path& path);

std::string upper_case(std::string text);

// The file a DOS path names inside the folder mounted as C: (the current
// directory is its root). Empty, with `problem` set, when it names another
// drive or no file exists there.
std::filesystem::path resolve_dos_path(const std::filesystem::path& drive_c, const std::string& dos_path,
                                       std::string& problem);

// Why DOS cannot open a file by `dos_path` (a name as a list gives it): a
// part of it that is a long name, holds a blank or a character DOS refuses,
// quoted, with the reason; "" when DOS can.
std::string dos_name_problem(const std::string& dos_path);

// `relative` as DOS writes it: upper case, backslashes.
std::string dos_path_of(const std::filesystem::path& relative);

// The name DOS gives a companion file of `file` with `extension` ("LOG", "ACT"): the file's
// name upper-cased with its extension replaced, or that name in the letter case it already has beside it.
std::filesystem::path companion_file(const std::filesystem::path& file, const std::string& extension);

}  // namespace qxdtool::run
