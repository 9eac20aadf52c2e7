// DOSBox exits 0 whatever happened and waits at its prompt for ever without
// a configuration, so each run gets one and is judged by the file it watches
// and by DOSBox's own output, never by its exit.
#include "tools/qxdtool/run/dosbox_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tools/qxdtool/run/child_process.h"
#include "tools/qxdtool/run/emulated_clock.h"
#include "tools/qxdtool/run/host_names.h"

namespace qxdtool::run {

namespace fs = std::filesystem;
using clock = std::chrono::steady_clock;

namespace {

// Settings known to work headless: fixed cycles keep the tick pacing of
// every run alike, and sound and the second serial port would only cost time.
struct setting {
    std::string section, key, value;
};
const setting configuration[] = {
    {"sdl", "fullscreen", "false"},    {"sdl", "output", "surface"},      {"dosbox", "machine", "svga_s3"},
    {"dosbox", "memsize", "16"},       {"render", "frameskip", "0"},      {"mixer", "nosound", "true"},
    {"speaker", "pcspeaker", "false"}, {"serial", "serial1", "disabled"}, {"serial", "serial2", "disabled"},
    {"dos", "keyboardlayout", "none"}, {"cpu", "core", "normal"},         {"cpu", "cputype", "386"},
    {"cpu", "cycles", "fixed 20000"},
};

// The sections of DOSBox's configuration; autoexec is the runner's own.
const char* const dosbox_sections[] = {"sdl", "dosbox",  "render",   "cpu",    "mixer", "midi", "sblaster",
                                       "gus", "speaker", "joystick", "serial", "dos",   "ipx"};

bool split_setting(const std::string& text, setting& s) {
    const size_t dot = text.find('.'), equals = text.find('=');
    if (dot == std::string::npos || equals == std::string::npos || dot > equals) return false;
    s = {text.substr(0, dot), text.substr(dot + 1, equals - dot - 1), text.substr(equals + 1)};
    return true;
}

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

// The start-up lines of a session: the drives, the program's set-up and
// the prompt a tester has, or the lines that boot an image.
std::vector<std::string> session_autoexec(const session_request& r) {
    if (!r.boot_commands.empty()) return r.boot_commands;
    std::vector<std::string> lines = {"mount c \"" + r.program_drive.string() + "\"",
                                      "mount d \"" + r.tool_drive.string() + "\""};
    if (!r.script_drive.empty()) lines.push_back("mount e \"" + r.script_drive.string() + "\"");
    lines.push_back("c:");
    lines.insert(lines.end(), r.commands.begin(), r.commands.end());
    // After DOSBox's variables are back, so a PATH the start-up sets stays; a
    // driver it loads lies above the resident copy, in a recording as in a run.
    lines.insert(lines.end(), r.startup_commands.begin(), r.startup_commands.end());
    // What the menus' BEGIN leaves at the prompt: the cleared screen, the
    // empty line the shell writes after a command, then its prompt, at which
    // the keys are read by this same shell.
    lines.insert(lines.end(), {"CLS", "ECHO."});
    return lines;
}

bool write_configuration(const session_request& r, const fs::path& path) {
    std::vector<std::string> overrides = {"serial.serial1=" + r.serial1};
    overrides.insert(overrides.end(), r.dosbox_settings.begin(), r.dosbox_settings.end());
    std::ofstream out(path, std::ios::binary);
    out << dosbox_configuration(r.display, overrides, session_autoexec(r));
    return bool(out.flush());
}

clock::time_point deadline_after(clock::time_point start, double seconds) {
    if (seconds <= 0) return clock::time_point::max();
    return start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
}

bool past(clock::time_point deadline) { return clock::now() > deadline; }

// DOSBox is paced by the host's clock, which libfaketime makes run faster:
// the emulated ticks stay exact, only the wall clock between them shrinks.
// Its own start-up (a 600 ms splash it busy-waits through, the shell, the
// autoexec) is no part of a script, so a run in real time starts fast too
// and slows to real time once the log exists; FAKETIME_XRESET keeps the
// clock from jumping at the change, and the rate file is read at every
// clock call for it. The offset in front of each rate moves the clock to
// the moment the run asked for.
constexpr const char* start_up_rate = " x20";
constexpr const char* fast_rate = " x40";
constexpr const char* real_rate = " x1";

bool write_rate(const fs::path& rate_file, const std::string& rate) {
    // Written beside and renamed, so that a clock call never reads half a line.
    const fs::path fresh = rate_file.string() + ".new";
    std::ofstream(fresh, std::ios::binary) << rate << "\n";
    std::error_code error;
    fs::rename(fresh, rate_file, error);
    return !error;
}

struct session_clock {
    std::vector<std::string> variables;  // none: the host's own clock
    std::string offset = "+0";
    bool slows_down = false;  // to real time once the watched file exists
};

session_clock choose_clock(const session_request& r, const fs::path& rate_file) {
    session_clock chosen;
    if (!can_set_clock()) return chosen;
    chosen.offset = clock_offset(r.clock);
    const std::string preload = faketime_preload();
    // A tester's window keeps the tester's own pace.
    if (r.display == session_display::tester_window) {
        if (!r.clock.empty()) chosen.variables = {preload, "FAKETIME=" + chosen.offset};
        return chosen;
    }
    if (r.display == session_display::fast_forward) {
        chosen.variables = {preload, "FAKETIME=" + chosen.offset + fast_rate};
        return chosen;
    }
    if (!write_rate(rate_file, chosen.offset + start_up_rate)) return chosen;
    chosen.variables = {preload, "FAKETIME_TIMESTAMP_FILE=" + rate_file.string(), "FAKETIME_NO_CACHE=1",
                        "FAKETIME_XRESET=1"};
    chosen.slows_down = true;
    return chosen;
}

}  // namespace

std::string dosbox_setting_problem(const std::string& text) {
    setting s;
    if (!split_setting(text, s) || s.section.empty() || s.key.empty()) return "'" + text + "' is not SECTION.KEY=VALUE";
    auto word = [](const std::string& w) {
        return w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") ==
               std::string::npos;
    };
    if (!word(s.key)) return "'" + text + "': a key is made of letters, digits and _";
    if (std::find(std::begin(dosbox_sections), std::end(dosbox_sections), s.section) == std::end(dosbox_sections)) {
        std::string known;
        for (const char* name : dosbox_sections) known += std::string(known.empty() ? "" : ", ") + name;
        return "'" + text + "': DOSBox has no section '" + s.section + "' (it has " + known +
               "; start-up commands take the autoexec's place)";
    }
    if (s.value.find_first_of("\r\n") != std::string::npos) return "'" + text + "': a value holds no line end";
    return "";
}

std::string dosbox_configuration(session_display display, const std::vector<std::string>& overrides,
                                 const std::vector<std::string>& autoexec) {
    std::vector<setting> settings(std::begin(configuration), std::end(configuration));
    auto put = [&](const setting& s) {
        auto same = [&](const setting& o) { return o.section == s.section && o.key == s.key; };
        if (auto at = std::find_if(settings.begin(), settings.end(), same); at != settings.end())
            at->value = s.value;
        else
            settings.push_back(s);
    };
    // Fast-forwarded, the same 20000 cycles a millisecond run through the
    // recompiling core, which keeps up with a faster clock; the ticks the
    // program sees are those of a run in real time.
    if (display == session_display::fast_forward) put({"cpu", "core", "dynamic"});
    for (const std::string& text : overrides) {
        setting s;
        if (split_setting(text, s)) put(s);
    }
    std::ostringstream out;
    for (const char* section : dosbox_sections) {
        bool opened = false;
        for (const auto& s : settings) {
            if (s.section != section) continue;
            if (!opened) out << "[" << section << "]\n";
            opened = true;
            out << s.key << "=" << s.value << "\n";
        }
    }
    out << "[autoexec]\n";
    for (const auto& line : autoexec) out << line << "\r\n";
    return out.str();
}

dosbox_start dosbox_start_for(const std::string& program, const fs::path& configuration_file, session_display display) {
    dosbox_start start;
    start.argv = {program, "-conf", configuration_file.string(), "-noconsole"};
    // Headless, SDL's dummy driver has no keyboard; a window takes keys on $DISPLAY.
    if (display == session_display::tester_window) {
        start.variables = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy"};
    } else {
        start.variables = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
        start.removed = {"DISPLAY"};
    }
    return start;
}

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

