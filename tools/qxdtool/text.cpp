// qxdtool text: a script and its captures as the source text that build turns back into the same bytes.
#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <sstream>

#include "script/captures.h"
#include "script/script_file.h"
#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/host/cp437.h"
#include "tools/qxdtool/key_names.h"
#include "tools/qxdtool/record_fields.h"

namespace qxdtool {

namespace {

// Characters that stand for attributes in attr rows; none of them is a
// blank, a quote or a backslash, so a row reads at a glance.
const char legend_characters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&()*+,-./:;<=>?@[]^_{}~";
// The array's closing zero is no legend character, which leaves 89. A screen with more attributes
// than that is written in attr-hex rows instead.
constexpr size_t legend_size = sizeof legend_characters - 1;

// The BIOS tick rate: 1,573,040 ticks a day.
constexpr double ticks_per_second = 1573040.0 / 86400.0;
// Shorter delays are the pace of typing; the seconds matter from here on.
constexpr uint32_t comment_from_ticks = 18;
// Bytes on one line of a *-bytes patch.
constexpr size_t patch_line_bytes = 16;

std::string hex_byte(uint8_t b) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

// The separator stands only between bytes: 01 and AB with a comma give "01,AB", and a count of 0
// gives an empty text.
std::string hex_list(const uint8_t* data, size_t count, char separator) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += (i == 0 ? "" : std::string(1, separator)) + hex_byte(data[i]);
    return text;
}

// The end of a line with a delay: the seconds, once they matter, as a comment.
std::string seconds_comment(uint32_t ticks) {
    // 17 ticks give no comment; 18 ticks are 18 / 18.2065 and give "  # 0.99 s".
    if (ticks < comment_from_ticks) return "";
    char seconds[40];
    std::snprintf(seconds, sizeof seconds, "  # %.2f s", ticks / ticks_per_second);
    return seconds;
}

// The inverse of build's text decoding: what prints as itself stays, the
// rest of code page 437 is UTF-8, control codes are \xHH.
std::string encode_text(const std::string& text) {
    std::string out;
    for (char ch : text) {
        // Unsigned, because char may be signed and the codes from 0x80 up would then compare as
        // negative. A line feed becomes \x0A; 0x7F and 0xFF match none of the ranges above the
        // last branch and come out as \x7F and \xFF.
        uint8_t c = uint8_t(ch);
        if (c == '\\' || c == '"')
            out += std::string("\\") + ch;
        else if (c >= 0x20 && c < 0x7F)
            out += ch;
        else if (c >= 0x80 && c != 0xFF)
            out += cp437_to_utf8(c);
        else
            out += "\\x" + hex_byte(c);
    }
    return out;
}

// "COMMAND OFFSET HH ..." for each run of bytes where `actual` differs from
// what the lines before give (`built`).
void write_patches(std::ostream& out, const char* command, const uint8_t* actual, const uint8_t* built, size_t size) {
    // Both blocks must hold `size` bytes. Differences at 3, 4 and 6 give two lines, one at offset
    // 3 with two bytes and one at 6 with one. A stretch of 20 differing bytes is split into 16 and
    // 4, the second line with an offset 16 higher.
    for (size_t at = 0; at < size;) {
        if (actual[at] == built[at]) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < size && end - at < patch_line_bytes && actual[end] != built[end]) ++end;
        out << command << " " << at << " " << hex_list(actual + at, end - at, ' ') << "\n";
        at = end;
    }
}

// Left out when all the bytes are zero, so a line without the option stands for zeros. A kind of
// record with no unused bytes takes the same way out, as all_of holds for an empty range.
std::string unused_option(const script::script_record& r) {
    const byte_range range = unused_bytes(script::kind_of(r));
    const uint8_t* first = r.bytes + range.first;
    if (std::all_of(first, first + range.count, [](uint8_t b) { return b == 0; })) return "";
    return " unused=" + hex_list(first, range.count, ',');
}

