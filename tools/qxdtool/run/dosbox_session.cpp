// DOSBox exits 0 whatever happened and waits at its prompt for ever without
// a configuration, so each run gets one and is judged by the file it watches
// and by DOSBox's own output, never by its exit.
#include "tools/qxdtool/run/dosbox_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tools/qxdtool/run/child_process.h"
#include "tools/qxdtool/run/host_names.h"

namespace qxdtool::run {

namespace fs = std::filesystem;
using clock = std::chrono::steady_clock;

namespace {

// Settings known to work headless: fixed cycles keep the tick pacing of
// every run alike, and sound and the second serial port would only cost time.
const char configuration[] =
    "[sdl]\nfullscreen=false\noutput=surface\n"
    "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
    "[render]\nframeskip=0\n"
    "[mixer]\nnosound=true\n"
    "[speaker]\npcspeaker=false\n"
    "[dos]\nkeyboardlayout=none\n";

constexpr auto poll_interval = std::chrono::milliseconds(20);

// The variables DOSBox's shell starts with under that configuration, in
// their order (DOSBox 0.74-3).
struct dos_variable {
    const char* name;
    const char* value;
};
constexpr dos_variable dosbox_variable_table[] = {
    {"PATH", "Z:\\"}, {"COMSPEC", "Z:\\COMMAND.COM"}, {"BLASTER", "A220 I7 D1 H5 T6"}};

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string tail_of(const std::string& text, size_t count = 2000) {
    return text.size() <= count ? text : text.substr(text.size() - count);
}

bool write_configuration(const session_request& r, const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    // Fast-forwarded, the emulation runs as fast as the host lets it.
    const bool fast = r.display == session_display::fast_forward;
    out << configuration << "[serial]\nserial1=" << r.serial1 << "\nserial2=disabled\n"
        << "[cpu]\ncore=normal\ncputype=386\ncycles=" << (fast ? "max" : "fixed 20000") << "\n"
        << "[autoexec]\n";
    if (!r.boot_commands.empty()) {
        for (const auto& command : r.boot_commands) out << command << "\r\n";
        return bool(out.flush());
    }
    out << "mount c \"" << r.program_drive.string() << "\"\r\n"
        << "mount d \"" << r.tool_drive.string() << "\"\r\n"
        << "c:\r\n";
    for (const auto& command : r.commands) out << command << "\r\n";
    return bool(out.flush());
}

clock::time_point deadline_after(clock::time_point start, double seconds) {
    if (seconds <= 0) return clock::time_point::max();
    return start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
}

struct private_display {
    child_process server;
    std::string name;  // ":N"
};

bool past(clock::time_point deadline) { return clock::now() > deadline; }

bool start_display(private_display& display, clock::time_point deadline, std::string& error) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        error = "cannot make a pipe for Xvfb";
        return false;
    }
    process_spec spec;
    // -displayfd lets the server pick a free number, so runs in parallel never
    // collide; -noreset keeps it from restarting when the readiness probe
    // disconnects, which would refuse DOSBox's connection.
    spec.argv = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"};
    spec.environment = environment_with({}, {});
    spec.keep_fd = ends[1];
    bool started = display.server.start(spec, error);
    close(ends[1]);
    std::string number;
    while (started && !past(deadline)) {
        pollfd ready = {ends[0], POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) continue;
        char c;
        if (read(ends[0], &c, 1) != 1) break;
        if (c == '\n') break;
        number += c;
    }
    close(ends[0]);
    if (!started) return false;
    if (number.empty()) {
        error = "Xvfb did not start";
        return false;
    }
    display.name = ":" + number;
    process_spec probe;
    probe.argv = {"xdotool", "getdisplaygeometry"};
    probe.environment = environment_with({"DISPLAY=" + display.name}, {});
    std::string output;
    while (!past(deadline)) {
        if (run_to_end(probe, 5, output) == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "Xvfb on " + display.name + " did not answer";
    return false;
}

int xdotool(const std::string& display, const std::vector<std::string>& words, std::string& output) {
    process_spec spec;
    spec.argv = {"xdotool"};
    spec.argv.insert(spec.argv.end(), words.begin(), words.end());
    spec.environment = environment_with({"DISPLAY=" + display}, {});
    return run_to_end(spec, 5, output);
}

// Holds DOSBox's fast-forward key down in its window; the tick pacing stays
// exact, only the wall clock between the ticks shrinks. DOSBox drops keys
// that come before it has started its own start-up commands, so the key
// waits for the log, which exists from the list's first line on; a key
// pressed again while held cancels the hold, so it is pressed once.
bool hold_fast_forward(const std::string& display, const session_request& r, child_process& dosbox,
                       clock::time_point deadline, std::string& error) {
    std::string output, window;
    while (!past(deadline) && dosbox.running() && window.empty()) {
        if (xdotool(display, {"search", "--name", "DOSBox"}, output) == 0) {
            std::istringstream ids(output);
            for (std::string id; ids >> id;) window = id;
        }
        if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (window.empty()) {
        error = "the DOSBox window did not appear";
        return false;
    }
    while (!past(deadline) && dosbox.running() && !fs::exists(find_ignoring_case(r.tool_drive, r.watched_name)))
        std::this_thread::sleep_for(poll_interval);
    // Without a window manager the keyboard follows the pointer.
    xdotool(display, {"mousemove", "--window", window, "20", "20"}, output);
    xdotool(display, {"windowfocus", "--sync", window}, output);
    if (xdotool(display, {"keydown", "alt+F12"}, output) == 0) return true;
    error = "xdotool could not hold the fast-forward key";
    return false;
}

}  // namespace

bool can_fast_forward() { return find_program("Xvfb") && find_program("xdotool"); }

std::vector<std::string> vellimar_start(const std::string& variable, const std::string& word,
                                        const std::string& resident_failure) {
    // A program's environment block is a copy of the shell's strings, and
    // VELLIMAR.EXE's lies below its PSP: with its variable added, it and every
    // program started after it would load higher than at a tester's prompt.
    // So DOSBox's own variables make room while it starts, and the variable
    // takes exactly their bytes, padded with leading blanks, which its words
    // skip (the shell keeps leading blanks of a value, not trailing ones).
    size_t room = 0;
    for (const auto& v : dosbox_variable_table) room += std::strlen(v.name) + std::strlen(v.value) + 2;
    const std::string name = std::string("VELLIMAR=");
    if (name.size() + variable.size() + 1 > room) return {};
    // Neither echoed nor followed by an empty line; the shell turns echo on
    // again when the autoexec ends.
    std::vector<std::string> lines = {"@ECHO OFF"};
    for (const auto& v : dosbox_variable_table) lines.push_back(std::string("SET ") + v.name + "=");
    lines.push_back("SET " + name + std::string(room - name.size() - variable.size() - 1, ' ') + variable);
    lines.push_back("D:\\VELLIMAR.EXE " + word);
    // A copy that stays resident ends with 0; any other code means it did
    // not. Each line appends, so the last digit written is the code.
    for (int code = 1; code <= 9; ++code)
        lines.push_back("IF ERRORLEVEL " + std::to_string(code) + " ECHO " + std::to_string(code) + " >>D:\\" +
                        resident_failure);
    lines.push_back("SET VELLIMAR=");
    for (const auto& v : dosbox_variable_table) lines.push_back(std::string("SET ") + v.name + "=" + v.value);
    // What the menus' BEGIN leaves at the prompt: the cleared screen, the
    // empty line the shell writes after a command, then its prompt, at which
    // the keys are read by this same shell.
    lines.push_back("CLS");
    lines.push_back("ECHO.");
    return lines;
}

session_result play_in_dosbox(const session_request& r) {
    session_result result;
    const auto started = clock::now();
    const auto deadline = deadline_after(started, r.timeout_seconds);
    const fs::path conf = r.folder / "dosbox.conf", output = r.folder / "dosbox.out";
    if (!write_configuration(r, conf)) {
        result.message = "cannot write " + conf.string();
        return result;
    }

    private_display display;
    process_spec spec;
    spec.argv = {r.dosbox, "-conf", conf.string(), "-noconsole"};
    spec.directory = r.folder.string();
    spec.output = output.string();
    const bool fast = r.display == session_display::fast_forward;
    if (fast) {
        if (!start_display(display, deadline, result.message)) return result;
        spec.environment = environment_with({"DISPLAY=" + display.name, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, {});
    } else if (r.display == session_display::tester_window) {
        spec.environment = environment_with({"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, {});
    } else {
        spec.environment = environment_with({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, {"DISPLAY"});
    }
    child_process dosbox;
    if (!dosbox.start(spec, result.message)) return result;
    if (fast && !hold_fast_forward(display.name, r, dosbox, deadline, result.message)) {
        dosbox.stop();
        result.watched = read_text(find_ignoring_case(r.tool_drive, r.watched_name));
        result.end = session_end::cannot_start;
        return result;
    }

    while (true) {
        result.watched = read_text(find_ignoring_case(r.tool_drive, r.watched_name));
        if (r.over(result.watched)) {
            result.end = session_end::closed;
            break;
        }
        // The shell creates a redirection's file before it evaluates the IF,
        // so only a code written into it tells that VELLIMAR did not stay.
        std::istringstream codes(read_text(find_ignoring_case(r.tool_drive, r.resident_failure)));
        std::string code, last;
        while (codes >> code) last = code;
        if (!last.empty()) {
            result.end = session_end::not_resident;
            result.message = "VELLIMAR.EXE ended with exit code " + last + " instead of staying resident";
            break;
        }
        if (!dosbox.running()) {
            result.watched = read_text(find_ignoring_case(r.tool_drive, r.watched_name));
            result.end = r.over(result.watched) ? session_end::closed : session_end::ended_early;
            result.message = "DOSBox ended before " + r.watched_role + " was complete";
            break;
        }
        if (r.interrupted && r.interrupted->load()) {
            result.end = session_end::interrupted;
            result.message = "interrupted";
            break;
        }
        if (past(deadline)) {
            result.end = session_end::timed_out;
            result.message = r.watched_role + " was not complete after " + std::to_string(int(r.timeout_seconds + 0.5)) + " s";
            break;
        }
        std::this_thread::sleep_for(poll_interval);
    }
    // Booted, DOSBox keeps the image's last written sectors in its file
    // buffer until it exits; SIGTERM lets it exit.
    if (r.boot_commands.empty()) dosbox.stop();
    else dosbox.stop_gently(5);
    display.server.stop();
    result.seconds = std::chrono::duration<double>(clock::now() - started).count();
    const std::string dosbox_output = read_text(output);
    if (dosbox_output.find("Exit to error") != std::string::npos) {
        result.end = session_end::fatal_error;
        result.message = "DOSBox stopped with a fatal error:\n" + tail_of(dosbox_output);
    }
    return result;
}

}  // namespace qxdtool::run
