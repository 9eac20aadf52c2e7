/*
 * Clones a folder tree into a target folder, keeping the dates of files and folders and stopping
 * at the first entry that fails. copy_program_folder makes the target and starts copy_entries,
 * which calls itself for subfolders and hands regular files to copy_file_checked. One copy_job
 * goes down the recursion, so the levels share the left-out list, the skipped names and the error
 * text. After a failure, what was already copied stays on disk.
 */
#include "tools/qxdtool/run/scratch_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include <system_error>

namespace qxdtool::run {

namespace fs = std::filesystem;

namespace {

bool failed(const std::string& what, const fs::path& path, const std::error_code& code, std::string& error) {
    error = what + " " + path.string() + ": " + code.message();
    return false;
}

}  // namespace

int copy_file_checked(const fs::path& source, const fs::path& target) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    struct stat info;
    fstat(in, &info);
    // O_EXCL makes an existing target an error (EEXIST) instead of overwriting it. The mode is the
    // source's, less the bits the umask clears.
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[65536];
    while (error == 0) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno != EINTR) error = errno;
            continue;
        }
        // A write may take fewer bytes than asked: with 65536 read and 40000 taken, the next turn
        // writes the remaining 25536 from buffer + 40000. An interrupted write leaves done as it
        // is and is tried again.
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put > 0)
                done += put;
            else if (put == 0)
                error = ENOSPC;
            else if (errno != EINTR)
                error = errno;
        }
    }
    // Some file systems report a failed write only at close, so its result counts too, but an
    // earlier error is kept.
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    return error;
}

namespace {

struct copy_job {
    const std::vector<fs::path>& left_out;
    std::vector<std::string>& skipped;
    std::string& error;
};

// fs::equivalent compares the files themselves, so another spelling of a left-out path still
// matches, and so does a link to it. A path that cannot be looked up matches nothing.
bool left_out(const copy_job& job, const fs::path& source, const fs::file_status& status) {
    if (fs::is_directory(status) && is_version_control_folder(source)) return true;
    std::error_code code;
    for (const fs::path& path : job.left_out)
        if (fs::equivalent(source, path, code)) return true;
    return false;
}

bool copy_entries(const fs::path& from, const fs::path& to, const fs::path& inside, const copy_job& job) {
    std::string& error = job.error;
    std::vector<std::string>& skipped = job.skipped;
    std::error_code code;
    fs::directory_iterator entry(from, code), end;
    if (code) return failed("cannot read", from, code, error);
    for (; entry != end; entry.increment(code)) {
        const fs::path source = entry->path(), target = to / source.filename();
        const fs::path relative = inside / source.filename();
        const fs::file_status status = entry->symlink_status(code);
        if (code) return failed("cannot read", source, code, error);
        if (left_out(job, source, status)) continue;
        if (fs::is_symlink(status)) {
            // Followed, a link to a large folder elsewhere was copied for every
            // script, and a dangling one or a loop failed them all.
            fs::copy_symlink(source, target, code);
            if (code) return failed("cannot copy the link", source, code, error);
        } else if (fs::is_directory(status)) {
            fs::create_directory(target, code);
            if (code) return failed("cannot make", target, code, error);
            if (!copy_entries(source, target, relative, job)) return false;
            // Set after the recursion, because creating entries inside the folder would change its
            // date again.
            fs::last_write_time(target, fs::last_write_time(source, code), code);
        } else if (fs::is_regular_file(status)) {
            if (int failure = copy_file_checked(source, target); failure != 0)
                return failed("cannot copy", source, std::error_code(failure, std::generic_category()), error);
            fs::last_write_time(target, fs::last_write_time(source, code), code);
            if (code) return failed("cannot keep the date of", target, code, error);
        } else {
            skipped.push_back(relative.string());
        }
    }
    // A failed increment turns the iterator into the end one, so the loop stops as if finished;
    // only code tells a folder read halfway from a complete one.
    if (code) return failed("cannot read", from, code, error);
    return true;
}

}  // namespace

bool is_version_control_folder(const fs::path& folder) {
    const std::string name = folder.filename().string();
    return name == ".git" || name == ".hg" || name == ".svn" || name == ".bzr" || name == "_darcs" || name == "CVS";
}

bool copy_program_folder(const fs::path& from, const fs::path& to, const std::vector<fs::path>& left_out,
                         std::vector<std::string>& skipped, std::string& error) {
    std::error_code code;
    fs::create_directories(to, code);
    if (code) return failed("cannot make", to, code, error);
    return copy_entries(from, to, {}, {left_out, skipped, error});
}

// When statvfs fails the answer is false: true means that a count of zero was really read.
bool disk_is_full(const fs::path& folder) {
    struct statvfs info;
    if (statvfs(folder.c_str(), &info) != 0) return false;
    // Root may write into the blocks kept back for it; DOSBox runs as we do.
    return (geteuid() == 0 ? info.f_bfree : info.f_bavail) == 0;
}

}  // namespace qxdtool::run