// Either flag being set writes both bytes, so the option has two values whenever it appears: 02
// and 00 give " shift=02,00".
std::string shift_option(const script::script_record& r) {
    if (script::shift_flags_of(r) == 0 && script::shift_flags_2_of(r) == 0) return "";
    return " shift=" + hex_list(r.bytes + 1, 2, ',');
}

// A key record that a type line can hold: a plain byte (no control code)
// with the scan code typing gives it and no unused byte set.
bool is_typed(const script::script_record& r) {
    // The whole word is compared, not just the character in its low byte. A type line holds
    // characters alone, so a key with the same character but another scan code has to go out as a
    // key line to keep its code.
    uint16_t word = script::key_word_of(r);
    return script::kind_of(r) == script::record_kind::key && uint8_t(word) >= 0x20 &&
           key_of_character(uint8_t(word)) == word && unused_option(r).empty();
}

// Only `b` is tested for being typed; the caller has done so for `a`. The delay and the shift
// option are written once for the whole type line, so a record that differs in either has to start
// another.
bool same_type_line(const script::script_record& a, const script::script_record& b) {
    return is_typed(b) && script::delay_of(a) == script::delay_of(b) &&
           script::shift_flags_of(a) == script::shift_flags_of(b) &&
           script::shift_flags_2_of(a) == script::shift_flags_2_of(b);
}

void write_mask(std::ostream& out, const script::blockout_mask& mask, uint16_t columns,
                std::vector<std::string>& rows) {
    // Rows are written on top of mask-all compared or blocked, whichever
    // leaves fewer bytes (past the last row, between the columns) to patch.
    script::blockout_mask built[2];
    size_t differing[2];
    for (int base = 0; base < 2; ++base) {
        script::fill_mask(built[base], base == 0);
        for (uint16_t row = 0; row < script::screen_rows; ++row)
            for (uint16_t column = 0; column < columns; ++column)
                script::set_cell_compared(built[base], columns, column, row,
                                          script::is_cell_compared(mask, columns, column, row));
        // The cells themselves now agree with the mask on either base, so the bytes still counted
        // are those with bits that no cell within the columns sets.
        differing[base] = 0;
        for (uint16_t i = 0; i < script::mask_size; ++i) differing[base] += mask.bytes[i] != built[base].bytes[i];
    }
    // A tie keeps the compared base, which needs no mask-all line.
    const int base = differing[1] < differing[0] ? 1 : 0;
    if (base == 1) out << "  mask-all blocked\n";
    for (uint16_t row = 0; row < script::screen_rows; ++row) {
        std::string pattern;
        for (uint16_t column = 0; column < columns; ++column)
            pattern += script::is_cell_compared(mask, columns, column, row) ? '#' : '.';
        // The end of a row that equals the base is dropped: on the compared base "####..####" is
        // cut to "####..". For a row wholly like the base, find_last_not_of gives npos, npos + 1
        // is 0, and the pattern is left empty, so the row gets no mask line.
        pattern.erase(pattern.find_last_not_of(base == 0 ? '#' : '.') + 1);
        rows[row] += pattern.empty() ? "" : "  mask " + std::to_string(row) + " |" + pattern + "\n";
    }
    for (const auto& row : rows) out << row;
    std::ostringstream patches;
    // Patches come last because they are worked out against the mask as it stands after mask-all
    // and the row lines.
    write_patches(patches, "  mask-bytes", mask.bytes, built[base].bytes, script::mask_size);
    out << patches.str();
}

// Walks the script and its screen file in step. Records are taken in file order, and next_capture_
// marks how far their captures have used up the screen file; what remains at the end is written
// with norecord. The position only moves forward, so an object serves for one call of write.
class text_writer {
public:
    // Keeps references, so script, screen and stream must outlive the object. Without a screen
    // file, screen_ refers to the empty static no_screen_, and have_screen_ keeps that apart from
    // a screen file that is itself empty.
    text_writer(const bytes& script, const bytes* screen, std::ostream& out)
        : script_(script),
          screen_(screen != nullptr ? *screen : no_screen_),
          have_screen_(screen != nullptr),
          out_(out) {}

