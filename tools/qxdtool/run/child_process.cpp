// posix_spawn with POSIX_SPAWN_SETPGROUP: Debian 12 packages no reproc, and
// spawn sets the group before the program runs, so no signal sent to the
// group can miss a child that is just starting.
#include "tools/qxdtool/run/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

// Starts programs as leaders of their own process groups and follows each through one pid, which
// is -1 while no child is held. Starting records the pid, polling reaps a child that has ended,
// and stopping kills and reaps; whichever reaps first resets the pid, so no child is waited for
// twice. The helper runner puts these steps together under a time limit and passes the output
// through a temporary file.
extern char** environ;

namespace qxdtool::run {

namespace {

// The array borrows each string's buffer and ends with the null pointer the spawn call needs, so
// the strings must outlive it unchanged.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

std::string name_of(const std::string& assignment) { return assignment.substr(0, assignment.find('=')); }

}  // namespace

bool child_process::start(const process_spec& spec, std::string& error) {
    // A child still held from an earlier start ends here; storing the new pid over it would leave
    // it unreaped.
    stop();
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 makes the child's own pid its group id, which is why -pid_ reaches the whole group
    // later.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t signals;
    sigemptyset(&signals);
    // The set is copied while still empty, so the child starts with no signal blocked. It is then
    // refilled with the signals to reset, because an ignored signal stays ignored across exec.
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);

    const std::string output = spec.output.empty() ? "/dev/null" : spec.output;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Actions run in the order added: standard error copies the output just opened, sharing its
    // file offset, and the directory changes last, so a relative output path is resolved from the
    // caller's directory.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // The duplicate loses close-on-exec, so a pipe end made with O_CLOEXEC still reaches the child
    // as 3.
    if (spec.keep_fd >= 0) posix_spawn_file_actions_adddup2(&actions, spec.keep_fd, 3);
    if (!spec.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, spec.directory.c_str());

    std::vector<std::string> argv = spec.argv, environment = spec.environment;
    pid_t pid = -1;
    int result = posix_spawnp(&pid, argv[0].c_str(), &actions, &attributes, pointers(argv).data(),
                              pointers(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) {
        error = "cannot start " + argv[0] + ": " + std::strerror(result);
        return false;
    }
    pid_ = pid;
    status_ = -1;
    return true;
}

bool child_process::running() {
    if (pid_ < 0) return false;
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) return true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The leader has ended; what it left in its group goes too.
    kill(-pid_, SIGKILL);
    pid_ = -1;
    return false;
}

void child_process::stop() {
    if (pid_ < 0) return;
    kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

std::vector<std::string> environment_with(const std::vector<std::string>& set, const std::vector<std::string>& remove) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string assignment = *entry;
        const std::string name = name_of(assignment);
        bool dropped = false;
        for (const auto& r : remove) dropped = dropped || r == name;
        // A replaced name is dropped here and appended below, so with DISPLAY=:7 in `set` an
        // inherited DISPLAY=:0 does not survive beside it. A name in both lists keeps the value
        // from `set`.
        for (const auto& s : set) dropped = dropped || name_of(s) == name;
        if (!dropped) result.push_back(assignment);
    }
    result.insert(result.end(), set.begin(), set.end());
    return result;
}

bool find_program(const std::string& program) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing colon yield one last empty folder, which stands for the current
    // directory, as an empty PATH entry does.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

int run_to_end(const process_spec& spec, double seconds, std::string& output) {
    char name[] = "/tmp/qxdtool-helper-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return -1;
    close(fd);
    process_spec with_output = spec;
    with_output.output = name;
    child_process child;
    std::string error;
    int status = -1;
    if (child.start(with_output, error)) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (child.running()) {
            if (std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // After a timeout this asks once more, so a child that ended at the last moment still
        // gives its status.
        if (!child.running()) status = child.exit_status();
    }
    // Nothing in the group may still be writing when the file is read; output written before a
    // timeout is returned too.
    child.stop();
    std::ifstream in(name, std::ios::binary);
    output.assign(std::istreambuf_iterator<char>(in), {});
    unlink(name);
    return status;
}

}  // namespace qxdtool::run
