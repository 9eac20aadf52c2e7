// qxdtool source: a script and its captures as the source text that build turns back into the same files.
#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <sstream>

#include "script/captures.h"
#include "script/script_file.h"
#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/cp437.h"
#include "tools/qxdtool/key_names.h"

namespace qxdtool {

namespace {

// Characters that stand for attributes in attr rows; none of them is a
// blank, a quote or a backslash, so a row reads at a glance.
const char legend_characters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&()*+,-./:;<=>?@[]^_{}~";

// Two digits and the terminator need three bytes, so the buffer of four holds any byte value.
std::string hex_byte(uint8_t b) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

// The inverse of build's text decoding: what prints as itself stays, the
// rest of code page 437 is UTF-8, control codes are \xHH.
std::string encode_text(const std::string& text) {
    std::string out;
    for (char ch : text) {
        // A plain char may be signed, and then codes from 0x80 up would be negative and fail the
        // range tests below.
        uint8_t c = uint8_t(ch);
        // The backslash starts an escape and the quote ends a type line's text, so both get a
        // backslash in front. Codes 0x7F and 0xFF fall through to the last branch with the control
        // codes and become \x7F and \xFF.
        if (c == '\\' || c == '"') out += std::string("\\") + ch;
        else if (c >= 0x20 && c < 0x7F) out += ch;
        else if (c >= 0x80 && c != 0xFF) out += cp437_to_utf8(c);
        else out += "\\x" + hex_byte(c);
    }
    return out;
}

// A key record that a type line can hold: a plain byte (no control code)
// with the scan code typing gives it and no shift state.
bool is_typed(const script::script_record& r) {
    // The low byte of the key word is the character. Comparing the whole word with what
    // `key_of_character` gives also checks the scan code, so the same character from a different
    // key gets a key line of its own.
    uint16_t word = script::key_word_of(r);
    return script::kind_of(r) == script::record_kind::key && uint8_t(word) >= 0x20 &&
           key_of_character(uint8_t(word)) == word && script::shift_flags_of(r) == 0 &&
           script::shift_flags_2_of(r) == 0;
}

// Reports failure through `wrong`, not by a return value. Lines may already have gone to `out` by
// then, so the caller has to discard the output when `wrong` is set.
void write_screen(std::ostream& out, const script::script_record& r, const script::blockout_mask& mask,
                  const std::vector<uint16_t>& cells, std::string& wrong) {
    const uint16_t columns = script::columns_of(r);
    out << "screen " << script::delay_of(r) << " columns=" << columns << " cursor=" << int(script::cursor_column_of(r))
        << "," << int(script::cursor_row_of(r)) << " page=" << script::page_length_of(r) << "\n";

    // Counts how many cells use each attribute. The map is sorted by attribute, so on a tie
    // `max_element` picks the lowest one: with 07 and 70 on 1000 cells each, 07 is the common one.
    // `cells` must not be empty, because the result is dereferenced.
    std::map<uint8_t, size_t> uses;
    for (uint16_t cell : cells) ++uses[uint8_t(cell >> 8)];
    const uint8_t common = std::max_element(uses.begin(), uses.end(), [](auto& a, auto& b) {
                               return a.second < b.second;
                           })->first;
    // The size of the array includes its terminator, which is no legend character, hence the -1.
    if (uses.size() > sizeof legend_characters - 1) {
        wrong = std::to_string(uses.size()) + " attributes in one screen; source text has " +
                std::to_string(sizeof legend_characters - 1) + " legend characters";
        return;
    }
    // 07 is what a block starts with, so only another common attribute needs a line.
    if (common != 0x07) out << "  attribute " << hex_byte(common) << "\n";
    const bool mixed = uses.size() > 1;
    std::map<uint8_t, char> legend;
    if (mixed) {
        out << "  legend";
        for (const auto& [attribute, count] : uses) {
            // The right side of an assignment is evaluated first, so `size()` does not yet count
            // the new entry: the lowest attribute gets 'a', the next one 'b'.
            legend[attribute] = legend_characters[legend.size()];
            out << " " << legend[attribute] << "=" << hex_byte(attribute);
        }
        out << "\n";
    }

    // The mask bytes that no cell uses are all ones or all zeros as
    // recorded; build sets them with mask-all, then the cells row by row.
    script::blockout_mask ones, zeros;
    // Both masks get the same cell bits as the capture and differ only in the bits that no cell
    // uses. Comparing them with the recorded mask then shows which of the two starting values
    // gives back its exact bytes.
    script::fill_mask(ones, true);
    script::fill_mask(zeros, false);
    for (uint16_t row = 0; row < script::screen_rows; ++row)
        for (uint16_t column = 0; column < columns; ++column) {
            bool compared = script::is_cell_compared(mask, columns, column, row);
            script::set_cell_compared(ones, columns, column, row, compared);
            script::set_cell_compared(zeros, columns, column, row, compared);
        }
    // If both candidates match, the compared base wins and no mask-all line is written.
    const bool base = std::equal(mask.bytes, mask.bytes + script::mask_size, ones.bytes);
    if (!base && !std::equal(mask.bytes, mask.bytes + script::mask_size, zeros.bytes)) {
        wrong = "the mask bytes outside the screen are neither all set nor all clear";
        return;
    }
    if (!base) out << "  mask-all blocked\n";

    for (uint16_t row = 0; row < script::screen_rows; ++row) {
        const uint16_t* line = &cells[size_t(row) * columns];
        std::string text, codes, pattern;
        for (uint16_t column = 0; column < columns; ++column) {
            text += char(line[column] & 0xFF);
            // The codes string is only filled when there is a legend; with a single attribute the
            // attribute line above says it all.
            if (mixed) codes += legend[uint8_t(line[column] >> 8)];
            pattern += script::is_cell_compared(mask, columns, column, row) ? '#' : '.';
        }
        // Only up to the last cell that differs from what build starts with.
        text.erase(text.find_last_not_of(' ') + 1);
        // For a blank row `find_last_not_of` returns npos, and npos + 1 wraps to 0, so the whole
        // text is erased and no line is written. For "AB" followed by blanks it returns 1 and the
        // erase starts at 2. The two erases below work the same way.
        if (!text.empty()) out << "  text " << row << " |" << encode_text(text) << "\n";
        if (mixed) {
            // Cells at the end of the row with the common attribute are dropped, so a row that has
            // only that attribute gets no attr line.
            codes.erase(codes.find_last_not_of(legend[common]) + 1);
            if (!codes.empty()) out << "  attr " << row << " |" << codes << "\n";
        }
        // Trims the cells that already have the value of the chosen base: '#' when everything
        // starts compared, '.' after mask-all blocked.
        pattern.erase(pattern.find_last_not_of(base ? '#' : '.') + 1);
        if (!pattern.empty()) out << "  mask " << row << " |" << pattern << "\n";
    }
    out << "endscreen\n";
}

}  // namespace

// Returns false at the first record that source text cannot express, with its script offset and
// the reason in `error`. What has been written to `out` up to then is incomplete.
bool write_source(const bytes& script_data, const bytes* screen_data, std::ostream& out, source_error& error) {
    const bytes no_screen;
    // With no screen file an empty one is opened, and nothing is read from it, because records
    // that own a capture are refused before the switch.
    file_source script_file(script_data), screen_file(screen_data != nullptr ? *screen_data : no_screen);
    script::script_reader reader;
    script::script_header header;
    script::open_script(reader, script_file.source(), header);
    std::vector<script::script_record> records;
    // All records are read before the first is written, because a type line looks ahead over the
    // keys that follow, and the index gives the offset for an error.
    for (script::script_record r; script::read_record(reader, r);) records.push_back(r);

    char description[script::description_length + 1];
    script::copy_description(header, description);
    // A first blank is escaped, since build skips the blanks before the text.
    std::string text = encode_text(description);
    // A description of " Hi" is written as \x20Hi.
    if (text[0] == ' ') text = "\\x20" + text.substr(1);
    if (!text.empty()) out << "description " << text << "\n";
    if (script::header_revision(header) != script::supported_revision)
        out << "revision " << script::header_revision(header) << "\n";

    static script::cell_unpacker unpacker;
    int capture = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const script::script_record& r = records[i];
        std::string wrong;
        if (script::owns_capture(r)) {
            ++capture;
            if (screen_data == nullptr) wrong = "no screen file";
        }
        // A problem found above is turned into kind none, which does nothing, so control goes
        // straight to the error report below the switch.
        switch (wrong.empty() ? script::kind_of(r) : script::record_kind::none) {
        case script::record_kind::none: break;
        case script::record_kind::key: {
            if (!is_typed(r)) {
                out << "key " << name_key(script::key_word_of(r)) << " " << script::delay_of(r);
                if (script::shift_flags_of(r) != 0 || script::shift_flags_2_of(r) != 0)
                    out << " shift=" << hex_byte(script::shift_flags_of(r)) << ","
                        << hex_byte(script::shift_flags_2_of(r));
                out << "\n";
                break;
            }
            std::string typed;
            // Gathers the run of typed keys that share this record's delay, as the line has room
            // for just one. The run holds at least the record itself, which has passed the same
            // test.
            size_t last = i;
            for (; last < records.size() && is_typed(records[last]) &&
                   script::delay_of(records[last]) == script::delay_of(r);
                 ++last)
                typed += char(script::key_word_of(records[last]) & 0xFF);
            out << "type \"" << encode_text(typed) << "\" " << script::delay_of(r) << "\n";
            // The loop adds one, so this leaves `i` on the last key taken. With typed keys at 3, 4
            // and 5, `last` ends at 6, `i` becomes 5 and the next record handled is 6.
            i = last - 1;
            break;
        }
        case script::record_kind::palette: {
            script::palette_capture palette;
            if (!script::read_palette_capture(screen_file.source(), palette)) {
                wrong = "palette capture cut short";
                break;
            }
            out << "palette " << script::delay_of(r);
            for (uint8_t b : palette.registers) out << " " << hex_byte(b);
            out << "\n";
            break;
        }
        case script::record_kind::screen: {
            const uint16_t columns = script::columns_of(r);
            script::blockout_mask mask;
            std::vector<uint16_t> cells(size_t(columns) * script::screen_rows);
            // The start is kept because the end of the capture is worked out from it and the size
            // found, not from where reading stopped.
            const size_t at = screen_file.position();
            auto result = script::read_screen_capture(unpacker, screen_file.source(), columns, mask, cells.data());
            if (result.status != script::capture_status::ok) {
                wrong = "capture cannot be read; run qxdtool check";
                break;
            }
            screen_file.memory.position = at + result.size;
            write_screen(out, r, mask, cells, wrong);
            break;
        }
        case script::record_kind::delay: out << "delay " << script::delay_of(r) << "\n"; break;
        case script::record_kind::reset: out << "reset " << script::delay_of(r) << "\n"; break;
        case script::record_kind::end: out << "end " << script::delay_of(r) << "\n"; break;
        default: wrong = "unknown record kind"; break;
        }
        if (!wrong.empty()) {
            // Records have a fixed size and follow the header directly, so the index gives the
            // offset in the script file. A failed capture is therefore reported at its record, not
            // at its place in the screen file.
            error.offset = uint32_t(script::header_size + i * script::record_size);
            error.message = (script::owns_capture(r) ? "capture " + std::to_string(capture) + ": " : std::string()) + wrong;
            return false;
        }
    }
    return true;
}

int run_source(const std::string& script_path, std::ostream& out, std::ostream& err) {
    script_files files;
    if (!load_script_files(script_path, files, err)) return exit_usage;
    // Written whole at the end, so that a script that cannot be written as
    // source leaves no half a source behind.
    std::ostringstream text;
    source_error error;
    // A null pointer means there is no screen file, which is only an error once a record that owns
    // a capture turns up.
    if (!write_source(files.script, files.have_screen ? &files.screen : nullptr, text, error)) {
        err << script_path << ": offset " << error.offset << ": " << error.message << "; no source written\n";
        return exit_check_failed;
    }
    out << text.str();
    return exit_ok;
}

}  // namespace qxdtool
