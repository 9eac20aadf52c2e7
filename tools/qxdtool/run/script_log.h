// A script's part of a playback log read back into comparisons and a
// verdict, and the forms of the log that playback itself writes.
#pragma once

#include <string>
#include <vector>

namespace qxdtool::run {

struct comparison {
    std::string kind;  // "screen" or "palette"
    int number = 0;
    bool passed = false;
    bool size_incorrect = false, cursor_incorrect = false;
    std::vector<std::string> lines;  // its lines in the log, without the line ends
};

struct log_outcome {
    std::vector<comparison> comparisons;
    // Every line that makes the script fail, without its line end: failed
    // comparisons, size and cursor lines (also after "Passed"), "Error opening".
    std::vector<std::string> failures;
    // The same, each in a few words for the progress line ("screen #3 cursor location incorrect").
    std::vector<std::string> failure_summaries;
    // Those of `failures` that belong to no comparison: "Error opening", a size or cursor line after it.
    std::vector<std::string> other_failures;
    bool incompatible = false, cannot_open = false;
    bool started = false;  // the batch's "Starting playback" line is there: DOS opened the script
    // The verdict the log alone gives: "passed", "failed", "cannot open" or
    // "incompatible"; a section that never started is "cannot open", however clean.
    std::string verdict() const;
};

log_outcome read_script_log(const std::string& section);

// The opening line a batch writes for a script, and its closing line.
std::string starting_line(const std::string& script);
std::string closing_line(const std::string& list);

// A script's part of a one-entry batch log, in the form a single-script
// playback writes: no starting line, and no "Can't open" after the
// compatibility line, which only a batch adds.
std::string single_script_form(const std::string& section, const std::string& script);

}  // namespace qxdtool::run
