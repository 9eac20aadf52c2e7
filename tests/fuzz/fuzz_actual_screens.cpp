// Fuzzes the actual-screens reader: any file against a script of two screens
// (one partly blocked out) and a palette, each capture it accepts compared
// with its expected one and drawn as the report draws it.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>

#include "script/script_file.h"
#include "tools/qxdtool/report/comparisons.h"
#include "tools/qxdtool/report/screen_image.h"

namespace {

using namespace qxdtool;

// Appends one capture to screen_file and its record to script_records, so both must be built in
// the same order of calls.
void add_screen(bytes& script_records, bytes& screen_file, uint16_t columns, uint8_t cursor_column, bool blocked) {
    script::blockout_mask mask;
    script::fill_mask(mask, true);
    if (blocked)
        for (uint16_t column = 10; column < 20; ++column) script::set_cell_compared(mask, columns, column, 4, false);
    std::vector<uint16_t> cells(size_t(columns) * script::screen_rows);
    // Attribute 07h with the letters a to z repeating: cell 27 is 0762h, a "b" again.
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = uint16_t(0x0700 | ('a' + i % 26));
    script::cell_packer packer;
    script::write_screen_capture(packer, make_vector_sink(screen_file), mask, cells.data(), columns);
    const script::script_record r = script::make_screen_record(uint8_t(columns), 4096, cursor_column, 3, 5);
    script_records.insert(script_records.end(), r.bytes, r.bytes + script::record_size);
}

// Built on the first call and then kept for the whole run; an input replaces only actual_file and
// actual, so the expected captures stay the same for each one.
report::script_captures& fixture() {
    static report::script_captures captures;
    static bool made = false;
    if (made) return captures;
    made = true;
    bytes records;
    add_screen(records, captures.screen_file, 80, 0, true);
    add_screen(records, captures.screen_file, 40, 39, false);
    const script::script_record palette = script::make_palette_record(5), end = script::make_end_record(0);
    records.insert(records.end(), palette.bytes, palette.bytes + script::record_size);
    // The palette's capture goes in after the two screens, just as its record follows theirs.
    script::write_palette_capture(make_vector_sink(captures.screen_file), report::default_palette);
    records.insert(records.end(), end.bytes, end.bytes + script::record_size);
    script::script_writer writer;
    script::script_header header;
    script::init_header(header, "fuzz");
    script::create_script(writer, make_vector_sink(captures.script), header);
    // Each insert added exactly record_size bytes, so the last copy ends at the end of records.
    for (size_t at = 0; at < records.size(); at += script::record_size) {
        script::script_record r;
        std::copy_n(&records[at], script::record_size, r.bytes);
        script::write_record(writer, r);
    }
    script::flush_script(writer);
    captures.script_path = "F.QXD", captures.screen_path = "F.SCN", captures.actual_path = "F.ACT";
    std::string error;
    // Three captures are the two screens and the palette; the end record brings none. A fixture
    // that cannot be read back would make the later checks meaningless, so it stops the run.
    if (!report::read_expected_captures(captures, error) || captures.expected.size() != 3) __builtin_trap();
    return captures;
}

// A tiny font keeps each drawing cheap; it still touches every pixel of every cell.
const report::console_font& tiny_font() {
    static report::console_font font;
    // An empty first glyph means the font has not been filled yet. A glyph is 4 rows of 1 byte,
    // hence 4 bytes.
    if (font.glyphs[0].empty()) {
        font.width = 2, font.height = 4, font.row_bytes = 1;
        for (auto& glyph : font.glyphs) glyph.assign(4, 0x80);
    }
    return font;
}

}  // namespace

// Refusing the input is a normal outcome as long as a reason is given. Captures left in the list
// by a refused file go through the same checks as accepted ones.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    report::script_captures& captures = fixture();
    captures.actual_file.assign(data, data + size);
    // The fixture outlives the call, so the captures of the previous input are cleared before
    // reading.
    captures.actual.clear();
    std::string error;
    const bool ok = report::read_actual_captures(captures, error);
    if (!ok && error.empty()) __builtin_trap();
    // Ends up as the end of the last capture. It stays 0 without captures, so then only an empty
    // input may be accepted.
    size_t end = 0;
    for (const auto& actual : captures.actual) {
        if (!actual.expected || actual.expected->kind != actual.kind) __builtin_trap();
        end = actual.offset + actual.size;
        if (end > size) __builtin_trap();
        // The palette comparison is run for its own sake and its result is dropped; there are no
        // cells to draw.
        if (actual.kind == script::record_kind::palette) {
            report::compare_palettes(actual.expected->palette, actual.palette);
            continue;
        }
        const report::screen& expected = actual.expected->shown;
        if (actual.shown.cells.size() != size_t(actual.shown.columns) * script::screen_rows) __builtin_trap();
        const report::screen_difference d = report::compare_screens(expected, actual.shown);
        // A change must lie in both screens: with 80 columns expected and 40 shown, only columns 0
        // to 39 may be named.
        for (const auto& change : d.cells)
            if (change.column >= expected.columns || change.column >= actual.shown.columns) __builtin_trap();
        const report::rgb_image image =
            report::draw_difference(expected, actual.shown, d, report::default_palette, tiny_font());
        // Glyphs of tiny_font are 2 pixels wide, so 80 columns give 160 pixels.
        if (image.width != actual.shown.columns * 2u) __builtin_trap();
    }
    if (ok && end != size) __builtin_trap();  // every byte belongs to a capture
    return 0;
}
