// Playing a planned suite: each script in a DOSBox of its own on a scratch
// copy of the program's folder, several at once, results in list order.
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
    std::string verdict;  // "passed", "failed", "cannot open", "incompatible", "timed out"
    std::string section;  // its part of the batch log
    std::string log;      // its part of the log as written: a single script's in the single-script form
    log_outcome outcome;
    std::string note;     // why it was not played, or what went wrong around the log
    double seconds = 0;
};

struct run_setup {
    std::filesystem::path drive_c;   // the program's folder
    bool in_place = false;
    std::filesystem::path vellimar;  // VELLIMAR.EXE
    std::string dosbox;
    // With an image, each script plays under the DOS it boots, on a scratch
    // copy of it, in `emulator` (its program `emulator_program`).
    std::filesystem::path boot_image;
    disk_layout boot_layout;
    emulator_kind emulator = emulator_kind::dosbox;
    std::string emulator_program;
    std::string variable;            // the VELLIMAR variable's words
    unsigned jobs = 1;
    double timeout = 120;
    bool fast = false;
    std::filesystem::path scratch;   // a folder of our own for the copies
    bool keep_scratch = false;       // leave each copy there when its script ends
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

// Plays every script of `plan`; `report` is called for each result in list
// order, as soon as it and those before it are done.
std::vector<script_result> play_suite(const suite& plan, const run_setup& setup,
                                      const std::function<void(const script_result&)>& report);

// The log as playback writes it for the whole run.
std::string merged_log(const suite& plan, const std::vector<script_result>& results);

// One line per script, and the log so far after a timeout.
std::string progress_text(const script_result& result);

}  // namespace qxdtool::run
