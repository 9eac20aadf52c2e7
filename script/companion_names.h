// The names of a script's screen file and log, derived from the script's (or batch list's) path.
#pragma once

#include <stdint.h>

namespace script {

constexpr const char* screen_file_extension = "scn";
constexpr const char* log_file_extension = "log";

// `path` as typed or picked, ending in a three-letter extension;
// `noted_directory` the drive and directory noted when the operation was
// chosen ("C:" for a root, "C:\SCRIPTS" otherwise). A path that names its
// own drive or directory is used as it stands. False, with `out` empty,
// when the path is too short to hold an extension or the name does not fit.
bool make_companion_name(char* out, uint16_t capacity, const char* path, const char* noted_directory,
                         const char* extension);

}  // namespace script
