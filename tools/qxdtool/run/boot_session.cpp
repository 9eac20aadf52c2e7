// While DOS runs, the image is the emulator's: its FAT may sit half written
// in DOS's buffers. So the results are read once the emulator has ended; the
// serial copy of the log says when that may be, and only a copy of QEMU's
// image is looked at before, to see that DOS has written what it buffered.
#include "tools/qxdtool/run/boot_session.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tools/qxdtool/run/child_process.h"

namespace qxdtool::run {

namespace fs = std::filesystem;
using clock = std::chrono::steady_clock;

namespace {

constexpr auto poll_interval = std::chrono::milliseconds(20);
// How long QEMU runs on after the end for DOS to write what it buffers.
constexpr auto settle_limit = std::chrono::seconds(5);
constexpr auto settle_interval = std::chrono::milliseconds(100);
constexpr char serial_file[] = "serial.txt";
constexpr char not_resident_file[] = "NOTRES.TXT";
constexpr char exit_code_word[] = "EXITCODE";
constexpr char did_not_stay[] = "VELLIMAR.EXE did not stay resident";

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string tail_of(const std::string& text, size_t count = 2000) {
    return text.size() <= count ? text : text.substr(text.size() - count);
}

std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// The exit code the start-up sent when VELLIMAR.EXE ended instead of staying:
// its last number before the line that says so; "" when it stayed.
std::string not_resident_code(const std::string& serial) {
    const size_t said = serial.find(did_not_stay);
    if (said == std::string::npos) return "";
    std::istringstream words(serial.substr(0, said));
    std::string word, code = "?";
    while (words >> word)
        if (word == exit_code_word) words >> code;
    return code;
}

// DOSBox 0.74 has no serial port that writes a file; its null modem connects
// to a TCP server, this one, which appends what arrives to `file`.
class serial_receiver {
public:
    bool listen(const fs::path& file, std::string& error) {
        file_ = file;
        socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket_, 1) != 0 || getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            error = "cannot listen on a local port for DOSBox's serial port";
            return false;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { receive(); });
        return true;
    }
    int port() const { return port_; }
    ~serial_receiver() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        if (socket_ >= 0) close(socket_);
    }

private:
    void receive() {
        int peer = -1;
        while (!done_ && peer < 0) {
            pollfd ready = {socket_, POLLIN, 0};
            if (poll(&ready, 1, 20) > 0) peer = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (peer < 0) return;
        // Created on the connection, before DOS runs: the fast-forward key
        // waits for the file.
        std::ofstream out(file_, std::ios::binary);
        char buffer[4096];
        while (!done_) {
            pollfd ready = {peer, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0) continue;
            const ssize_t got = read(peer, buffer, sizeof buffer);
            if (got <= 0) break;
            out.write(buffer, got);
            out.flush();
        }
        close(peer);
    }

    fs::path file_;
    int socket_ = -1;
    int port_ = 0;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

session_result in_dosbox(const boot_request& r) {
    session_result result;
    serial_receiver receiver;
    if (!receiver.listen(r.folder / serial_file, result.message)) return result;
    session_request request;
    request.dosbox = r.program;
    request.folder = r.folder;
    request.tool_drive = r.folder;
    request.watched_name = serial_file;
    request.watched_role = r.watched_role;
    request.over = [&r](const std::string& serial) {
        return (r.over && r.over(serial)) || serial.find(did_not_stay) != std::string::npos;
    };
    request.resident_failure = not_resident_file;  // never in this folder: the serial copy tells
    request.serial1 = "nullmodem server:127.0.0.1 port:" + std::to_string(receiver.port()) + " transparent:1";
    const std::string image = "\"" + r.image.string() + "\"";
    if (r.layout.hard_disk)
        request.boot_commands = {"imgmount 2 " + image + " -size 512," + std::to_string(r.layout.sectors_per_track) +
                                     "," + std::to_string(r.layout.heads) + "," + std::to_string(r.layout.cylinders) +
                                     " -t hdd -fs none",
                                 "boot -l c"};
    else
        request.boot_commands = {"boot " + image};
    request.timeout_seconds = r.timeout_seconds;
    request.display = r.display;
    request.interrupted = r.interrupted;
    result = play_in_dosbox(request);
    // A window closed by the tester is the end of a session that has no other.
    if (!r.over && result.end == session_end::ended_early) result.end = session_end::closed;
    return result;
}

clock::time_point deadline_after(clock::time_point start, double seconds) {
    if (seconds <= 0) return clock::time_point::max();
    return start + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(seconds));
}

