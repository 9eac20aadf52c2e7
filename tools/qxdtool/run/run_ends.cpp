#include "tools/qxdtool/run/run_ends.h"

#include <poll.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <thread>

namespace qxdtool::run {

std::atomic<bool> stop_requested{false};

namespace {

std::atomic<int> caught_signal{0};
std::atomic<bool> watching{false};
std::thread watcher;

void note_signal(int number) {
    caught_signal = number;
    stop_requested = true;
}

// A pipe's writing end reports POLLERR once its reader has gone; a file or a
// terminal never does, so the poll just waits out its timeout.
void watch_output() {
    while (watching) {
        pollfd output = {STDOUT_FILENO, 0, 0};
        if (poll(&output, 1, 50) > 0 && (output.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            caught_signal = SIGPIPE;
            stop_requested = true;
            return;
        }
    }
}

}  // namespace

void watch_for_run_ends() {
    struct sigaction action = {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaction(number, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    watching = true;
    watcher = std::thread(watch_output);
}

void stop_watching() {
    watching = false;
    if (watcher.joinable()) watcher.join();
}

int stop_status(std::string& why) {
    const int number = caught_signal ? caught_signal.load() : SIGPIPE;
    why = number == SIGPIPE ? "standard output was closed" : std::string("interrupted by SIG") + sigabbrev_np(number);
    return 128 + number;
}

}  // namespace qxdtool::run
