// What a run plays: the one script, or the scripts of a batch list (a shard
// of them), each found on the host as DOS would find it. A script inside the
// program's folder plays from C:; one elsewhere plays from a drive of its
// own, E:, which holds a copy of it and its screen file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qxdtool::run {

// The drive of the scripts that lie outside the program's folder.
constexpr char script_drive = 'E';

struct planned_script {
    std::string name;                // as the list names it, or the single script's name
    std::filesystem::path host;      // the script on the host; empty when it cannot be played
    char drive = 'C';                // C:, the program's folder, or the script drive
    std::filesystem::path root;      // the host folder that drive stands for
    std::filesystem::path relative;  // its path inside that drive
    std::string word;                // how the session's one-entry list names it
    size_t index = 0;                // its place among the list's names
    std::string problem;             // why it cannot be played, for the progress line
    std::string refused_log;         // what playback logs for it instead of playing it
};

struct suite {
    bool is_list = false;
    std::string word;              // the list's (or script's) name as the command word gives it
    std::string given;             // the target as the command line named it
    std::filesystem::path target;  // the list or script on the host
    std::filesystem::path log;     // where playback would write the log
    std::vector<planned_script> scripts;
};

struct shard {
    unsigned index = 1, count = 1;  // the index-th of every `count` scripts, from 1
};

// False, with `error` set, when the target cannot be read. A list inside
// the program's folder `drive_c` names its scripts as DOS finds them there;
// one elsewhere names them beside itself first, then on C:.
bool plan_suite(const std::filesystem::path& target, const std::filesystem::path& drive_c, const shard& part,
                suite& plan, std::string& error);

// Whether `file` lies inside `folder` (both absolute and canonical).
bool lies_inside(const std::filesystem::path& folder, const std::filesystem::path& file);

}  // namespace qxdtool::run
