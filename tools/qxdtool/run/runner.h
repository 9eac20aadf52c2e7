// Playing planned suites: each script in a DOSBox of its own on a scratch
// copy of the program's folder, several at once, results in their order.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/qxdtool/run/boot_session.h"
#include "tools/qxdtool/run/script_log.h"
#include "tools/qxdtool/run/suite.h"

namespace qxdtool::run {

struct script_result {
    planned_script plan;
    size_t suite = 0;     // the index of its suite among those played
    std::string verdict;  // "passed", "failed", "cannot open", "incompatible", "timed out"
    std::string section;  // its part of the batch log
    std::string log;      // its part of the log as written: a single script's in the single-script form
    log_outcome outcome;
    std::string note;  // why it was not played, or what went wrong around the log
    double seconds = 0;
};

struct run_setup {
    std::filesystem::path drive_c;  // the program's folder
    bool in_place = false;
    std::filesystem::path vellimar;  // VELLIMAR.EXE
    std::string dosbox;
    // With an image, each script plays under the DOS it boots, on a scratch
    // copy of it, in `emulator` (its program `emulator_program`).
    std::filesystem::path boot_image;
    disk_layout boot_layout;
    emulator_kind emulator = emulator_kind::dosbox;
    std::string emulator_program;
    std::string variable;  // the VELLIMAR variable's words
    // DOS commands run once VELLIMAR.EXE is resident, before the prompt the
    // script types at: SET lines of the environment first, then the start-up.
    std::vector<std::string> startup_commands;
    std::vector<std::string> dosbox_settings;  // "section.key=value", over the runner's own
    // Left out of every scratch copy: the runner's own outputs.
    std::vector<std::filesystem::path> left_out;
    unsigned jobs = 1;
    double timeout = 120;
    bool fast = false;
    std::string clock;              // the emulated PC's start, as session_request's; the host's when empty
    std::filesystem::path scratch;  // a folder of our own for the copies
    bool keep_scratch = false;      // leave each copy there when its script ends
    const std::atomic<bool>* interrupted = nullptr;
    // Told the special files (FIFOs, sockets, devices) a copy left out; called
    // from the scripts' threads.
    std::function<void(const std::vector<std::string>&)> skipped_files;
};

// The two drives of a DOSBox run, prepared in `folder`: C:, the program's
// folder or a scratch copy of it, and D:, which holds VELLIMAR.EXE.
struct session_drives {
    std::filesystem::path program;
    std::filesystem::path tool;
};
// False, with `problem` set, when a copy fails.
bool prepare_drives(const run_setup& setup, const std::filesystem::path& folder, session_drives& drives,
                    std::string& problem);

// Plays every script of `plans`; `report` is called for each result in
// their order, as soon as it and those before it are done.
std::vector<script_result> play_suites(const std::vector<suite>& plans, const run_setup& setup,
                                       const std::function<void(const script_result&)>& report);

// The results of the suite at `index`.
inline std::vector<script_result> results_of(size_t index, const std::vector<script_result>& results) {
    std::vector<script_result> picked;
    for (const auto& r : results)
        if (r.suite == index) picked.push_back(r);
    return picked;
}

// The log as playback writes it for the whole run.
std::string merged_log(const suite& plan, const std::vector<script_result>& results);

// One line per script, and the log so far after a timeout.
std::string progress_text(const script_result& result);

}  // namespace qxdtool::run
