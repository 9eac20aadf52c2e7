/*
 * Writes a finished run out for CI, as JUnit XML or as JSON. Both writers take the same plans and
 * the same flat list of results: write_junit asks results_of for one suite's share at a time,
 * while write_json walks the list once and finds each suite through r.suite. Text from DOS is
 * turned into UTF-8 on its way in. What differed on a screen is not in the results, so
 * differences_of reads it back from the captures beside the script and it is matched to a
 * comparison by name. Those captures must therefore still be on the host when a writer runs.
 */
#include "tools/qxdtool/run/result_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "tools/qxdtool/host/cp437.h"
#include "tools/qxdtool/report/comparisons.h"
#include "tools/qxdtool/report/report.h"
#include "tools/qxdtool/report/row_diff.h"

namespace qxdtool::run {

namespace {

// The verdict is compared as text, and any other value counts as not passed in both files.
bool passed(const script_result& r) { return r.verdict == "passed"; }

// The log's tabs and line ends, as text a reader of the file can show, in UTF-8.
std::string readable(const std::string& dos_log) {
    // Converted first, so the loop below looks for line ends in the UTF-8 text.
    const std::string log_text = dos_text_to_utf8(dos_log);
    std::string text;
    for (size_t i = 0; i < log_text.size(); ++i) {
        // Only the pair CR LF becomes one LF; a lone CR or LF is copied as it is. At the last
        // character compare sees a single byte, which cannot match, so the loop does not read past
        // the end.
        if (log_text.compare(i, 2, "\r\n") == 0) {
            text += '\n';
            ++i;
        } else {
            text += log_text[i];
        }
    }
    return text;
}

// Takes off leading tabs only, so blanks stay. An empty line, or one of nothing but tabs, gives an
// empty string.
std::string trimmed(const std::string& dos_line) {
    const std::string line = dos_text_to_utf8(dos_line);
    const size_t start = line.find_first_not_of('\t');
    return start == std::string::npos ? std::string() : line.substr(start);
}

// Converts line by line, keeping the order and the empty lines, for the arrays in the JSON.
std::vector<std::string> dos_lines(const std::vector<std::string>& lines) {
    std::vector<std::string> result;
    for (const auto& line : lines) result.push_back(dos_text_to_utf8(line));
    return result;
}

// A name from a list, a note with a host path in it.
std::string shown(const std::string& text) { return host_or_dos_text_to_utf8(text); }

// Milliseconds are all a CI page shows.
std::string seconds_text(double seconds) {
    // Rounds to three places, so 1.23456 becomes "1.235".
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// What differed in each comparison that left an actual capture beside the
// script, by its name ("screen #2"); `problem` says why there is nothing
// when the files cannot be read.
std::map<std::string, std::string> differences_of(const script_result& r, std::string& problem) {
    std::map<std::string, std::string> differences;
    // A script that was not found on the host has no folder to look in. The map is empty and
    // `problem` stays unset, so the caller has nothing to explain.
    if (r.plan.host.empty()) return differences;
    report::script_captures captures;
    // Here the map is empty too, but `problem` is set, which is how append_testsuite tells
    // unreadable captures from absent ones.
    if (!report::load_script_captures(r.plan.host.string(), captures, problem)) return differences;
    // Should two captures have one name, the later one replaces the earlier in the map.
    for (const auto& actual : captures.actual)
        differences[report::capture_name(actual.kind, actual.number)] =
            report::plain_text(report::describe_difference(actual));
    return differences;
}

// A comparison can pass and still have a wrong size or cursor location, so `passed` alone does not
// settle it.
bool fails(const comparison& c) { return !c.passed || c.size_incorrect || c.cursor_incorrect; }

// This is the key looked up in the map from differences_of, so it has to be spelled as
// report::capture_name spells it; otherwise the difference is silently not found.
std::string name_of(const comparison& c) { return c.kind + " #" + std::to_string(c.number); }

// "screen #1 failed, cursor location incorrect": the comparison and all it found.
std::string summary_of(const comparison& c) {
    // Meant for comparisons that fails() picks out. For another one the findings stay empty and
    // the result is the name with a trailing blank.
    std::string findings;
    if (!c.passed) findings = "failed";
    if (c.size_incorrect) findings += (findings.empty() ? "" : ", ") + std::string("size incorrect");
    if (c.cursor_incorrect) findings += (findings.empty() ? "" : ", ") + std::string("cursor location incorrect");
    return name_of(c) + " " + findings;
}

// Ends every line with a line feed, the last one too, so that a difference appended to it begins
// on a line of its own.
std::string joined_lines(const std::vector<std::string>& dos_lines) {
    std::string text;
    for (const auto& line : dos_lines) text += dos_text_to_utf8(line) + "\n";
    return text;
}

// Passes `ok` through and sets `error` only on failure. The callers clear errno before they write;
// if it is still zero the message falls back to EIO, so it does not read as success.
bool written(bool ok, const std::string& path, std::string& error) {
    if (!ok) error = path + ": cannot write: " + std::strerror(errno ? errno : EIO);
    return ok;
}

// Totals of one suite, or of the whole file once write_junit has added the suites up. Passed
// scripts have no field: they are tests less failures and errors.
struct junit_counts {
    size_t tests = 0, failures = 0, errors = 0;
    double seconds = 0;
};

// Expects `results` to hold this suite's scripts only. A first pass counts for the suite's
// attributes, a second writes the test cases, and the counts go back to write_junit for the
// totals.
junit_counts append_testsuite(pugi::xml_node suites, const suite& plan, const std::vector<script_result>& results) {
    auto suite_node = suites.append_child("testsuite");
    junit_counts counts;
    counts.tests = results.size();
    for (const auto& r : results) {
        counts.seconds += r.seconds;
        if (passed(r)) continue;
        // JUnit keeps failures apart from errors. A "failed" verdict without a note is a failure;
        // "failed" with a note, or any other verdict that is not "passed", is an error. The same
        // test chooses the elements in the second pass, so the two must change together or the
        // counts will not match them.
        if (r.verdict == "failed" && r.note.empty())
            ++counts.failures;
        else
            ++counts.errors;
    }
    // pugixml copies the text it is given, so the temporary strings behind c_str() need to last
    // only for the statement.
    suite_node.append_attribute("name") = shown(plan.word).c_str();
    suite_node.append_attribute("tests") = counts.tests;
    suite_node.append_attribute("failures") = counts.failures;
    suite_node.append_attribute("errors") = counts.errors;
    suite_node.append_attribute("skipped") = 0;
    suite_node.append_attribute("time") = seconds_text(counts.seconds).c_str();

    for (const auto& r : results) {
        auto test = suite_node.append_child("testcase");
        test.append_attribute("name") = shown(r.plan.name).c_str();
        test.append_attribute("classname") = shown(plan.word).c_str();
        test.append_attribute("time") = seconds_text(r.seconds).c_str();
        if (r.verdict == "failed" && r.note.empty()) {
            std::string problem;
            const auto differences = differences_of(r, problem);
            for (const auto& c : r.outcome.comparisons) {
                if (!fails(c)) continue;
                // One element for each failing comparison, though the script was counted once: a
                // script with two wrong screens has two failure elements and adds 1 to `failures`.
                auto failure = test.append_child("failure");
                failure.append_attribute("message") = summary_of(c).c_str();
                failure.append_attribute("type") = "comparison";
                const auto difference = differences.find(name_of(c));
                // Takes the difference when there is one, else the reason the captures could not
                // be read, else nothing. That reason belongs to the script, so it is repeated
                // under each of its failing comparisons.
                const std::string shown_difference = difference != differences.end() ? difference->second
                                                     : problem.empty()               ? ""
                                                                                     : shown(problem) + "\n";
                failure.text() = (joined_lines(c.lines) + shown_difference).c_str();
            }
            // Failures that belong to no comparison. The message loses its leading tabs, while the
            // body keeps the line whole.
            for (const auto& line : r.outcome.other_failures) {
                auto failure = test.append_child("failure");
                failure.append_attribute("message") = trimmed(line).c_str();
                failure.append_attribute("type") = "playback";
                failure.text() = dos_text_to_utf8(line).c_str();
            }
        } else if (!passed(r)) {
            // The message joins the verdict and the reason drawn from the note and the log; the
            // body is the whole log.
            auto problem = test.append_child("error");
            const std::string message = r.verdict + ": " + report::reason_not_played(r.note, r.log);
            problem.append_attribute("message") = shown(message).c_str();
            problem.append_attribute("type") = r.verdict.c_str();
            problem.text() = readable(r.log).c_str();
        }
        // Written for passed scripts as well, so a script that ended in an error carries its log
        // twice.
        test.append_child("system-out").text() = readable(r.log).c_str();
    }
    return counts;
}

}  // namespace

// The position of a plan in `plans` is the number results_of selects by, so the vector must be in
// the order the run was played with.
bool write_junit(const std::string& path, const std::vector<suite>& plans, const std::vector<script_result>& results,
                 std::string& error) {
    pugi::xml_document document;
    auto declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    auto suites = document.append_child("testsuites");
    junit_counts all;
    for (size_t i = 0; i < plans.size(); ++i) {
        const junit_counts counts = append_testsuite(suites, plans[i], results_of(i, results));
        all.tests += counts.tests;
        all.failures += counts.failures;
        all.errors += counts.errors;
        all.seconds += counts.seconds;
    }
    // The totals are known only after the suites have been added. Attributes belong to the start
    // tag wherever they are appended, so the file still shows them first.
    suites.append_attribute("tests") = all.tests;
    suites.append_attribute("failures") = all.failures;
    suites.append_attribute("errors") = all.errors;
    suites.append_attribute("time") = seconds_text(all.seconds).c_str();
    // Clears what an earlier call may have left, so that written() does not report a stale reason.
    errno = 0;
    return written(document.save_file(path.c_str(), "  ", pugi::format_default, pugi::encoding_utf8), path, error);
}

// Each result's `suite` is used as an index into `plans` and must be within it. Unlike the JUnit
// file, this one lists scripts flat, each with its target's name.
bool write_json(const std::string& path, const std::vector<suite>& plans, const std::vector<script_result>& results,
                std::string& error) {
    using nlohmann::json;
    json scripts = json::array();
    size_t passed_count = 0;
    for (const auto& r : results) {
        // Adds 1 for true and 0 for false.
        passed_count += passed(r);
        std::string problem;
        // `problem` is not written out here: captures that cannot be read give a null difference,
        // the same as no capture at all.
        const auto differences = differences_of(r, problem);
        json comparisons = json::array();
        for (const auto& c : r.outcome.comparisons) {
            const auto difference = differences.find(name_of(c));
            comparisons.push_back(
                {{"kind", c.kind},
                 {"number", c.number},
                 {"passed", c.passed},
                 {"size_incorrect", c.size_incorrect},
                 {"cursor_incorrect", c.cursor_incorrect},
                 {"lines", dos_lines(c.lines)},
                 {"difference", difference != differences.end() ? json(difference->second) : json(nullptr)}});
        }
        // A script not found on the host has a null "script". The note stands as it is for a
        // passed script or a plain failure; otherwise it is replaced by the reason the script was
        // not played.
        scripts.push_back({{"name", shown(r.plan.name)},
                           {"target", shown(plans[r.suite].word)},
                           {"script", r.plan.host.empty() ? json(nullptr) : json(shown(r.plan.host.string()))},
                           {"verdict", r.verdict},
                           {"note", shown(passed(r) || (r.verdict == "failed" && r.note.empty())
                                              ? r.note
                                              : report::reason_not_played(r.note, r.log))},
                           {"seconds", r.seconds},
                           {"comparisons", comparisons},
                           {"failures", dos_lines(r.outcome.failures)},
                           {"log", dos_text_to_utf8(r.log)}});
    }
    json targets = json::array();
    for (const auto& plan : plans) targets.push_back({{"target", shown(plan.word)}, {"log", shown(plan.log.string())}});
    // "failed" is everything that did not pass: of 10 results with 7 passed it is 3, even if some
    // of those 3 are errors in the JUnit file.
    json document = {{"targets", targets},
                     {"passed", passed_count},
                     {"failed", results.size() - passed_count},
                     {"scripts", scripts}};
    // One target's run reads as it always has.
    if (plans.size() == 1) {
        // Copied from the one entry, which stays in "targets" as well. With more targets these two
        // keys are absent.
        document["target"] = targets[0]["target"];
        document["log"] = targets[0]["log"];
    }
    errno = 0;
    std::ofstream out(path, std::ios::binary);
    // With `replace`, bytes that are not valid UTF-8 become the replacement character; by default
    // dump would throw on them.
    out << document.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    // A file that could not be opened leaves the stream failed, so this one check covers opening,
    // writing and flushing.
    return written(bool(out.flush()), path, error);
}

}  // namespace qxdtool::run
