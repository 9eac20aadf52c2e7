// What ends a run early: a signal qxdtool can catch, or the reader of its
// standard output going away (`qxdtool run ... | head`). Either way the
// sessions see `stop_requested`, kill their process groups and the run
// removes its scratch before qxdtool exits.
#pragma once

#include <atomic>
#include <string>

namespace qxdtool::run {

extern std::atomic<bool> stop_requested;

// Catches SIGHUP, SIGINT, SIGQUIT and SIGTERM, ignores SIGPIPE (a write to
// a closed output then fails instead of killing qxdtool with its children
// still running) and watches standard output until `stop_watching`.
void watch_for_run_ends();
void stop_watching();

// After a stop: the exit status (128 + the signal's number; 141, SIGPIPE's,
// for a closed output) and what ended the run.
int stop_status(std::string& why);

}  // namespace qxdtool::run
