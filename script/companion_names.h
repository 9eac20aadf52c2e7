// The names of a script's screen file and log, derived from the script's (or batch list's) path, and the names that can
// be played at all.
#pragma once

#include <stdint.h>

namespace script {

constexpr const char* screen_file_extension = "scn";
constexpr const char* log_file_extension = "log";

// `path` as typed or picked, with an extension (a script's has three
// letters; a batch list's may have any, which the log's replaces);
// `noted_directory` the drive and directory noted when the operation was
// chosen ("C:" for a root, "C:\SCRIPTS" otherwise). A path that names its
// own drive or directory is used as it stands; otherwise the name is based
// on the noted directory with a backslash, the root's too ("C:\DEMO.scn"),
// so that it still names the same file after the program under test has
// changed the current directory. False, with `out` empty, when the path's
// name has no dot or the name does not fit.
bool make_companion_name(char* out, uint16_t capacity, const char* path, const char* noted_directory,
                         const char* extension);

enum class name_problem : uint8_t {
    none,
    wild_cards,    // "*" or "?": DOS would create a file of that name
    no_extension,  // the companion names need a three-letter extension
    device,        // CON, NUL, PRN, ...: opening one reads the keyboard or writes nowhere
};

// Whether `path` can name a script to play (a batch list needs no
// three-letter extension, only a name before its dot).
name_problem check_playable_name(const char* path);

}  // namespace script