session_result in_qemu(const boot_request& r) {
    session_result result;
    const auto started = clock::now();
    const auto deadline = deadline_after(started, r.timeout_seconds);
    const fs::path serial = r.folder / serial_file, output = r.folder / "qemu.out";
    const std::string drive =
        "file=" + r.image.string() + ",format=raw,if=" + (r.layout.hard_disk ? "ide" : "floppy") + ",index=0";
    process_spec spec;
    spec.argv = {r.program,
                 "-m",
                 "16",
                 "-nic",
                 "none",
                 "-drive",
                 drive,
                 "-boot",
                 r.layout.hard_disk ? "c" : "a",
                 "-serial",
                 "file:" + serial.string()};
    spec.argv.insert(spec.argv.end(), {"-display", r.display == session_display::tester_window ? "gtk" : "none"});
    spec.argv.insert(spec.argv.end(), {"-monitor", "none"});
    // Virtual time follows the instructions run, and an idle guest's clock
    // jumps ahead: the ticks stay exact while the wall clock between them
    // shrinks. One instruction counts 2^8 ns, a CPU of about 4 MIPS, fast
    // enough for DOS programs; at 2^7 the emulation itself bounds the speed.
    if (r.display == session_display::fast_forward) spec.argv.insert(spec.argv.end(), {"-icount", "shift=8,sleep=off"});
    spec.directory = r.folder.string();
    spec.output = output.string();
    spec.environment =
        r.display == session_display::tester_window ? environment_with({}, {}) : environment_with({}, {"DISPLAY"});
    child_process qemu;
    if (!qemu.start(spec, result.message)) return result;
    while (true) {
        result.watched = read_text(serial);
        if (r.over && r.over(result.watched)) {
            result.end = session_end::closed;
            break;
        }
        if (const std::string code = not_resident_code(result.watched); !code.empty()) {
            result.end = session_end::not_resident;
            break;
        }
        if (!qemu.running()) {
            result.watched = read_text(serial);
            // A closed window ends QEMU with 0; its errors (no display) do not.
            const bool failed = qemu.exit_status() != 0;
            result.end =
                !failed && (!r.over || r.over(result.watched)) ? session_end::closed : session_end::ended_early;
            result.message = "QEMU ended before " + r.watched_role + " was complete";
            if (failed) result.message += ":\n" + tail_of(read_text(output));
            break;
        }
        if (r.interrupted && r.interrupted->load()) {
            result.end = session_end::interrupted;
            result.message = "interrupted";
            break;
        }
        if (clock::now() > deadline) {
            result.end = session_end::timed_out;
            result.message =
                r.watched_role + " was not complete after " + std::to_string(std::lround(r.timeout_seconds)) + " s";
            break;
        }
        std::this_thread::sleep_for(poll_interval);
    }
    if (result.end == session_end::closed && r.on_image) {
        const fs::path copy = r.folder / "settled.img";
        const auto settled_by = clock::now() + settle_limit;
        std::error_code error;
        while (qemu.running() && clock::now() < settled_by) {
            if (fs::copy_file(r.image, copy, fs::copy_options::overwrite_existing, error) && r.on_image(copy)) break;
            std::this_thread::sleep_for(settle_interval);
        }
        fs::remove(copy, error);
    }
    qemu.stop_gently(5);
    result.seconds = std::chrono::duration<double>(clock::now() - started).count();
    return result;
}

}  // namespace

std::string image_dos_path(const disk_layout& layout, const std::string& folder, const std::string& name) {
    return std::string(1, layout.drive()) + ":\\" + folder + (name.empty() ? "" : "\\" + name);
}

std::string install_on_image(const disk_image& image, const fs::path& program_folder, const fs::path& tool_folder,
                             const std::vector<std::string>& startup) {
    for (const char* folder : {image_program_folder, image_tool_folder}) {
        if (image.exists(folder))
            return image.file().string() + " already holds a folder " + folder + ", which the runner would use";
        if (std::string failure = image.make_folder(folder); !failure.empty()) return failure;
    }
    if (std::string failure = image.copy_folder_in(program_folder, image_program_folder); !failure.empty())
        return failure;
    if (std::string failure = image.copy_folder_in(tool_folder, image_tool_folder); !failure.empty()) return failure;
    std::vector<std::string> lines = {"@ECHO OFF"};
    if (image.exists("AUTOEXEC.BAT")) {
        if (std::string failure = image.rename("AUTOEXEC.BAT", tester_autoexec); !failure.empty()) return failure;
        // CALL, so that the tester's start-up returns here; it may turn echo on.
        lines.push_back(std::string("CALL ") + image.layout().drive() + ":\\" + tester_autoexec);
        lines.push_back("@ECHO OFF");
    }
    lines.insert(lines.end(), startup.begin(), startup.end());
    return image.write_file("AUTOEXEC.BAT", join_lines(lines));
}

std::vector<std::string> booted_vellimar_start(const disk_layout& layout, const std::string& variable,
                                               const std::string& word) {
    const std::string drive = std::string(1, layout.drive()) + ":";
    std::vector<std::string> lines = {drive, std::string("CD \\") + image_program_folder,
                                      "SET VELLIMAR=" + variable + " SERIAL",
                                      image_dos_path(layout, image_tool_folder, "VELLIMAR.EXE") + " " + word};
    // The shell opens a redirection before it evaluates the IF, so no file
    // could tell; each true line sends its number, the last one the code.
    for (int code = 1; code <= 9; ++code)
        lines.push_back("IF ERRORLEVEL " + std::to_string(code) + " ECHO " + exit_code_word + " " +
                        std::to_string(code) + " >COM1");
    lines.push_back(std::string("IF ERRORLEVEL 1 ECHO ") + did_not_stay + " >COM1");
    lines.push_back("SET VELLIMAR=");
    lines.push_back("CLS");
    lines.push_back("ECHO.");
    return lines;
}

session_result play_booted(const boot_request& r) {
    session_result result = r.emulator == emulator_kind::qemu ? in_qemu(r) : in_dosbox(r);
    if (const std::string code = not_resident_code(result.watched); !code.empty()) {
        result.end = session_end::not_resident;
        result.message = "VELLIMAR.EXE ended with exit code " + code + " instead of staying resident";
    }
    return result;
}

std::string default_emulator_program(emulator_kind emulator) {
    return emulator == emulator_kind::qemu ? "qemu-system-i386" : "dosbox";
}

std::string emulator_problem(emulator_kind emulator, const std::string& program) {
    if (find_program(program)) return "";
    return emulator == emulator_kind::qemu
               ? "QEMU (" + program + ") is not installed; scripts/install-dependencies installs it"
               : "DOSBox (" + program + ") is not installed; scripts/install-dependencies installs it";
}

}  // namespace qxdtool::run
