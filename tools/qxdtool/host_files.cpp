// Host file access for qxdtool.
#include "tools/qxdtool/host_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>

#include "script/companion_names.h"

namespace qxdtool {

namespace {

// Reads in 64 KiB chunks until end of file, and the result is 0 or an errno value. The limit is
// tested after each append, so a file of exactly `limit` bytes passes and one byte more gives
// EFBIG. On failure `data` keeps whatever had arrived by then.
int read_all(int fd, bytes& data, size_t limit) {
    data.clear();
    uint8_t buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            // A signal can interrupt a read before any byte arrives; that is no failure, so the
            // read is tried again.
            if (errno == EINTR) continue;
            return errno;
        }
        data.insert(data.end(), buffer, buffer + got);
        if (data.size() > limit) return EFBIG;
    }
}

bool append_to_vector(void* context, const uint8_t* buffer, uint16_t count) {
    static_cast<bytes*>(context)->insert(static_cast<bytes*>(context)->end(), buffer, buffer + count);
    return true;
}

}  // namespace

int read_file(const std::string& path, bytes& data, size_t limit) {
    // Standard input was not opened here, so it is left open.
    if (path == standard_input) return read_all(STDIN_FILENO, data, limit);
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return errno;
    // The result is held in a variable across close(), which may itself change errno.
    int error = read_all(fd, data, limit);
    ::close(fd);
    return error;
}

int write_file(const std::string& path, const bytes& data) {
    // O_TRUNC drops the old contents as soon as the open succeeds, so a later write error leaves a
    // short file behind.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return errno;
    size_t done = 0;
    int error = 0;
    while (done < data.size() && error == 0) {
        // write() may take fewer bytes than offered, so each round continues from `done`. An
        // interrupted call leaves `error` at 0 and is repeated; a result of 0 becomes EIO so that
        // the loop cannot spin.
        ssize_t put = ::write(fd, data.data() + done, data.size() - done);
        if (put > 0) done += size_t(put);
        else if (put == 0) error = EIO;
        else if (errno != EINTR) error = errno;
    }
    // Some file systems report a failed write at close. An earlier error takes precedence.
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    // The form of std::equal with both end iterators makes names of different length unequal
    // instead of reading past the shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string file_error(const std::string& path, const char* operation, int error) {
    return path + ": cannot " + operation + ": " + std::strerror(error);
}

bool read_input(const std::string& path, bytes& data, std::ostream& err) {
    int error = read_file(path, data);
    if (error != 0) err << file_error(path, "read", error) << "\n";
    return error == 0;
}

std::string companion_file_path(const std::string& script_path, const char* extension) {
    size_t name_start = script_path.rfind('/') + 1;  // 0 when there is no slash
    size_t dot = script_path.rfind('.');
    // A dot before the file name belongs to a directory: "runs.d/DEMO" has its dot at 4 and its
    // name at 7, so the result is "runs.d/DEMO.scn".
    std::string stem = dot != std::string::npos && dot >= name_start ? script_path.substr(0, dot) : script_path;
    return stem + "." + extension;
}

std::string screen_file_path(const std::string& script_path) {
    return companion_file_path(script_path, script::screen_file_extension);
}

std::string find_companion_file(const std::string& script_path, const char* extension) {
    namespace fs = std::filesystem;
    const std::string derived = companion_file_path(script_path, extension);
    std::error_code error;
    if (fs::exists(derived, error)) return derived;
    const fs::path wanted(derived);
    const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    const std::string name = wanted.filename().string();
    std::string best;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string candidate = it->path().filename().string();
        // Directory order is unspecified, so the smallest name is kept: "DEMO.SCN" wins over
        // "Demo.scn" because 'E' sorts before 'e'.
        if (equal_ignoring_case(candidate, name) && (best.empty() || candidate < best)) best = candidate;
    }
    return best.empty() ? derived : (wanted.has_parent_path() ? (folder / best).string() : best);
}

std::string find_screen_file(const std::string& script_path) {
    return find_companion_file(script_path, script::screen_file_extension);
}

bool load_script_files(const std::string& script_path, script_files& files, std::ostream& err) {
    if (!read_input(script_path, files.script, err)) return false;
    files.screen_path = find_screen_file(script_path);
    // Not read_input, because a screen file that does not exist is an accepted outcome and must
    // print nothing.
    int error = read_file(files.screen_path, files.screen);
    files.have_screen = error == 0;
    if (error != 0 && error != ENOENT) err << file_error(files.screen_path, "read", error) << "\n";
    return error == 0 || error == ENOENT;
}

// The sink carries the address of `out`, so the vector must outlive it.
script::byte_sink make_vector_sink(bytes& out) { return {&out, append_to_vector}; }

}  // namespace qxdtool
