/*
 * Locates the folder of VELLIMAR.EXE from an environment variable or from the running executable's
 * own path.
 */
#include "tools/qxdtool/run/dos_programs.h"

#include <cstdlib>
#include <system_error>

namespace qxdtool::run {

namespace fs = std::filesystem;

fs::path find_dos_programs(const fs::path& executable) {
    // Taken as it stands, without looking for VELLIMAR.EXE in it.
    if (const char* dir = std::getenv("VELLIMAR_DOS_DIR")) return dir;
    const fs::path beside = executable.parent_path();
    std::error_code error;
    for (const char* relative : {QXDTOOL_INSTALLED_DOS_DIR, QXDTOOL_BUILT_DOS_DIR}) {
        fs::path folder = (beside / relative).lexically_normal();
        if (fs::is_regular_file(folder / "VELLIMAR.EXE", error)) return folder;
    }
    return (beside / QXDTOOL_INSTALLED_DOS_DIR).lexically_normal();
}

fs::path dos_programs_folder() {
    std::error_code error;
    // The link, not argv[0]: qxdtool may be started through PATH or a symbolic link.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    // An unreadable link gives an empty path, so the relative folders then count from the working
    // directory.
    return find_dos_programs(error ? fs::path() : executable);
}

}  // namespace qxdtool::run