    // Writes as it goes, so after a false return the stream may already hold part of the text;
    // script_text buffers it for that reason. The offset in `error` belongs to the script or the
    // screen file, as in_screen_file tells.
    bool write(text_error& error) {
        if (script_.size() < script::header_size)
            return fail(error, false, 0, "the file is shorter than its 256-byte header");
        // Rounds down to whole records; bytes left over at the end are handled after the loop.
        const size_t count = (script_.size() - script::header_size) / script::record_size;
        std::vector<script::script_record> records(count);
        for (size_t i = 0; i < count; ++i)
            std::copy_n(script_.begin() + long(script::header_size + i * script::record_size), script::record_size,
                        records[i].bytes);
        if (!have_screen_ && std::any_of(records.begin(), records.end(), script::owns_capture))
            out_ << "# Without the screen file: screen and palette records are written without their captures.\n";
        write_header();
        for (size_t i = 0; i < count; ++i) {
            std::string wrong;
            // `i` is passed by reference: a type line takes in several records and moves it on to
            // the last of them. Only palette and screen records can fail, and they leave it alone,
            // so the offset below is that of the failing record.
            if (!write_record(records, i, wrong))
                return fail(error, false, uint32_t(script::header_size + i * script::record_size), wrong);
        }
        // With two whole records and 5 bytes more, `cut` is 5, and the record line holds just
        // those 5 bytes.
        const size_t cut = (script_.size() - script::header_size) % script::record_size;
        if (cut > 0) {
            out_ << "# The file ends inside this record.\nrecord " << hex_list(&script_[script_.size() - cut], cut, ' ')
                 << "\n";
        }
        return write_captures_without_record(error);
    }

private:
    bool fail(text_error& error, bool in_screen_file, uint32_t offset, const std::string& message) {
        error = {in_screen_file, offset, message};
        return false;
    }

    void write_header() {
        script::script_header header;
        std::copy_n(script_.begin(), script::header_size, header.bytes);
        char description[script::description_length + 1];
        script::copy_description(header, description);
        // build drops the blanks at the end, and those before the text unless escaped.
        std::string text(description);
        text.erase(text.find_last_not_of(' ') + 1);
        std::string encoded = encode_text(text);
        // Only the first blank needs the escape, since any after it no longer stand before the
        // text: " Demo" becomes "\x20Demo".
        if (!encoded.empty() && encoded[0] == ' ') encoded = "\\x20" + encoded.substr(1);
        if (!encoded.empty()) out_ << "description " << encoded << "\n";
        const uint16_t revision = script::header_revision(header);
        if (revision != script::supported_revision) out_ << "revision " << revision << "\n";
        // Builds the header that the lines above describe and patches only where the real one
        // differs. Bytes that the description and revision do not cover are kept this way.
        script::script_header built;
        script::init_header(built, text.c_str());
        script::set_header_revision(built, revision);
        write_patches(out_, "header-bytes", header.bytes, built.bytes, script::header_size);
    }

