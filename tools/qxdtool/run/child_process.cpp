// fork and exec rather than posix_spawn: only a child of our own can ask the
// kernel to kill it when qxdtool dies (PR_SET_PDEATHSIG), which covers the
// kill -9 that no handler sees. Its group is set on both sides of the fork,
// so no signal sent to the group can miss a child that is just starting.
#include "tools/qxdtool/run/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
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

namespace qxdtool::run {

namespace {

// The result points into the strings' own buffers, so the vector must outlive it and stay
// unchanged. The closing null is how execve finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Without a "=", find gives npos and the whole text counts as the name.
std::string name_of(const std::string& assignment) { return assignment.substr(0, assignment.find('=')); }

// The executable `program` names, directly or through PATH; empty when none.
std::string program_path(const std::string& program) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : "";
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // The test is <= so that an empty last entry is tried too: in "/bin:" the second round starts
    // at 5, the size, and searches the current directory, as an empty PATH entry means.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string folder = folders.substr(start, end - start);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
        struct stat info;
        // A directory can pass the X_OK test as well, hence the check for a regular file.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

[[noreturn]] void report_and_exit(int report) {
    // Saved first, since the write may change errno.
    const int error = errno;
    (void)!write(report, &error, sizeof error);
    // _exit, not exit: the child holds copies of the parent's stdio buffers and exit handlers,
    // which must not run twice.
    _exit(127);
}

// Between fork and exec only async-signal-safe calls: the parent may have
// other threads. An error is reported as its errno through `report`.
[[noreturn]] void become_child(pid_t parent, const char* program, char* const* argv, char* const* environment,
                               const char* output, const char* directory, int report) {
    auto fail = [report]() { report_and_exit(report); };
    setpgid(0, 0);
    // The kernel sends this signal when the thread that forked ends, so that thread has to outlive
    // the child.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail();
    // The parent may have died before the request was made.
    if (getppid() != parent) _exit(127);
    // The signal mask and ignored signals survive exec. Without this reset, a SIGTERM blocked or
    // ignored in the parent would not reach the program, and stop_gently would wait out its time.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) signal(number, SIG_DFL);
    const int input = open("/dev/null", O_RDONLY);
    if (input < 0 || dup2(input, STDIN_FILENO) < 0) fail();
    // Opened before the chdir below, so a relative output path counts from the parent's directory.
    const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0) fail();
    // If the parent ran with a standard descriptor closed, open may have returned one of 0 to 2,
    // which must then stay open.
    if (input > STDERR_FILENO) close(input);
    if (out > STDERR_FILENO) close(out);
    if (directory[0] && chdir(directory) != 0) fail();
    execve(program, argv, environment);
    report_and_exit(report);
}

}  // namespace

// Ends any earlier child first. The path search, the string copies and the pointer lists all come
// before the fork, because they allocate memory and the child may not.
bool child_process::start(const process_spec& spec, std::string& error) {
    stop();
    const std::string program = program_path(spec.argv[0]);
    if (program.empty()) {
        error = "cannot start " + spec.argv[0] + ": " + std::strerror(ENOENT);
        return false;
    }
    const std::string output = spec.output.empty() ? "/dev/null" : spec.output;
    std::vector<std::string> argv = spec.argv, environment = spec.environment;
    const auto argv_pointers = pointers(argv), environment_pointers = pointers(environment);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = "cannot start " + spec.argv[0] + ": " + std::strerror(errno);
        return false;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0)
        become_child(parent, program.c_str(), argv_pointers.data(), environment_pointers.data(), output.c_str(),
                     spec.directory.c_str(), report[1]);
    // The parent's copy of the write end has to go, or the read below would never see the end of
    // the pipe.
    close(report[1]);
    if (pid < 0) {
        close(report[0]);
        error = "cannot start " + spec.argv[0] + ": " + std::strerror(errno);
        return false;
    }
    // The result is ignored: once the child has reached exec this call fails, but by then the
    // child has set the group itself.
    setpgid(pid, pid);
    pid_ = pid;
    status_ = -1;
    // The report pipe closes at exec; an errno on it means exec never came.
    int child_error = 0;
    ssize_t got;
    while ((got = read(report[0], &child_error, sizeof child_error)) < 0 && errno == EINTR) {}
    close(report[0]);
    // A whole int is the child's errno; stop() then reaps the child, so a failed start leaves no
    // zombie. Zero bytes mean the pipe closed without an error.
    if (got == ssize_t(sizeof child_error)) {
        stop();
        error = "cannot start " + spec.argv[0] + ": " + std::strerror(child_error);
        return false;
    }
    return true;
}

// Polls without blocking and also reaps: the call that finds the child ended stores its status,
// and later calls return false at once.
bool child_process::running() {
    if (pid_ < 0) return false;
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0 || (done < 0 && errno == EINTR)) return true;
    // An exit with 3 gives 3; death by a signal gives -1.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The leader has ended; what it left in its group goes too.
    kill(-pid_, SIGKILL);
    // Once reaped, the number may be given to another process, so it must not be signalled again.
    pid_ = -1;
    return false;
}

// Kills the whole group and waits for the leader. It stores no status, so a child ended here keeps
// the -1 set by start().
void child_process::stop() {
    if (pid_ < 0) return;
    kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
}

void child_process::stop_gently(double seconds) {
    if (pid_ < 0) return;
    // SIGTERM goes to the leader alone, which can then close down in its own way; the group is
    // killed when running() sees it end or stop() runs.
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop();
}

// Inherited entries named in either list are dropped before `set` is appended, so a name in both
// lists ends up set. Names must match in full: removing DISPLAY leaves DISPLAYX alone.
std::vector<std::string> environment_with(const std::vector<std::string>& set, const std::vector<std::string>& remove) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string assignment = *entry;
        const std::string name = name_of(assignment);
        bool dropped = false;
        for (const auto& r : remove) dropped = dropped || r == name;
        for (const auto& s : set) dropped = dropped || name_of(s) == name;
        if (!dropped) result.push_back(assignment);
    }
    result.insert(result.end(), set.begin(), set.end());
    return result;
}

bool find_program(const std::string& program) { return !program_path(program).empty(); }

// Returns -1 when the temporary file or the child cannot be created, when time runs out, or when a
// signal ended the child.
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
        // Asked once more after a timeout, so a child that ended just at the deadline still gives
        // its status.
        if (!child.running()) status = child.exit_status();
    }
    // Stopped before the file is read, so a child past its deadline cannot go on writing; what it
    // wrote until then is still returned.
    child.stop();
    std::ifstream in(name, std::ios::binary);
    output.assign(std::istreambuf_iterator<char>(in), {});
    unlink(name);
    return status;
}

}  // namespace qxdtool::run
