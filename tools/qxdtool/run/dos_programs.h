// Where qxdtool finds VELLIMAR.EXE: beside itself as installed or as built,
// so that an installed copy or a moved build tree needs no option.
#pragma once

#include <filesystem>

namespace qxdtool::run {

// $VELLIMAR_DOS_DIR when set; else the first of the installed and the built
// layouts, taken from `executable`'s folder, that holds VELLIMAR.EXE; else
// the installed one, for the message that names what is missing.
std::filesystem::path find_dos_programs(const std::filesystem::path& executable);

// The same for the running qxdtool.
std::filesystem::path dos_programs_folder();

}  // namespace qxdtool::run