    bool write_record(const std::vector<script::script_record>& records, size_t& i, std::string& wrong) {
        const script::script_record& r = records[i];
        const uint32_t delay = script::delay_of(r);
        // A record that should own a capture gets none once the screen file is used up, and is
        // then marked nocapture. Without a screen file that is so from the first record on.
        const bool capture = script::owns_capture(r) && next_capture_ < screen_.size();
        if (capture) ++capture_number_;
        switch (script::kind_of(r)) {
        case script::record_kind::key: {
            if (!is_typed(r)) {
                out_ << "key " << name_key(script::key_word_of(r)) << " " << delay << shift_option(r)
                     << unused_option(r) << seconds_comment(delay) << "\n";
                break;
            }
            std::string typed;
            size_t last = i;
            // Starts at the record itself, which matches itself, so the line holds at least one
            // character.
            for (; last < records.size() && same_type_line(r, records[last]); ++last)
                typed += char(script::key_word_of(records[last]) & 0xFF);
            out_ << "type \"" << encode_text(typed) << "\" " << delay << shift_option(r) << seconds_comment(delay)
                 << "\n";
            // The caller's loop adds one more. If records 4, 5 and 6 make up the line, `last` is
            // 7, `i` becomes 6 and the next record is 7.
            i = last - 1;
            break;
        }
        case script::record_kind::palette: {
            const std::string line = "palette " + std::to_string(delay);
            if (!capture) {
                out_ << line << " nocapture" << unused_option(r) << seconds_comment(delay) << "\n";
                break;
            }
            if (!write_palette(line, unused_option(r) + seconds_comment(delay), wrong)) return false;
            break;
        }
        case script::record_kind::screen: {
            const std::string line =
                "screen " + std::to_string(delay) + " columns=" + std::to_string(script::columns_of(r)) +
                " cursor=" + std::to_string(script::cursor_column_of(r)) + "," +
                std::to_string(script::cursor_row_of(r)) + " page=" + std::to_string(script::page_length_of(r));
            if (!capture) {
                out_ << line << " nocapture" << seconds_comment(delay) << "\n";
                break;
            }
            // The column count decides how many cells are read, so without a valid one neither
            // this capture nor the start of the next can be found.
            if (!script::is_valid_column_count(script::columns_of(r))) {
                wrong = "capture " + std::to_string(capture_number_) + ": a screen record without a column count";
                return false;
            }
            if (!write_screen(line + seconds_comment(delay), script::columns_of(r), wrong)) return false;
            // Remembered as the likeliest width for a screen capture that has no record.
            last_columns_ = script::columns_of(r);
            break;
        }
        case script::record_kind::delay:
        case script::record_kind::reset:
        case script::record_kind::end: {
            const char* command = script::kind_of(r) == script::record_kind::delay   ? "delay"
                                  : script::kind_of(r) == script::record_kind::reset ? "reset"
                                                                                     : "end";
            out_ << command << " " << delay << unused_option(r) << seconds_comment(delay) << "\n";
            break;
        }
        // A record of another kind is written byte by byte, so that it comes back unchanged.
        default: out_ << "record " << hex_list(r.bytes, script::record_size, ' ') << "\n"; break;
        }
        return true;
    }

    bool write_palette(const std::string& line, const std::string& options, std::string& wrong) {
        const std::string where = "capture " + std::to_string(capture_number_) + ": ";
        // Both callers make sure next_capture_ lies before the end, so the subtraction cannot wrap
        // around.
        if (screen_.size() - next_capture_ < script::palette_capture_size) {
            wrong = where + "palette capture cut short";
            return false;
        }
        const uint8_t* block = &screen_[next_capture_];
        out_ << line << " " << hex_list(block, script::palette_registers, ' ') << options << "\n";
        // The palette line covers only the registers; the rest of the block is taken as zero, and
        // the patches record whatever is not.
        bytes built(script::palette_capture_size, 0);
        std::copy_n(block, script::palette_registers, built.begin());
        write_patches(out_, "palette-bytes", block, built.data(), script::palette_capture_size);
        next_capture_ += script::palette_capture_size;
        return true;
    }

    // A screen capture as a block, if the bytes are what build writes for
    // its cells; `line` opens the block.
    bool write_screen(const std::string& line, uint16_t columns, std::string& wrong) {
        const std::string where = "capture " + std::to_string(capture_number_) + ": ";
        file_source source(screen_, next_capture_);
        script::blockout_mask mask;
        std::vector<uint16_t> cells(size_t(columns) * script::screen_rows);
        const auto result = script::read_screen_capture(unpacker_, source.source(), columns, mask, cells.data());
        if (result.status != script::capture_status::ok) {
            wrong = where +
                    (result.status == script::capture_status::mask_truncated
                         ? std::string("mask cut short")
                         : std::string(script::describe(result.cells))) +
                    "; run qxdtool check";
            return false;
        }
        // The text holds cells and a mask but not how the cells were packed. They are packed again
        // here and compared with the file, because a capture packed in another way would not come
        // back byte for byte.
        bytes packed;
        script::write_screen_capture(packer_, make_vector_sink(packed), mask, cells.data(), columns);
        if (!std::equal(packed.begin(), packed.end(), screen_.begin() + long(next_capture_),
                        screen_.begin() + long(next_capture_ + result.size)) ||
            packed.size() != result.size) {
            wrong = where + "the cells are not packed as the recorder packs them, so no text builds these bytes";
            return false;
        }
        // Nothing is written before the checks have passed, so write_screen_without_record can try
        // one width after another without leaving traces of those that fail.
        out_ << line << "\n";
        write_screen_body(out_, columns, mask, cells);
        out_ << "endscreen\n";
        next_capture_ += result.size;
        return true;
    }

