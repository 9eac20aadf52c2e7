// Child processes in process groups of their own: started, polled, killed as a group and always reaped.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qxdtool::run {

struct process_spec {
    std::vector<std::string> argv;         // argv[0] is looked up in PATH
    std::vector<std::string> environment;  // NAME=VALUE, the whole environment
    std::string directory;                 // the working directory; empty for ours
    std::string output;                    // standard output and error go here; empty for /dev/null
};

// One child that leads its own process group, so that whatever it starts
// ends with it. The destructor kills the group and reaps the child: no
// path out of a run leaves a process behind or a zombie.
class child_process {
public:
    child_process() = default;
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;
    ~child_process() { stop(); }

    // False, with `error` set, when the program cannot be started.
    bool start(const process_spec& spec, std::string& error);
    // Whether it still runs; reaps it when it has ended.
    bool running();
    // The exit status of a child that running() found ended; -1 when it was killed.
    int exit_status() const { return status_; }
    // Kills the whole group and waits for the child.
    void stop();
    // Asks the child to end (SIGTERM), so that it can write what it buffers,
    // and stops the group after `seconds` if it has not.
    void stop_gently(double seconds);

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Our environment with `set` (NAME=VALUE) added or replacing, and every name in `remove` left out.
std::vector<std::string> environment_with(const std::vector<std::string>& set, const std::vector<std::string>& remove);

// Whether `program` names an executable file, directly or through PATH.
bool find_program(const std::string& program);

// Runs a short helper program to its end, or kills it after `seconds`; its standard
// output in `output`. -1 when it could not be started or was killed, else its exit status.
int run_to_end(const process_spec& spec, double seconds, std::string& output);

}  // namespace qxdtool::run
