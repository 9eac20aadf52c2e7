// What a run plays: the one script, or the scripts of a batch list (a shard
// of them), each found on the host as DOS would find it in the program's folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qxdtool::run {

struct planned_script {
    std::string name;                // as the list names it, or the single script's DOS name
    std::filesystem::path host;      // the script on the host; empty when it cannot be played
    std::filesystem::path relative;  // its path inside the program's folder
    std::string problem;             // why it cannot be played, for the progress line
    std::string refused_log;         // what playback logs for it instead of playing it
};

struct suite {
    bool is_list = false;
    std::string word;               // the list's (or script's) name as the command word gives it
    std::filesystem::path log;      // where playback would write the log
    std::vector<planned_script> scripts;
};

struct shard {
    unsigned index = 1, count = 1;  // the index-th of every `count` scripts, from 1
};

// False, with `error` set, when the target cannot be read or does not lie
// where the program's folder `drive_c` can reach it.
bool plan_suite(const std::filesystem::path& target, const std::filesystem::path& drive_c, const shard& part,
                suite& plan, std::string& error);

}  // namespace qxdtool::run
