// qxdtool diff SCRIPT.QXD: what differed in each comparison that playback kept an actual capture of.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>

#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/cp437.h"
#include "tools/qxdtool/report/comparisons.h"

namespace qxdtool {

namespace {

using report::cell_change;

// Prints, for each actual capture that playback kept, how it departs from the expected one.
// run_diff_actual loads the captures and sends each to write_screen or write_palette, then asks
// differs whether it counts towards the totals and the exit code. Screen differences arrive as a
// flat list of changed cells, which write_runs joins into runs so that neighbouring changes share
// a line. The painter passes through all the writers and leaves text unchanged when colour is off.
struct painter {
    bool colour;
    // Codes 31, 32 and 1 select red, green and bold. Each string ends with code 0, so the colour
    // does not run on into the text after it.
    std::string expected(const std::string& text) const { return colour ? "\x1b[31m" + text + "\x1b[0m" : text; }
    std::string actual(const std::string& text) const { return colour ? "\x1b[32m" + text + "\x1b[0m" : text; }
    std::string heading(const std::string& text) const { return colour ? "\x1b[1m" + text + "\x1b[0m" : text; }
};

std::string hex_byte(unsigned value) {
    char text[3];
    // The mask keeps the value to two digits, which with the ending zero just fill the three bytes
    // of text.
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

std::string quoted_text(const std::vector<const cell_change*>& run, bool expected) {
    std::string text = "\"";
    // The low byte of a cell is its character and the cast drops the attribute above it: 0x1F41
    // gives "A".
    for (const auto* change : run) text += cp437_to_utf8(uint8_t(expected ? change->expected : change->actual));
    return text + "\"";
}

std::string attributes(const std::vector<const cell_change*>& run, bool expected) {
    std::string text;
    // The high byte is the attribute, so cells 0x1F41 and 0x0742 give "1F 07".
    for (const auto* change : run) text += (text.empty() ? "" : " ") + hex_byte((expected ? change->expected : change->actual) >> 8);
    return text;
}

// The run must not be empty. Its first and last columns describe all of it only because write_runs
// puts no gaps in a run.
std::string place(const std::vector<const cell_change*>& run) {
    std::string text = "row " + std::to_string(run.front()->row) + ", column";
    if (run.size() == 1) return text + " " + std::to_string(run.front()->column);
    return text + "s " + std::to_string(run.front()->column) + "-" + std::to_string(run.back()->column);
}

// Runs of neighbouring cells of one row that `belongs` picks, each written by `line`.
void write_runs(const std::vector<cell_change>& cells, const std::function<bool(const cell_change&)>& belongs,
                const std::function<void(const std::vector<const cell_change*>&)>& line) {
    // Holds pointers into `cells`, so they are valid only while that list lives unchanged.
    std::vector<const cell_change*> run;
    for (const auto& change : cells) {
        if (!belongs(change)) continue;
        // Relies on the cells coming in column order within a row. Changes in columns 4, 5 and 7
        // give the runs 4-5 and 7; a cell that `belongs` turned down leaves the same kind of gap
        // and also splits a run.
        if (!run.empty() && (run.back()->row != change.row || run.back()->column + 1 != change.column)) {
            line(run);
            run.clear();
        }
        run.push_back(&change);
    }
    // The loop writes a run only when the next one starts, so the last run is still waiting here.
    if (!run.empty()) line(run);
}

void write_screen(std::ostream& out, const report::expected_capture& expected, const report::actual_capture& actual,
                  const painter& paint) {
    const report::screen_difference d = report::compare_screens(expected.shown, actual.shown);
    out << paint.heading(report::capture_name(expected.kind, expected.number)) << "\n";
    out << "  " << report::describe_size(expected.shown, actual.shown) << "\n";
    out << "  " << report::describe_cursor(expected.shown, actual.shown) << "\n";
    // One row after another, each row's text, then attribute, then blocked-out runs.
    for (uint16_t row = 0; row < script::screen_rows; ++row) {
        auto in_row = [row](const cell_change& c) { return c.row == row; };
        // A cell whose character and attribute both changed is listed twice, once in this pass and
        // once in the next.
        write_runs(d.cells, [&](const cell_change& c) { return in_row(c) && c.compared && c.text_differs(); },
                   [&](const auto& run) {
                       out << "  text at " << place(run) << ": expected " << paint.expected(quoted_text(run, true))
                           << ", actual " << paint.actual(quoted_text(run, false)) << "\n";
                   });
        write_runs(d.cells, [&](const cell_change& c) { return in_row(c) && c.compared && c.attribute_differs(); },
                   [&](const auto& run) {
                       out << "  attribute at " << place(run) << ": expected " << paint.expected(attributes(run, true))
                           << ", actual " << paint.actual(attributes(run, false)) << "\n";
                   });
        // Blocked-out cells get a pass of their own, with text and attributes on one line.
        write_runs(d.cells, [&](const cell_change& c) { return in_row(c) && !c.compared; }, [&](const auto& run) {
            out << "  blocked out at " << place(run) << ", not compared: expected "
                << paint.expected(quoted_text(run, true) + " " + attributes(run, true)) << ", actual "
                << paint.actual(quoted_text(run, false) + " " + attributes(run, false)) << "\n";
        });
    }
    // Empty when the widths agree. For 80 and 132 columns it is " of the 80 columns both screens
    // have", which limits what the closing line may claim.
    const std::string common = expected.shown.columns == actual.shown.columns
                                   ? ""
                                   : " of the " + std::to_string(std::min(expected.shown.columns, actual.shown.columns)) +
                                         " columns both screens have";
    if (d.cells.empty()) out << "  every cell" << common << " as expected\n";
    else if (!common.empty()) out << "  cells compared in" << common.substr(3) << "\n";
}

void write_palette(std::ostream& out, const report::expected_capture& expected, const report::actual_capture& actual,
                   const painter& paint) {
    out << paint.heading(report::capture_name(expected.kind, expected.number)) << "\n";
    // Only changed registers come back, so an empty list means the palettes match.
    const auto changes = report::compare_palettes(expected.palette, actual.palette);
    for (const auto& change : changes)
        out << "  register " << int(change.index) << ": expected " << paint.expected(hex_byte(change.expected))
            << ", actual " << paint.actual(hex_byte(change.actual)) << "\n";
    if (changes.empty()) out << "  every register as expected\n";
}

bool differs(const report::actual_capture& actual) {
    if (actual.kind == script::record_kind::palette)
        return !report::compare_palettes(actual.expected->palette, actual.palette).empty();
    const auto d = report::compare_screens(actual.expected->shown, actual.shown);
    // A change of size or cursor counts by itself, even when no cell changed.
    return d.size_differs || d.cursor_differs || !d.cells.empty();
}

}  // namespace

int run_diff_actual(const std::string& script_path, bool colour, std::ostream& out, std::ostream& err) {
    report::script_captures captures;
    std::string error;
    if (!report::load_script_captures(script_path, captures, error)) {
        err << error << "\n";
        return exit_usage;
    }
    // Neither a missing actual file nor an empty one is a failure; both return exit_ok with their
    // own message.
    if (!captures.have_actual) {
        out << script_path << ": no actual screens: " << captures.actual_path << " does not exist\n";
        return exit_ok;
    }
    if (captures.actual.empty()) {
        out << captures.actual_path << ": holds no actual screens\n";
        return exit_ok;
    }
    const painter paint{colour};
    unsigned screens = 0, palettes = 0;
    for (const auto& actual : captures.actual) {
        const bool is_screen = actual.kind == script::record_kind::screen;
        if (is_screen) write_screen(out, *actual.expected, actual, paint);
        else write_palette(out, *actual.expected, actual, paint);
        // The conditional picks the counter itself, not a copy, so ++ raises the right total.
        if (differs(actual)) ++(is_screen ? screens : palettes);
    }
    // Kept captures can all match, in which case each was still printed above.
    if (screens + palettes == 0) {
        out << "no differences\n";
        return exit_ok;
    }
    out << screens << (screens == 1 ? " screen and " : " screens and ") << palettes
        << (palettes == 1 ? " palette differ\n" : " palettes differ\n");
    return exit_check_failed;
}

}  // namespace qxdtool
