// Host file access for qxdtool.
#include "tools/qxdtool/host/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "script/companion_names.h"

namespace qxdtool {

namespace {

// Reads and writes whole files through POSIX calls, passing failures up as errno values that
// file_error puts into words. A script is loaded together with its screen file, whose name is
// derived from the script's and then looked for without regard to letter case; a missing screen
// file is not a failure. Replacing files takes separate passes: plan and check all targets, write
// all temporaries, then rename them. A failure while planning or writing therefore comes before
// any target is touched.
int read_all(int fd, bytes& data, size_t limit) {
    data.clear();
    uint8_t buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return 0;
        if (got < 0) {
            // A signal arrived before any data did; nothing was lost, so the read is repeated.
            if (errno == EINTR) continue;
            return errno;
        }
        data.insert(data.end(), buffer, buffer + got);
        // Checked after the append, so a file of exactly `limit` bytes passes, and `data` can
        // outgrow the limit by at most one buffer before EFBIG.
        if (data.size() > limit) return EFBIG;
    }
}

// `context` is the vector whose address make_vector_sink put in the sink.
bool append_to_vector(void* context, const uint8_t* buffer, uint16_t count) {
    static_cast<bytes*>(context)->insert(static_cast<bytes*>(context)->end(), buffer, buffer + count);
    return true;
}

}  // namespace

int read_file(const std::string& path, bytes& data, size_t limit) {
    // Standard input is read but not closed, as it was not opened here. A file really named "-"
    // can be given as "./-".
    if (path == standard_input) return read_all(STDIN_FILENO, data, limit);
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return errno;
    int error = read_all(fd, data, limit);
    ::close(fd);
    return error;
}

int write_file(const std::string& path, const bytes& data) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return errno;
    size_t done = 0;
    int error = 0;
    while (done < data.size() && error == 0) {
        // One write may take only part of the data, so `done` moves on by what was accepted and
        // the loop offers the rest.
        ssize_t put = ::write(fd, data.data() + done, data.size() - done);
        if (put > 0)
            done += size_t(put);
        else if (put == 0)
            error = EIO;
        else if (errno != EINTR)
            error = errno;
    }
    // Some file systems report a failed write only at close, so its result counts too, but it does
    // not hide an earlier error.
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

namespace {

// The file a path names, through any links; the path itself when nothing is there yet.
std::string file_behind(const std::string& path) {
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(path, error);
    return error ? path : target.string();
}

// Removing an old temporary first keeps its permissions from blocking the open. The chmod is
// needed because the umask narrows the mode given to open: under 022, a file meant to be 0664
// would end up 0644.
int write_with_mode(const std::string& path, const bytes& data, mode_t mode) {
    ::unlink(path.c_str());
    int error = write_file(path, data);
    if (error == 0 && ::chmod(path.c_str(), mode) != 0) error = errno;
    return error;
}

}  // namespace

bool replace_files(const std::vector<file_contents>& files, std::ostream& err) {
    // `shown` is the path as the caller gave it, for messages; `target` is the file behind any
    // links.
    struct planned {
        std::string shown, target, temporary;
        mode_t mode;
    };
    std::vector<planned> plan;
    // The umask can be read only by setting it, so it is put back at once. A new file then gets
    // the usual mode: 0666 under a mask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const auto& file : files) {
        planned p{file.path, file_behind(file.path), "", mode_t(0666 & ~mask)};
        // Standing in the target's own directory keeps the temporary on the same file system,
        // which rename requires.
        p.temporary = p.target + ".new";
        struct stat info;
        if (::stat(p.target.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) {
                err << file_error(file.path, "write", EISDIR) << "\n";
                return false;
            }
            // Root may write anyway; a tester's read-only file says "keep it".
            if ((info.st_mode & 0222) == 0) {
                err << file.path << ": is read-only; nothing written\n";
                return false;
            }
            // Keeps the permission bits and drops the file type that st_mode also holds.
            p.mode = info.st_mode & 07777;
        }
        plan.push_back(p);
    }
    // Covers the whole plan, whatever stage it reached; names with no file behind them simply fail
    // to unlink.
    auto forget = [&] {
        for (const auto& p : plan) ::unlink(p.temporary.c_str());
    };
    // `plan` has one entry for each of `files`, in the same order, so one index serves both.
    for (size_t i = 0; i < plan.size(); ++i) {
        if (int error = write_with_mode(plan[i].temporary, *files[i].data, plan[i].mode); error != 0) {
            forget();
            err << file_error(plan[i].shown, "write", error) << "; nothing written\n";
            return false;
        }
    }
    for (const auto& p : plan) {
        if (::rename(p.temporary.c_str(), p.target.c_str()) != 0) {
            // Saved before forget(), whose unlink calls can overwrite errno.
            const int error = errno;
            forget();
            err << file_error(p.shown, "write", error) << "\n";
            return false;
        }
    }
    return true;
}

// Given both ends, std::equal returns false for names of different length. The casts are needed
// because tolower is undefined for negative values.
bool equal_ignoring_case(const std::string& a, const std::string& b) {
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
    // A dot before the file name belongs to a directory: "a.b/DEMO" has no extension and becomes
    // "a.b/DEMO.scn".
    std::string stem = dot != std::string::npos && dot >= name_start ? script_path.substr(0, dot) : script_path;
    return stem + "." + extension;
}

std::string screen_file_path(const std::string& script_path) {
    return companion_file_path(script_path, script::screen_file_extension);
}

std::string find_companion_file(const std::string& script_path, const char* extension) {
    namespace fs = std::filesystem;
    std::string derived = companion_file_path(script_path, extension);
    std::error_code error;
    if (fs::exists(derived, error)) return derived;
    const fs::path wanted(derived);
    // A bare name has no parent path, so the current directory is searched and the match is
    // returned bare as well.
    const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    const std::string name = wanted.filename().string();
    std::string best;
    // Errors go into `error` and end the loop instead of throwing; a folder that cannot be opened
    // leaves `best` empty, and the derived name is returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string candidate = it->path().filename().string();
        // Directory order is not fixed, so the smallest name is kept: "DEMO.SCN" wins over
        // "Demo.scn".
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
    int error = read_file(files.screen_path, files.screen);
    files.have_screen = error == 0;
    // ENOENT passes without a message, leaving have_screen false and screen_path set to the name
    // that was looked for.
    if (error != 0 && error != ENOENT) err << file_error(files.screen_path, "read", error) << "\n";
    return error == 0 || error == ENOENT;
}

// The sink holds a pointer to `out`, which must outlive it.
script::byte_sink make_vector_sink(bytes& out) { return {&out, append_to_vector}; }

}  // namespace qxdtool
