// One DOSBox run of a one-entry batch list: its configuration, headless or
// fast-forwarded under a private Xvfb, watched until the list's log closes.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace qxdtool::run {

struct session_request {
    std::string dosbox = "dosbox";
    std::filesystem::path folder;         // holds dosbox.conf and DOSBox's own output
    std::filesystem::path program_drive;  // mounted as C:, the current drive
    std::filesystem::path tool_drive;     // mounted as D:, VELLIMAR.EXE and the list
    std::vector<std::string> commands;    // DOS commands after the mounts
    std::string log_name;                 // the list's log in the tool drive ("RUN.LOG")
    std::string closing_line;             // the text the log ends with when the run is over
    std::string resident_failure;         // a file in the tool drive that gets VELLIMAR.EXE's exit code when it did not stay resident
    double timeout_seconds = 120;
    bool fast = false;
    const std::atomic<bool>* interrupted = nullptr;
};

enum class session_end {
    closed,        // the log ends with the closing line
    timed_out,
    ended_early,   // DOSBox ended before the closing line
    not_resident,  // VELLIMAR.EXE ended instead of staying resident
    fatal_error,   // DOSBox's "Exit to error"
    cannot_start,
    interrupted,
};

struct session_result {
    session_end end = session_end::cannot_start;
    std::string log;      // the list's log as far as it was written
    std::string message;  // what went wrong, for every end but `closed`
    double seconds = 0;   // from DOSBox's start to its end
};

session_result play_in_dosbox(const session_request& request);

// Whether the fast-forward needs (Xvfb and xdotool) are there.
bool can_fast_forward();

}  // namespace qxdtool::run
