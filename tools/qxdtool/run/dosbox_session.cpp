// DOSBox exits 0 whatever happened and waits at its prompt for ever without
// a configuration, so each run gets one and is judged by the list's log and
// by DOSBox's own output, never by its exit.
#include "tools/qxdtool/run/dosbox_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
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
// every run alike, and sound and serial ports would only cost time.
const char configuration[] =
    "[sdl]\nfullscreen=false\noutput=surface\n"
    "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
    "[render]\nframeskip=0\n"
    "[mixer]\nnosound=true\n"
    "[speaker]\npcspeaker=false\n"
    "[serial]\nserial1=disabled\nserial2=disabled\n"
    "[dos]\nkeyboardlayout=none\n";

constexpr auto poll_interval = std::chrono::milliseconds(20);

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
    out << configuration << "[cpu]\ncore=normal\ncputype=386\ncycles=" << (r.fast ? "max" : "fixed 20000") << "\n"
        << "[autoexec]\n"
        << "mount c \"" << r.program_drive.string() << "\"\r\n"
        << "mount d \"" << r.tool_drive.string() << "\"\r\n"
        << "c:\r\n";
    for (const auto& command : r.commands) out << command << "\r\n";
    return bool(out.flush());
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
    while (!past(deadline) && dosbox.running() && !fs::exists(find_ignoring_case(r.tool_drive, r.log_name)))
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

session_result play_in_dosbox(const session_request& r) {
    session_result result;
    const auto started = clock::now();
    const auto deadline = started + std::chrono::duration_cast<clock::duration>(
                                        std::chrono::duration<double>(r.timeout_seconds));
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
    if (r.fast) {
        if (!start_display(display, deadline, result.message)) return result;
        spec.environment = environment_with({"DISPLAY=" + display.name, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"}, {});
    } else {
        spec.environment = environment_with({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}, {"DISPLAY"});
    }
    child_process dosbox;
    if (!dosbox.start(spec, result.message)) return result;
    if (r.fast && !hold_fast_forward(display.name, r, dosbox, deadline, result.message)) {
        dosbox.stop();
        result.log = read_text(find_ignoring_case(r.tool_drive, r.log_name));
        result.end = session_end::cannot_start;
        return result;
    }

    while (true) {
        result.log = read_text(find_ignoring_case(r.tool_drive, r.log_name));
        if (result.log.ends_with(r.closing_line)) {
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
            result.log = read_text(find_ignoring_case(r.tool_drive, r.log_name));
            result.end = result.log.ends_with(r.closing_line) ? session_end::closed : session_end::ended_early;
            result.message = "DOSBox ended before the log was complete";
            break;
        }
        if (r.interrupted && r.interrupted->load()) {
            result.end = session_end::interrupted;
            result.message = "interrupted";
            break;
        }
        if (past(deadline)) {
            result.end = session_end::timed_out;
            result.message = "the log was not complete after " + std::to_string(int(r.timeout_seconds + 0.5)) + " s";
            break;
        }
        std::this_thread::sleep_for(poll_interval);
    }
    dosbox.stop();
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
