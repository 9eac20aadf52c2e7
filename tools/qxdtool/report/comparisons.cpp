// Pairs the actual-screens file's captures with the script's by their numbers.
#include "tools/qxdtool/report/comparisons.h"

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "script/actual_screens.h"
#include "script/script_file.h"

namespace qxdtool::report {

namespace {

// Loads a script's captures and the actual ones kept beside it into one script_captures, links
// them by pointer, and works out how two screens or palettes differ. load_script_captures drives
// the reading: the expected captures come first, because each actual capture is then looked up
// among them by kind and number. The links point into the expected vector, so it must not change
// or move once they are made. The compare and describe functions at the end keep no state and work
// on any pair handed to them.
std::string at_offset(const std::string& path, size_t offset) {
    return path + ": offset " + std::to_string(offset) + ": ";
}

}  // namespace

// Walks the script and the screen file in step. The geometry needed to unpack a screen is in its
// script record, and a capture's place is known only from the sizes of those ahead of it, so none
// can be skipped. It appends and counts upwards in `out`, which must therefore start out empty.
bool read_expected_captures(script_captures& out, std::string& error) {
    file_source script_file(out.script), screen_file(out.screen_file);
    script::script_reader reader;
    script::script_header header;
    script::open_script(reader, script_file.source(), header);
    script::script_record r;
    script::cell_unpacker unpacker;
    while (script::read_record(reader, r)) {
        // Records behind the end record are not looked at, so they neither get a number nor take a
        // capture from the screen file.
        if (script::kind_of(r) == script::record_kind::end) break;
        if (!script::owns_capture(r)) continue;
        expected_capture capture{};
        capture.kind = script::kind_of(r);
        capture.record_offset = script::last_record_offset(reader);
        // Taken before the capture is read, while the position still marks its first byte.
        capture.offset = uint32_t(screen_file.position());
        if (capture.kind == script::record_kind::palette) {
            // Counting before use makes the first palette number 1. Screens have a counter of
            // their own, so the order screen, palette, screen gives screen #1, palette #1, screen
            // #2.
            capture.number = ++out.palettes;
            capture.size = script::palette_capture_size;
            if (!script::read_palette_capture(screen_file.source(), capture.palette)) {
                error = at_offset(out.screen_path, capture.offset) + capture_name(capture.kind, capture.number) +
                        " is cut short";
                return false;
            }
        } else {
            capture.number = ++out.screens;
            screen& shown = capture.shown;
            shown.columns = script::columns_of(r);
            shown.page_length = script::page_length_of(r);
            shown.cursor_column = script::cursor_column_of(r);
            shown.cursor_row = script::cursor_row_of(r);
            const std::string what = capture_name(capture.kind, capture.number);
            // Has to precede the resize and the unpacking, which both rely on the column count.
            // The error gives the offset in the script, since the count comes from the record.
            if (!script::is_valid_column_count(shown.columns)) {
                error = at_offset(out.script_path, capture.record_offset) + what + " has no columns";
                return false;
            }
            // One word per cell, 80 columns giving 80 x 25 = 2000. The buffer must have its full
            // size before the read, which writes through a bare pointer.
            shown.cells.resize(size_t(shown.columns) * script::screen_rows);
            auto result = script::read_screen_capture(unpacker, screen_file.source(), shown.columns, shown.mask,
                                                      shown.cells.data());
            if (result.status != script::capture_status::ok) {
                // fault_offset counts from the start of the capture, so adding the capture's own
                // offset gives the place in the file.
                error = at_offset(out.screen_path, capture.offset + result.fault_offset) + what +
                        " cannot be read; run qxdtool check";
                return false;
            }
            capture.size = result.size;
            // The next capture begins exactly where this one's size ends, so the position is set
            // from the size and does not depend on where the read left it.
            screen_file.memory.position = capture.offset + result.size;
        }
        out.expected.push_back(std::move(capture));
    }
    // A second pass, because push_back may move the elements while the vector grows and would
    // leave earlier pointers dangling. For palette #1, screen #1, screen #2 both screens get
    // palette #1; a screen ahead of the first palette gets null.
    const expected_capture* palette = nullptr;
    for (auto& capture : out.expected) {
        if (capture.kind == script::record_kind::palette)
            palette = &capture;
        else
            capture.palette_before = palette;
    }
    return true;
}

namespace {

// Kind and number must both match, since screen #1 and palette #1 may both exist. The result
// points into out.expected, or is null when there is no such capture.
const expected_capture* find_expected(const script_captures& out, script::record_kind kind, uint16_t number) {
    for (const auto& capture : out.expected)
        if (capture.kind == kind && capture.number == number) return &capture;
    return nullptr;
}

// A palette block holds its registers, zeros and the tail; anything else is a screen's mask.
bool is_palette_block(const uint8_t* block) {
    // The caller must have made sure that palette_capture_size bytes are there. Both signs are
    // needed: the kind byte at the tail's place, and nothing but zeros between the registers and
    // the tail.
    if (block[script::actual_palette_tail_offset] != uint8_t(script::record_kind::palette)) return false;
    return std::all_of(block + script::palette_registers, block + script::actual_palette_tail_offset,
                       [](uint8_t b) { return b == 0; });
}

}  // namespace

// Needs out.expected to be complete. Unlike the screen file, this one is read without the script's
// records: each capture carries its number in a tail, and a screen its geometry too, so the
// captures present may be any subset of the script's.
bool read_actual_captures(script_captures& out, std::string& error) {
    const bytes& data = out.actual_file;
    size_t at = 0;
    script::cell_unpacker unpacker;
    while (at < data.size()) {
        actual_capture capture{};
        capture.offset = uint32_t(at);
        const std::string where = at_offset(out.actual_path, at);
        // Even telling the two kinds apart reads a block of this size. The subtraction cannot
        // wrap, as the loop condition keeps `at` below the file size.
        if (data.size() - at < script::palette_capture_size) {
            error = where + "the capture is cut short";
            return false;
        }
        if (is_palette_block(&data[at])) {
            uint8_t block[script::palette_capture_size];
            std::copy_n(&data[at], script::palette_capture_size, block);
            capture.kind = script::record_kind::palette;
            capture.number = script::actual_number_of(script::actual_palette_tail(block));
            std::copy_n(block, script::palette_registers, capture.palette.registers);
            capture.size = script::palette_capture_size;
        } else {
            if (data.size() - at < script::mask_size) {
                error = where + "the capture is cut short";
                return false;
            }
            script::blockout_mask mask;
            // The tail sits inside the mask's bytes, so the mask is fetched ahead of the rest: its
            // column count is needed before the cells can be unpacked.
            std::copy_n(&data[at], script::mask_size, mask.bytes);
            const script::script_record tail = script::actual_screen_tail(mask);
            if (script::kind_of(tail) != script::record_kind::screen) {
                error = where + "the capture carries neither a screen's nor a palette's tail";
                return false;
            }
            capture.kind = script::record_kind::screen;
            capture.number = script::actual_number_of(tail);
            screen& shown = capture.shown;
            shown.columns = script::columns_of(tail);
            shown.page_length = script::page_length_of(tail);
            shown.cursor_column = script::cursor_column_of(tail);
            shown.cursor_row = script::cursor_row_of(tail);
            if (!script::is_valid_column_count(shown.columns)) {
                error = where + capture_name(capture.kind, capture.number) + " has no columns";
                return false;
            }
            shown.cells.resize(size_t(shown.columns) * script::screen_rows);
            // Starts again at the capture's first byte, since read_screen_capture reads the mask
            // as well as the cells.
            file_source source(data, at);
            auto result =
                script::read_screen_capture(unpacker, source.source(), shown.columns, shown.mask, shown.cells.data());
            if (result.status != script::capture_status::ok) {
                // Faulty cells get the unpacker's own description; the other failure is reported
                // as a capture cut short.
                error = at_offset(out.actual_path, at + result.fault_offset) +
                        capture_name(capture.kind, capture.number) + " cannot be read: " +
                        (result.status == script::capture_status::cells_faulty ? script::describe(result.cells)
                                                                               : "the capture is cut short");
                return false;
            }
            capture.size = result.size;
        }
        const bool is_screen = capture.kind == script::record_kind::screen;
        const std::string what = capture_name(capture.kind, capture.number);
        capture.expected = find_expected(out, capture.kind, capture.number);
        // An actual capture without a partner has nothing to be compared with, so the whole load
        // fails, and the message gives the script's count of that kind.
        if (!capture.expected) {
            const uint16_t count = is_screen ? out.screens : out.palettes;
            error = where + what + " is not in " + out.script_path + ", which has " + std::to_string(count) +
                    (is_screen ? (count == 1 ? " screen" : " screens") : (count == 1 ? " palette" : " palettes"));
            return false;
        }
        // Comparing the pointers is enough, because each number of a kind belongs to one element
        // of out.expected. It keeps actual_of unambiguous.
        for (const auto& earlier : out.actual)
            if (earlier.expected == capture.expected) {
                error = where + what + " appears a second time";
                return false;
            }
        // The mask read from this file has the tail in some of its bytes, so it is replaced by the
        // expected one, which says which cells are blocked out.
        if (is_screen) capture.shown.mask = capture.expected->shown.mask;
        at += capture.size;
        out.actual.push_back(std::move(capture));
    }
    return true;
}

std::string capture_name(script::record_kind kind, uint16_t number) {
    return std::string(kind == script::record_kind::palette ? "palette #" : "screen #") + std::to_string(number);
}

std::string find_actual_file(const std::string& script_path) {
    return find_companion_file(script_path, script::actual_file_extension);
}

// Matches by address, not by content: pass an element of this object's own expected vector, as a
// copy of one would find nothing. Null also results when no actual-screens file was loaded.
const actual_capture* script_captures::actual_of(const expected_capture& capture) const {
    for (const auto& a : actual)
        if (a.expected == &capture) return &a;
    return nullptr;
}

// Fill a fresh `out` with each call, since the readers append to it. After a failure it may hold
// part of the captures.
bool load_script_captures(const std::string& script_path, script_captures& out, std::string& error) {
    out.script_path = script_path;
    std::ostringstream reason;
    script_files files;
    if (!load_script_files(script_path, files, reason)) {
        error = reason.str();
        // The reason arrives as a printed line; its newline is dropped so that callers can place
        // the text in a message of their own.
        if (!error.empty() && error.back() == '\n') error.pop_back();
        return false;
    }
    out.script = std::move(files.script);
    out.screen_file = std::move(files.screen);
    out.screen_path = files.screen_path;
    if (!read_expected_captures(out, error)) return false;
    if (!files.have_screen && !out.expected.empty()) {
        error = file_error(out.screen_path, "read", ENOENT);
        return false;
    }
    out.actual_path = find_actual_file(script_path);
    int failure = read_file(out.actual_path, out.actual_file);
    // A missing file is no error: playback kept nothing, so have_actual stays false and the actual
    // vector empty. Other read failures do end the load.
    if (failure == ENOENT) return true;
    if (failure != 0) {
        error = file_error(out.actual_path, "read", failure);
        return false;
    }
    out.have_actual = true;
    return read_actual_captures(out, error);
}

// Lists differing cells even when the sizes differ, but only within the columns both screens have.
// Both cell vectors must hold all 25 rows.
screen_difference compare_screens(const screen& expected, const screen& actual) {
    screen_difference d;
    d.size_differs = expected.columns != actual.columns || expected.page_length != actual.page_length;
    d.cursor_differs = expected.cursor_column != actual.cursor_column || expected.cursor_row != actual.cursor_row;
    // With 80 columns expected and 40 actual, columns 0 to 39 are compared; the missing ones show
    // up through size_differs alone.
    const uint16_t columns = std::min(expected.columns, actual.columns);
    for (uint16_t row = 0; row < script::screen_rows; ++row)
        for (uint16_t column = 0; column < columns; ++column) {
            cell_change change{column, row, expected.cell(column, row), actual.cell(column, row),
                               script::is_cell_compared(expected.mask, expected.columns, column, row)};
            if (change.expected == change.actual) continue;
            // A blocked-out change is counted apart and still listed, so a report can show it, but
            // screen_difference::fails ignores it.
            if (!change.compared)
                ++d.blocked_out;
            else {
                // The low byte is the text and the high byte the attribute, and each bool adds 0
                // or 1. Expected 0x0741 against actual 0x1742 differs in both, so both counts rise
                // by one while the list gains a single cell.
                d.text += change.text_differs();
                d.attribute += change.attribute_differs();
            }
            d.cells.push_back(change);
        }
    return d;
}

std::string describe_size(const screen& expected, const screen& actual) {
    auto size = [](const screen& s) {
        return std::to_string(s.columns) + " x 25, page length " + std::to_string(s.page_length);
    };
    if (expected.columns == actual.columns && expected.page_length == actual.page_length)
        return "size: " + size(expected) + ", as expected";
    return "size: expected " + size(expected) + "; actual " + size(actual);
}

std::string describe_cursor(const screen& expected, const screen& actual) {
    auto place = [](const screen& s) {
        return "row " + std::to_string(s.cursor_row) + ", column " + std::to_string(s.cursor_column);
    };
    if (expected.cursor_column == actual.cursor_column && expected.cursor_row == actual.cursor_row)
        return "cursor: " + place(expected) + ", as expected";
    return "cursor: expected " + place(expected) + "; actual " + place(actual);
}

// Returns the changes in ascending register order; an empty result means the palettes are equal.
std::vector<register_change> compare_palettes(const script::palette_capture& expected,
                                              const script::palette_capture& actual) {
    std::vector<register_change> changes;
    for (uint8_t i = 0; i < script::palette_registers; ++i)
        if (expected.registers[i] != actual.registers[i])
            changes.push_back({i, expected.registers[i], actual.registers[i]});
    return changes;
}

}  // namespace qxdtool::report
