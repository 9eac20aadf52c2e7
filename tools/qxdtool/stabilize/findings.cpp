/*
 * Gathers what repeated runs of one script showed, judges it against the expected captures and
 * renders the verdict. observe_run is called once per run and adds to the same observations;
 * judge_script then turns them into a judged_script, which the remaining functions only read.
 * Judged screens point into the expected captures they were judged from, so those captures must
 * stay alive and unmoved as long as the verdict is used. Palettes are only counted, as runs and
 * failures, while screens are judged cell by cell.
 */
#include "tools/qxdtool/stabilize/findings.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "script/captures.h"
#include "tools/qxdtool/host/cp437.h"

namespace qxdtool::stabilize {

void observe_run(script_observations& seen, const run::log_outcome& outcome, const report::script_captures& captures) {
    for (const auto& comparison : outcome.comparisons) {
        const uint16_t number = uint16_t(comparison.number);
        if (comparison.kind == "palette") {
            ++seen.palette_runs[number];
            // Adds 1 for a failure and 0 for a pass. The entry is made either way, so both palette
            // maps hold the same numbers.
            seen.palette_failures[number] += !comparison.passed;
            continue;
        }
        const report::actual_capture* live = nullptr;
        const report::expected_capture* expected = nullptr;
        for (const auto& e : captures.expected)
            if (e.kind == script::record_kind::screen && e.number == number) expected = &e;
        // A comparison whose number matches no expected screen has nothing to be judged against
        // and is passed over.
        if (!expected) continue;
        live = captures.actual_of(*expected);
        if (live)
            seen.screens[number].push_back(live->shown);
        else if (comparison.passed && !comparison.size_incorrect && !comparison.cursor_incorrect)
            seen.screens[number].push_back(expected->shown);
    }
}

unsigned judged_script::unstable_cells() const {
    unsigned count = 0;
    for (const auto& s : screens) count += unsigned(s.stability.unstable.size());
    return count;
}

// Unstable cells alone do not count, because a proposed mask can cover them. One palette failure
// in any run is enough.
bool judged_script::needs_review() const {
    for (const auto& s : screens)
        if (s.stability.has_real_difference() || s.stability.size == stability::unstable ||
            s.stability.cursor == stability::unstable)
            return true;
    for (const auto& [number, failures] : palette_failures)
        if (failures != 0) return true;
    return false;
}

judged_script judge_script(const script_observations& seen, const report::script_captures& expected) {
    judged_script judged;
    for (const auto& capture : expected.expected) {
        if (capture.kind != script::record_kind::screen) continue;
        const auto found = seen.screens.find(capture.number);
        // A screen that no run saw in usable form gets no verdict at all, rather than passing as
        // stable.
        if (found == seen.screens.end() || found->second.empty()) continue;
        std::vector<const report::screen*> live;
        for (const auto& s : found->second) live.push_back(&s);
        // The mask starts empty because it is worked out from the stability stored beside it, on
        // the next line.
        judged_screen screen{&capture, judge_screen(capture.shown, live), {}};
        screen.mask = proposed_mask(capture.shown, screen.stability);
        judged.screens.push_back(std::move(screen));
    }
    judged.palette_runs = seen.palette_runs;
    judged.palette_failures = seen.palette_failures;
    return judged;
}

namespace {

// Spans include both ends, and there must be at least one, since the first is read unchecked. The
// spans 3-3 and 7-9 give "columns 3, 7-9"; the single span 5-5 gives "column 5".
std::string columns_text(const std::vector<std::pair<uint16_t, uint16_t>>& spans) {
    const bool several = spans.size() > 1 || spans.front().first != spans.front().second;
    std::string text = several ? "columns " : "column ";
    for (size_t i = 0; i < spans.size(); ++i) {
        if (i) text += ", ";
        text += std::to_string(spans[i].first);
        if (spans[i].second != spans[i].first) text += "-" + std::to_string(spans[i].second);
    }
    return text;
}

// The column `last` is included. Only the low byte of each cell is shown, so a difference in
// attributes alone is not visible here.
std::string quoted(const report::screen& shown, uint16_t row, uint16_t first, uint16_t last) {
    std::string text = "\"";
    for (uint16_t column = first; column <= last; ++column) text += cp437_to_utf8(uint8_t(shown.cell(column, row)));
    return text + "\"";
}

std::string quoted_words(const std::vector<real_cell>& run, bool expected) {
    std::string text = "\"";
    for (const auto& c : run) text += cp437_to_utf8(uint8_t(expected ? c.expected : c.actual));
    return text + "\"";
}

// Gives the high byte of each cell as two hex digits, parted by spaces: cells 0x0741 and 0x7042
// become "07 70".
std::string attributes(const std::vector<real_cell>& run, bool expected) {
    std::string text;
    for (const auto& c : run) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", unsigned((expected ? c.expected : c.actual) >> 8));
        text += (text.empty() ? "" : " ") + std::string(hex);
    }
    return text;
}

const char review[] = "a real difference; review it with qxdtool diff and accept";

// Writes nothing for a stable size or cursor. The counts matter only in the unstable case, as a
// real difference is the same in every run.
void write_geometry(std::ostream& out, const std::string& heading, const char* what, stability judged,
                    unsigned differing, unsigned runs) {
    if (judged == stability::unstable)
        out << heading << ": the " << what << " differs in " << differing << " of " << runs
            << " runs, which no mask covers\n";
    else if (judged == stability::real)
        out << heading << ": the " << what << " differs the same way in every run: " << review << "\n";
}

}  // namespace

