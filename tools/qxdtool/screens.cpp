// qxdtool screens: each capture of the screen file beside the record that owns it.
#include <cerrno>
#include <cstdio>
#include <ostream>

#include "script/captures.h"
#include "script/script_file.h"
#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/host/cp437.h"

namespace qxdtool {

namespace {

// The adapter's colour order (blue before red) against ANSI's.
const int ansi_colour_table[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The low three bits pick the foreground and bit 3 moves it to the bright range from 90; bits 4 to
// 6 pick the background and bit 7 adds blinking. For 0x1E the foreground is 6, which the table
// turns into 3, giving 93, and the background is 1, which becomes 4, giving 44, so the sequence
// ends in 93;44m.
void write_colour(std::ostream& out, uint8_t attribute) {
    int fg = attribute & 0x07, bg = (attribute >> 4) & 0x07;
    out << "\x1b[" << ((attribute & 0x08) ? 90 : 30) + ansi_colour_table[fg] << ';' << 40 + ansi_colour_table[bg]
        << ((attribute & 0x80) ? ";5" : "") << 'm';
}

// Each cell holds its attribute in the high byte and its character in the low byte. With colour
// the attributes show as escape sequences; without it they follow as a second grid of hex pairs,
// so neither form loses them.
void write_screen(std::ostream& out, const script::blockout_mask& mask, const std::vector<uint16_t>& cells,
                  uint16_t columns, bool colour) {
    for (uint16_t row = 0; row < script::screen_rows; ++row) {
        out << "  |";
        // No attribute equals -1, so the first cell of a row sets its colour. This has to start
        // afresh for each row, because the row before ended with a colour reset.
        int last_attribute = -1;
        for (uint16_t column = 0; column < columns; ++column) {
            uint16_t cell = cells[row * columns + column];
            uint8_t attribute = uint8_t(cell >> 8);
            if (colour && attribute != last_attribute) write_colour(out, attribute);
            last_attribute = attribute;
            out << cp437_to_utf8(uint8_t(cell));
        }
        out << (colour ? "\x1b[0m" : "") << "|\n";
    }
    if (!colour) {
        out << "  attributes:\n";
        for (uint16_t row = 0; row < script::screen_rows; ++row) {
            out << "  ";
            for (uint16_t column = 0; column < columns; ++column) {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X", cells[row * columns + column] >> 8);
                out << hex;
            }
            out << "\n";
        }
    }
    // The mask grid is drawn only when at least one cell is blocked out; otherwise one line stands
    // for it.
    bool all_compared = true;
    for (uint16_t row = 0; row < script::screen_rows; ++row)
        for (uint16_t column = 0; column < columns; ++column)
            all_compared = all_compared && script::is_cell_compared(mask, columns, column, row);
    if (all_compared) {
        out << "  mask: every cell compared\n";
        return;
    }
    out << "  mask ('#' compared, '.' blocked out):\n";
    for (uint16_t row = 0; row < script::screen_rows; ++row) {
        out << "  |";
        for (uint16_t column = 0; column < columns; ++column)
            out << (script::is_cell_compared(mask, columns, column, row) ? '#' : '.');
        out << "|\n";
    }
}

}  // namespace

// Walks the script's records and the screen file in step: a capture carries nothing here that
// names its record, so the two are paired by order alone. Files that cannot be loaded give
// exit_usage, and a capture that cannot be read gives exit_check_failed after the captures before
// it have been printed.
int run_screens(const std::string& script_path, bool colour, std::ostream& out, std::ostream& err) {
    script_files files;
    if (!load_script_files(script_path, files, err)) return exit_usage;
    const std::string& screen_path = files.screen_path;
    if (!files.have_screen) {
        err << file_error(screen_path, "read", ENOENT) << "\n";
        return exit_usage;
    }
    file_source script_file(files.script), screen_file(files.screen);
    script::script_reader reader;
    script::script_header header;
    script::open_script(reader, script_file.source(), header);
    script::script_record r;
    int capture = 0;
    static script::cell_unpacker unpacker;
    while (script::read_record(reader, r)) {
        // Records without a capture must not move the screen file or the count, or later captures
        // would be paired with the wrong records.
        if (!script::owns_capture(r)) continue;
        ++capture;
        size_t at = screen_file.position();
        out << "capture " << capture << " at screen file offset " << at << ", record at script offset "
            << script::last_record_offset(reader) << ": ";
        if (script::kind_of(r) == script::record_kind::palette) {
            script::palette_capture palette;
            if (!script::read_palette_capture(screen_file.source(), palette)) {
                // Finishes the line begun above before the error goes to the other stream.
                out << "palette\n";
                err << screen_path << ": offset " << at << ": palette capture cut short\n";
                return exit_check_failed;
            }
            out << "palette";
            for (uint8_t b : palette.registers) {
                // A space, two digits and the closing null fill these four bytes exactly.
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02X", b);
                out << hex;
            }
            out << "\n";
            continue;
        }
        uint16_t columns = script::columns_of(r);
        out << "screen " << columns << " x 25, cursor " << int(script::cursor_column_of(r)) << ","
            << int(script::cursor_row_of(r)) << "\n";
        script::blockout_mask mask;
        std::vector<uint16_t> cells(size_t(columns) * script::screen_rows);
        auto result = script::read_screen_capture(unpacker, screen_file.source(), columns, mask, cells.data());
        if (result.status != script::capture_status::ok) {
            err << screen_path << ": offset " << at + result.fault_offset << ": capture " << capture
                << " cannot be shown; run qxdtool check\n";
            return exit_check_failed;
        }
        write_screen(out, mask, cells, columns, colour);
        // The next capture starts right after this one's own size, wherever the reader left the
        // position. The palette branch has no such step and relies on its read to advance the
        // file.
        screen_file.memory.position = at + result.size;
    }
    if (capture == 0) out << "no screen or palette records\n";
    return exit_ok;
}

}  // namespace qxdtool