    // A capture without a record has no column count. The cell data ends
    // where whole rows end in a complete block, which leaves few counts to
    // try; the last screen record's goes first.
    bool write_screen_without_record() {
        // A screen capture is a mask followed by cells, so with no more than a mask's bytes left
        // there can be none.
        if (screen_.size() - next_capture_ <= script::mask_size) return false;
        file_source source(screen_, next_capture_ + script::mask_size);
        script::start_unpacking(unpacker_, source.source());
        std::vector<uint16_t> widths;
        uint16_t cell;
        for (uint32_t cells = 1; cells <= uint32_t(script::max_columns) * script::screen_rows; ++cells) {
            if (script::unpack_cell(unpacker_, cell) != script::unpack_status::ok) break;
            // A width is possible when the cells so far fill all rows evenly and the packed data
            // may end here. With 25 rows, for example, 2000 cells would give 80 columns.
            if (cells % script::screen_rows == 0 && script::check_end_of_cells(unpacker_) == script::unpack_status::ok)
                widths.push_back(uint16_t(cells / script::screen_rows));
        }
        // Moves last_columns_ to the front if it is among the widths; the others stay in ascending
        // order.
        std::stable_partition(widths.begin(), widths.end(), [this](uint16_t w) { return w == last_columns_; });
        std::string wrong;
        // The widths are only candidates; write_screen reads and repacks the capture at each, and
        // the first that gives the same bytes is taken.
        for (uint16_t columns : widths)
            if (write_screen("screen columns=" + std::to_string(columns) + " norecord", columns, wrong)) return true;
        return false;
    }

    // What the screen file holds after the last record's capture: whole
    // captures (a record deleted in the editor leaves its capture behind).
    bool write_captures_without_record(text_error& error) {
        // Each pass either moves next_capture_ forward or returns, so the loop ends.
        while (next_capture_ < screen_.size()) {
            ++capture_number_;
            std::string wrong;
            if (write_screen_without_record()) continue;
            const size_t left = screen_.size() - next_capture_;
            const uint8_t* block = &screen_[next_capture_];
            // Tried only after a screen. The bytes past the registers have to be zero here, which
            // is stricter than for a palette with a record, where others would be written as
            // patches.
            if (left >= script::palette_capture_size &&
                std::all_of(block + script::palette_registers, block + script::palette_capture_size,
                            [](uint8_t b) { return b == 0; })) {
                // The result can be ignored: a capture cut short is its only failure, and the size
                // was checked above.
                write_palette("palette 0", " norecord", wrong);
                continue;
            }
            return fail(error, true, uint32_t(next_capture_),
                        "capture " + std::to_string(capture_number_) +
                            ": the bytes after the last record's capture are no capture the recorder writes");
        }
        return true;
    }

    static inline const bytes no_screen_{};
    const bytes& script_;
    const bytes& screen_;
    const bool have_screen_;
    std::ostream& out_;
    size_t next_capture_ = 0;  // screen file offset of the next capture
    // Counts from 1 and serves only the error messages; captures without a record are numbered on.
    int capture_number_ = 0;
    uint16_t last_columns_ = 80;
    // Shared by write_screen and the search for widths, which is finished before write_screen
    // starts to read with it.
    script::cell_unpacker unpacker_;
    script::cell_packer packer_;
};

}  // namespace