void write_findings(std::ostream& out, const std::string& name, const judged_script& judged) {
    for (const auto& s : judged.screens) {
        const std::string heading = name + " " + report::capture_name(script::record_kind::screen, s.expected->number);
        const screen_stability& st = s.stability;
        const report::screen& shown = s.expected->shown;
        for (const auto& field : unstable_fields(st.unstable))
            out << heading << ": row " << field.row << ", " << columns_text(field.spans) << " ("
                << quoted(shown, field.row, field.first, field.last) << " as expected), differs in "
                << field.differing_runs << " of " << st.runs << " runs\n";
        for (const auto& run : real_runs(st.real)) {
            // A run is named by its first and last cell and takes its row from the first, so it
            // must not be empty and must stay on one row.
            const std::vector<std::pair<uint16_t, uint16_t>> span{{run.front().column, run.back().column}};
            out << heading << ": row " << run.front().row << ", " << columns_text(span) << ": expected ";
            // When the characters agree, quoting them would print the same text twice, so the
            // attributes are shown instead. Expected 0x0741 against actual 0x7041 is the letter A
            // both times and reads "attributes 07, every run 70".
            const bool text_differs = std::any_of(
                run.begin(), run.end(), [](const real_cell& c) { return uint8_t(c.expected) != uint8_t(c.actual); });
            if (text_differs)
                out << quoted_words(run, true) << ", every run " << quoted_words(run, false);
            else
                out << "attributes " << attributes(run, true) << ", every run " << attributes(run, false);
            out << ": " << review << "\n";
        }
        write_geometry(out, heading, "size", st.size, st.size_runs, st.runs);
        write_geometry(out, heading, "cursor", st.cursor, st.cursor_runs, st.runs);
    }
    for (const auto& [number, failures] : judged.palette_failures) {
        if (failures == 0) continue;
        // The lookup throws for a missing number, but observe_run counts the run before the
        // failure, so the entry exists. Failing in 5 of 5 runs is reported as a real difference;
        // failing in 3 of 5 as one no mask covers.
        const unsigned runs = judged.palette_runs.at(number);
        out << name << " " << report::capture_name(script::record_kind::palette, number) << ": differs in " << failures
            << " of " << runs << " runs, " << (failures == runs ? review : "which no mask covers") << "\n";
    }
}

// Stable screens are listed too, with empty cell arrays, so a reader gets a mask for each judged
// screen. Palettes do not appear.
nlohmann::json findings_json(const script_observations& seen, const judged_script& judged) {
    nlohmann::json screens = nlohmann::json::array();
    for (const auto& s : judged.screens) {
        const report::screen& shown = s.expected->shown;
        nlohmann::json unstable = nlohmann::json::array(), real = nlohmann::json::array(),
                       mask = nlohmann::json::array();
        for (const auto& c : s.stability.unstable)
            unstable.push_back({{"row", c.row}, {"column", c.column}, {"differs_in_runs", c.differing_runs}});
        for (const auto& c : s.stability.real) real.push_back({{"row", c.row}, {"column", c.column}});
        for (uint16_t row = 0; row < script::screen_rows; ++row) {
            std::string pattern;
            for (uint16_t column = 0; column < shown.columns; ++column)
                pattern += script::is_cell_compared(s.mask, shown.columns, column, row) ? '#' : '.';
            mask.push_back(pattern);
        }
        auto judged_text = [](stability j) {
            return j == stability::stable ? "stable" : j == stability::unstable ? "unstable" : "real difference";
        };
        screens.push_back({{"screen", s.expected->number},
                           {"runs", s.stability.runs},
                           {"unstable_cells", unstable},
                           {"real_differences", real},
                           {"size", judged_text(s.stability.size)},
                           {"cursor", judged_text(s.stability.cursor)},
                           {"mask", mask}});
    }
    return {{"script", seen.name}, {"path", seen.host.string()}, {"screens", screens}};
}

// Splices repacked captures into a copy of the screen file. `captures` must be the set the verdict
// was judged from, since its offsets index this screen file, and the judged screens must come in
// rising offset order, which judge_script keeps when the captures lie in script order.
bytes screen_file_with_masks(const report::script_captures& captures, const judged_script& judged) {
    bytes out;
    size_t copied = 0;
    script::cell_packer packer;
    for (const auto& s : judged.screens) {
        const report::expected_capture& e = *s.expected;
        // A screen without unstable cells is not repacked; its bytes go over unchanged with the
        // next stretch copied.
        if (s.stability.unstable.empty()) continue;
        out.insert(out.end(), captures.screen_file.begin() + copied, captures.screen_file.begin() + e.offset);
        // Packs the expected cells, not those of a run, so only the mask can change what the
        // script expects.
        script::write_screen_capture(packer, make_vector_sink(out), s.mask, e.shown.cells.data(), e.shown.columns);
        // Offsets count in the old file, because the new capture may pack to another length. A
        // capture at offset 100 of size 60 has bytes 0 to 99 copied before it, and copying resumes
        // at 160.
        copied = e.offset + e.size;
    }
    // Copies what follows the last rewritten capture, or the whole file when none was rewritten.
    out.insert(out.end(), captures.screen_file.begin() + copied, captures.screen_file.end());
    return out;
}

// A screen without unstable cells has no entry, so a caller must allow for a missing number.
std::map<uint16_t, std::vector<bool>> unstable_cell_flags(const judged_script& judged) {
    std::map<uint16_t, std::vector<bool>> flags;
    for (const auto& s : judged.screens) {
        if (s.stability.unstable.empty()) continue;
        const uint16_t columns = s.expected->shown.columns;
        std::vector<bool>& cells = flags[s.expected->number];
        cells.assign(size_t(columns) * script::screen_rows, false);
        // Flags lie row by row: at 80 columns, row 2 and column 5 give index 165.
        for (const auto& c : s.stability.unstable) cells[size_t(c.row) * columns + c.column] = true;
    }
    return flags;
}

}  // namespace qxdtool::stabilize