    const dosbox_start start = dosbox_start_for(r.dosbox, conf, r.display);
    process_spec spec;
    spec.argv = start.argv;
    spec.directory = r.folder.string();
    spec.output = output.string();
    const fs::path rate_file = r.folder / "faketime.rc";
    session_clock chosen = choose_clock(r, rate_file);
    std::vector<std::string>& variables = chosen.variables;
    variables.insert(variables.end(), start.variables.begin(), start.variables.end());
    spec.environment = environment_with(variables, start.removed);
    child_process dosbox;
    if (!dosbox.start(spec, result.message)) return result;

    while (true) {
        const fs::path watched = find_ignoring_case(r.tool_drive, r.watched_name);
        // The log exists from the list's first line on, before VELLIMAR
        // goes resident.
        if (chosen.slows_down && fs::exists(watched))
            chosen.slows_down = !write_rate(rate_file, chosen.offset + real_rate);
        result.watched = read_text(watched);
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
            result.message =
                r.watched_role + " was not complete after " + std::to_string(std::lround(r.timeout_seconds)) + " s";
            break;
        }
        std::this_thread::sleep_for(poll_interval);
    }
    // Booted, DOSBox keeps the image's last written sectors in its file
    // buffer until it exits; SIGTERM lets it exit.
    if (r.boot_commands.empty())
        dosbox.stop();
    else
        dosbox.stop_gently(5);
    result.seconds = std::chrono::duration<double>(clock::now() - started).count();
    const std::string dosbox_output = read_text(output);
    if (dosbox_output.find(dosbox_fatal_error) != std::string::npos) {
        result.end = session_end::fatal_error;
        result.message = "DOSBox stopped with a fatal error:\n" + tail_of(dosbox_output);
    }
    return result;
}

}  // namespace qxdtool::run
