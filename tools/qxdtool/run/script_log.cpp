/*
 * Turns the text of a script's log section into comparisons, failures and flags, and builds or
 * strips the lines a batch puts around a script. read_script_log splits the section at its line
 * ends and sorts the lines by their wording; verdict then looks only at the flags and at whether
 * failures is empty. Line order matters while reading, since a size or cursor line is tied to the
 * comparison before it.
 */
#include "tools/qxdtool/run/script_log.h"

#include <cstdlib>

namespace qxdtool::run {

namespace {

// Text ending in \r\n gives an empty last line, and empty text gives one empty line, so the result
// always has at least one element.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// "\tComparison of screen #3 - Passed": the kind, the number and the word,
// which a log cut short (a timeout) may lack.
bool read_comparison(const std::string& line, comparison& c) {
    for (const char* kind : {"screen", "palette"}) {
        const std::string head = std::string("\tComparison of ") + kind + " #";
        if (!line.starts_with(head)) continue;
        c.kind = kind;
        // atoi stops at the first character that is no digit, so "#3 - Passed" gives 3. A line cut
        // off right after the # gives 0 and counts as not passed.
        c.number = std::atoi(line.c_str() + head.size());
        c.passed = line.ends_with(" - Passed");
        c.lines = {line};
        return true;
    }
    return false;
}

}  // namespace

// The order decides: an incompatible script that never started is still "incompatible", but
// cannot_open outranks that. Failures count only once both are ruled out.
std::string log_outcome::verdict() const {
    if (cannot_open || (!started && !incompatible)) return "cannot open";
    if (incompatible) return "incompatible";
    return failures.empty() ? "passed" : "failed";
}

log_outcome read_script_log(const std::string& section) {
    log_outcome outcome;
    // The size and cursor lines belong to the screen record just logged;
    // after "Error opening" that is no comparison at all.
    bool after_comparison = false;
    for (const std::string& line : lines_of(section)) {
        comparison c;
        if (line.starts_with("Starting playback of ") && line.ends_with(".")) {
            outcome.started = true;
        } else if (read_comparison(line, c)) {
            if (!c.passed) {
                outcome.failures.push_back(line);
                outcome.failure_summaries.push_back(c.kind + " #" + std::to_string(c.number) + " failed");
            }
            outcome.comparisons.push_back(c);
            after_comparison = true;
        } else if (line == "\t\tScreen size incorrect" || line == "\t\tCursor location incorrect") {
            const bool size = line[2] == 'S';
            std::string summary = size ? "size incorrect" : "cursor location incorrect";
            if (after_comparison) {
                // A comparison logged as passed keeps passed true here, yet the line still goes
                // into failures and makes the script "failed".
                comparison& last = outcome.comparisons.back();
                (size ? last.size_incorrect : last.cursor_incorrect) = true;
                last.lines.push_back(line);
                summary = last.kind + " #" + std::to_string(last.number) + " " + summary;
            } else {
                outcome.other_failures.push_back(line);
            }
            outcome.failures.push_back(line);
            outcome.failure_summaries.push_back(summary);
        } else if (line.starts_with("Error opening ")) {
            outcome.failures.push_back(line);
            outcome.failure_summaries.push_back("error opening " + line.substr(14));
            outcome.other_failures.push_back(line);
            after_comparison = false;
        } else if (line.starts_with("File ") && line.ends_with(" is not compatible with this revision")) {
            outcome.incompatible = true;
        } else if (line.find("Can't open ") != std::string::npos) {
            // After the compatibility line the refusal adds nothing new, so the flag stays false
            // and the verdict remains "incompatible".
            outcome.cannot_open = !outcome.incompatible;
        }
    }
    return outcome;
}

std::string starting_line(const std::string& script) { return "\r\nStarting playback of " + script + ".\r\n"; }

std::string closing_line(const std::string& list) { return "\r\nTesting completed: " + list + ".\r\n"; }

// The refusal is cut only when the section ends right at the script's name and the compatibility
// line comes directly before it; that line keeps its \r\n. A refusal for any other reason stays in
// the text.
std::string single_script_form(const std::string& section, const std::string& script) {
    std::string text = section;
    if (text.starts_with(starting_line(script))) text.erase(0, starting_line(script).size());
    const std::string refused = "Can't open " + script;
    if (text.ends_with(" is not compatible with this revision\r\n" + refused)) text.erase(text.size() - refused.size());
    return text;
}

}  // namespace qxdtool::run