// The body of a screen block: common attribute, legend, then per row the
// text, attribute and mask lines that differ from what build starts with.
void write_screen_body(std::ostream& out, uint16_t columns, const script::blockout_mask& mask,
                       const std::vector<uint16_t>& cells) {
    // Ordered by attribute, so legend characters are handed out in ascending order of attribute.
    // `cells` must not be empty, as the search for the maximum is dereferenced; on a tie it takes
    // the lowest attribute.
    std::map<uint8_t, size_t> uses;
    for (uint16_t cell : cells) ++uses[uint8_t(cell >> 8)];
    const uint8_t common =
        std::max_element(uses.begin(), uses.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    if (common != 0x07) out << "  attribute " << hex_byte(common) << "\n";
    // With one attribute in use, neither a legend nor attr rows are written, as the attribute line
    // or its default of 07 says it all.
    const bool mixed = uses.size() > 1, hex = uses.size() > legend_size;
    std::map<uint8_t, char> legend;
    if (mixed && !hex) {
        out << "  legend";
        for (const auto& [attribute, count] : uses) {
            // The right side of an assignment is evaluated first since C++17, so size() is still
            // the count before this entry is added: the first attribute gets a, the second b.
            legend[attribute] = legend_characters[legend.size()];
            out << " " << legend[attribute] << "=" << hex_byte(attribute);
        }
        out << "\n";
    }
    std::vector<std::string> rows(script::screen_rows);
    for (uint16_t row = 0; row < script::screen_rows; ++row) {
        const uint16_t* line = &cells[size_t(row) * columns];
        std::string text, codes;
        uint16_t last_uncommon = 0;
        for (uint16_t column = 0; column < columns; ++column) {
            const uint8_t attribute = uint8_t(line[column] >> 8);
            text += char(line[column] & 0xFF);
            codes += hex ? hex_byte(attribute) : std::string(1, mixed ? legend[attribute] : ' ');
            if (attribute != common) last_uncommon = uint16_t(column + 1);
        }
        text.erase(text.find_last_not_of(' ') + 1);
        if (!text.empty()) rows[row] += "  text " + std::to_string(row) + " |" + encode_text(text) + "\n";
        // Cut after the last cell that is not of the common attribute. If that is column 12, 13
        // characters stay, or 26 digits in attr-hex; a row wholly in the common attribute has none
        // and gets no line.
        codes.resize(size_t(last_uncommon) * (hex ? 2 : 1));
        if (!codes.empty())
            rows[row] += std::string(hex ? "  attr-hex " : "  attr ") + std::to_string(row) + " |" + codes + "\n";
    }
    // The mask lines are appended to the same row strings, so each row's text, attributes and mask
    // are printed together.
    write_mask(out, mask, columns, rows);
}

bool write_text(const bytes& script, const bytes* screen, std::ostream& out, text_error& error) {
    return text_writer(script, screen, out).write(error);
}

int run_text(const std::string& script_path, bool records_only, std::ostream& out, std::ostream& err) {
    if (is_screen_file_name(script_path)) return run_screen_file_text(script_path, out, err);
    script_files files;
    // Standard input brings the script alone, so it is treated like records_only: no screen file
    // is looked for, and the captures are left out.
    if (records_only || script_path == standard_input) {
        if (!read_input(script_path, files.script, err)) return exit_usage;
        files.have_screen = false;
    } else if (!load_script_files(script_path, files, err)) {
        return exit_usage;
    }
    std::string text;
    text_error error;
    if (!script_text(files, text, error)) {
        // The offset counts from the start of the file named here, so the flag has to pick the
        // same file the error came from.
        err << (error.in_screen_file ? files.screen_path : script_path) << ": offset " << error.offset << ": "
            << error.message << "; no text written\n";
        return exit_check_failed;
    }
    out << text;
    return exit_ok;
}

bool script_text(const script_files& files, std::string& text, text_error& error) {
    // Written whole at the end, so that a script that cannot be written as
    // text leaves no half a text behind.
    std::ostringstream out;
    if (!write_text(files.script, files.have_screen ? &files.screen : nullptr, out, error)) return false;
    text = out.str();
    return true;
}

}  // namespace qxdtool
