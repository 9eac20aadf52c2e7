// One DOSBox run with VELLIMAR.EXE resident: its configuration, the lines
// that start VELLIMAR as a tester starts it at DOSBox's prompt, and DOSBox
// headless (in real time or fast-forwarded) or in a window on the tester's
// display, watched until a file in the tool drive says it is over.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qxdtool::run {

enum class session_display {
    headless,
    fast_forward,   // headless, on a clock that runs faster
    tester_window,  // a window on $DISPLAY, for a tester's keys
};

struct session_request {
    std::string dosbox = "dosbox";
    std::filesystem::path folder;              // holds dosbox.conf and DOSBox's own output
    std::filesystem::path program_drive;       // mounted as C:, the current drive
    std::filesystem::path tool_drive;          // mounted as D:, VELLIMAR.EXE and its files
    std::filesystem::path script_drive;        // mounted as E: unless empty: a script from elsewhere
    std::vector<std::string> dosbox_settings;  // "section.key=value", each over the runner's own
    std::vector<std::string> commands;         // DOS commands after the mounts
    // Then these, once VELLIMAR.EXE is resident (the program's set-up), before
    // the session leaves the shell at its prompt on a cleared screen.
    std::vector<std::string> startup_commands;
    // When set, DOSBox mounts nothing and runs these instead (they boot an image).
    std::vector<std::string> boot_commands;
    std::string serial1 = "disabled";              // DOSBox's COM1 setting
    std::string watched_name;                      // the file in the tool drive that tells when the run is over
    std::function<bool(const std::string&)> over;  // whether the watched file's content says so
    std::string watched_role = "the log";          // what the watched file is, in messages
    std::string
        resident_failure;  // a file in the tool drive that gets VELLIMAR.EXE's exit code when it did not stay resident
    double timeout_seconds = 120;  // 0: none
    std::string clock;             // "YYYY-MM-DD hh:mm:ss" the emulated PC starts at; the host's when empty
    session_display display = session_display::headless;
    const std::atomic<bool>* interrupted = nullptr;
};

// The DOS lines that start D:\VELLIMAR.EXE with `word` and the VELLIMAR
// variable holding `variable`, and give DOSBox's own shell back the
// environment and free memory a tester has at its prompt: nothing of them
// stays on the screen the session leaves, and VELLIMAR.EXE gets an
// environment block of the size it gets at the prompt. An exit code that
// says it did not stay resident goes into `resident_failure` in the tool
// drive. Empty when `variable` is too long for that.
std::vector<std::string> vellimar_start(const std::string& variable, const std::string& word,
                                        const std::string& resident_failure);

// Why DOSBox cannot take `setting` as "section.key=value" over its
// configuration, or "" when it can.
std::string dosbox_setting_problem(const std::string& text);

// The configuration every DOSBox of the runner and of the end-to-end tests
// reads: the runner's settings for `display`, each of `overrides`
// ("section.key=value") over them, and `autoexec` as its start-up lines.
std::string dosbox_configuration(session_display display, const std::vector<std::string>& overrides,
                                 const std::vector<std::string>& autoexec);

// How DOSBox is started on a configuration file for `display`: the command
// line, and the variables set over and removed from the environment (a
// clock's come on top).
struct dosbox_start {
    std::vector<std::string> argv;
    std::vector<std::string> variables;  // NAME=VALUE
    std::vector<std::string> removed;
};
dosbox_start dosbox_start_for(const std::string& program, const std::filesystem::path& configuration_file,
                              session_display display);

// DOSBox's line, in its output, for an emulation it could not go on with;
// its exit status says nothing of it.
constexpr char dosbox_fatal_error[] = "Exit to error";

enum class session_end {
    closed,  // the watched file says the run is over
    timed_out,
    ended_early,   // DOSBox ended before the watched file said so
    not_resident,  // VELLIMAR.EXE ended instead of staying resident
    fatal_error,   // DOSBox's "Exit to error"
    cannot_start,
    interrupted,
};

struct session_result {
    session_end end = session_end::cannot_start;
    std::string watched;  // the watched file as far as it was written
    std::string message;  // what went wrong, for every end but `closed`
    double seconds = 0;   // from DOSBox's start to its end
};

session_result play_in_dosbox(const session_request& request);

}  // namespace qxdtool::run
