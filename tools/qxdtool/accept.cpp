// qxdtool accept SCRIPT.QXD: the actual captures become the expected ones.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "script/captures.h"
#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/report/comparisons.h"

namespace qxdtool {

namespace {

using report::actual_capture;
using report::expected_capture;

// The mask keeps each cell's bit where it was; a row's bytes move when the column count changes, and new columns are
// compared.
script::blockout_mask mask_for_columns(const report::screen& expected, uint16_t columns) {
    script::blockout_mask mask = expected.mask;
    if (columns == expected.columns) return mask;
    for (uint16_t row = 0; row < script::screen_rows; ++row)
        for (uint16_t column = 0; column < columns; ++column)
            script::set_cell_compared(
                mask, columns, column, row,
                column >= expected.columns || script::is_cell_compared(expected.mask, expected.columns, column, row));
    return mask;
}

// A palette keeps the size of its expected block and the bytes after the registers; only the
// registers change. A screen is packed anew from the actual cells, so its block may grow or
// shrink.
bytes capture_bytes(const expected_capture& expected, const actual_capture& actual, const bytes& screen_file) {
    bytes out;
    if (actual.kind == script::record_kind::palette) {
        out.assign(screen_file.begin() + expected.offset, screen_file.begin() + expected.offset + expected.size);
        std::copy_n(actual.palette.registers, script::palette_registers, out.begin());
        return out;
    }
    script::cell_packer packer;
    script::write_screen_capture(packer, make_vector_sink(out), mask_for_columns(expected.shown, actual.shown.columns),
                                 actual.shown.cells.data(), actual.shown.columns);
    return out;
}

}  // namespace

int run_accept(const std::string& script_path, const std::vector<uint16_t>& screens,
               const std::vector<uint16_t>& palettes, std::ostream& out, std::ostream& err) {
    report::script_captures captures;
    std::string error;
    if (!report::load_script_captures(script_path, captures, error)) {
        err << error << "\n";
        return exit_usage;
    }
    if (!captures.have_actual) {
        err << captures.actual_path << ": cannot read: " << std::strerror(ENOENT) << "; nothing to accept\n";
        return exit_usage;
    }
    const bool everything = screens.empty() && palettes.empty();
    auto refuse = [&](script::record_kind kind, uint16_t number) {
        const bool is_screen = kind == script::record_kind::screen;
        for (const auto& actual : captures.actual)
            if (actual.kind == kind && actual.number == number) return false;
        const std::string what = report::capture_name(kind, number);
        const uint16_t count = is_screen ? captures.screens : captures.palettes;
        if (number == 0 || number > count)
            err << script_path << ": has no " << what << " (it has " << count
                << (is_screen ? " screens)\n" : " palettes)\n");
        else
            err << captures.actual_path << ": holds no actual capture of " << what << "\n";
        return true;
    };
    for (uint16_t n : screens)
        if (refuse(script::record_kind::screen, n)) return exit_usage;
    for (uint16_t n : palettes)
        if (refuse(script::record_kind::palette, n)) return exit_usage;
    auto chosen = [&](const actual_capture& actual) {
        const auto& numbers = actual.kind == script::record_kind::screen ? screens : palettes;
        return everything || std::find(numbers.begin(), numbers.end(), actual.number) != numbers.end();
    };

    bytes script = captures.script, screen_file, kept;
    size_t copied = 0;
    for (const auto& expected : captures.expected) {
        const actual_capture* actual = captures.actual_of(expected);
        if (!actual || !chosen(*actual)) continue;
        screen_file.insert(screen_file.end(), captures.screen_file.begin() + copied,
                           captures.screen_file.begin() + expected.offset);
        const bytes replacement = capture_bytes(expected, *actual, captures.screen_file);
        screen_file.insert(screen_file.end(), replacement.begin(), replacement.end());
        copied = expected.offset + expected.size;
        if (actual->kind == script::record_kind::screen) {
            const report::screen& live = actual->shown;
            script::script_record record;
            std::copy_n(&script[expected.record_offset], script::record_size, record.bytes);
            record = script::make_screen_record(uint8_t(live.columns), live.page_length, live.cursor_column,
                                                live.cursor_row, uint16_t(script::delay_of(record)));
            std::copy_n(record.bytes, script::record_size, &script[expected.record_offset]);
        }
    }
    screen_file.insert(screen_file.end(), captures.screen_file.begin() + copied, captures.screen_file.end());
    std::vector<std::string> kept_names;
    for (const auto& actual : captures.actual)
        if (!chosen(actual)) {
            kept.insert(kept.end(), captures.actual_file.begin() + actual.offset,
                        captures.actual_file.begin() + actual.offset + actual.size);
            kept_names.push_back(report::capture_name(actual.kind, actual.number));
        }

    // The screen file and the script change together or not at all.
    std::vector<file_contents> changed;
    if (screen_file != captures.screen_file) changed.push_back({captures.screen_path, &screen_file});
    if (script != captures.script) changed.push_back({script_path, &script});
    if (!changed.empty() && !replace_files(changed, err)) return exit_usage;
    for (const auto& actual : captures.actual)
        if (chosen(actual)) out << "accepted " << report::capture_name(actual.kind, actual.number) << "\n";
    if (kept_names.empty()) {
        if (std::remove(captures.actual_path.c_str()) != 0) {
            err << captures.actual_path << ": cannot remove: " << std::strerror(errno) << "\n";
            return exit_usage;
        }
        out << "removed " << captures.actual_path << "\n";
        return exit_ok;
    }
    if (!replace_files({{captures.actual_path, &kept}}, err)) return exit_usage;
    out << captures.actual_path << " keeps";
    for (size_t i = 0; i < kept_names.size(); ++i) out << (i == 0 ? " " : ", ") << kept_names[i];
    out << "\n";
    return exit_ok;
}

}  // namespace qxdtool
