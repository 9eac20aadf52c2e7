// qxdtool build: a script and its screen file from their source text.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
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

// Compiles line-based source text into two byte buffers: a script, made of a header and 8-byte
// records, and a screen file of capture blocks. split_lines keeps the number and byte offset of
// the lines for error messages, and script_builder handles them in order through an index that a
// screen block moves past its own body. Records, captures and header patches collect in memory,
// and the script is put together at the end. run_build writes its files only after the whole
// source has built, so a source error leaves existing output untouched.
constexpr uint16_t default_key_delay = 5;
// handle_screen fills blank screens with the same attribute as the literal 0x0700, so the two have
// to change together.
constexpr uint8_t default_attribute = 0x07;
// Far more than the 255 x 25 cell words of the widest screen: a bigger
// file (or an endless one such as a device) is not a screen dump.
constexpr size_t max_dump_size = 1 << 20;

// Numbers count from 1 and offsets from 0. The text has no line ending, but the offset counts the
// bytes of earlier line endings.
struct line_text {
    std::string text;
    size_t number;
    size_t offset;  // of the line's first byte in the file
};

// Runs of white space separate words, so no word is empty and a caller may look at a word's first
// character without a length check.
std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Decimal, or hexadecimal after 0x: a leading zero is no octal, and no sign
// or blank is taken.
bool parse_number(const std::string& text, uint32_t limit, uint32_t& value) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty()) return false;
    for (char c : digits)
        if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
            return false;
    errno = 0;
    unsigned long v = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
    if (errno != 0 || v > limit) return false;
    value = uint32_t(v);
    return true;
}

// A word of the source as an error message quotes it: cut, so that a
// megabyte line does not come back whole.
std::string cut_quoted(const std::string& word) {
    constexpr size_t shown = 40;
    return "'" + (word.size() <= shown ? word : word.substr(0, shown) + "...") + "'";
}

// Both digits are tested first because strtoul alone would take "+7" or " 7". The casts are needed
// because isxdigit is undefined for a negative char.
bool parse_hex_byte(const std::string& text, uint8_t& value) {
    if (text.size() != 2 || !std::isxdigit(static_cast<unsigned char>(text[0])) ||
        !std::isxdigit(static_cast<unsigned char>(text[1])))
        return false;
    value = uint8_t(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

// "name=value" options after a command's positional words.
bool take_option(std::vector<std::string>& words, const std::string& name, std::string& value) {
    // Takes the matching word out, so that the caller can count what is left as positional words.
    // Only the first match goes; a repeated option stays in the list.
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].rfind(name + "=", 0) == 0) {
            value = words[i].substr(name.size() + 1);
            words.erase(words.begin() + long(i));
            return true;
        }
    }
    return false;
}

// Hex bytes separated by `separator` ("1F,00" or, split into words, "1F 00").
bool parse_hex_list(const std::string& text, char separator, bytes& out) {
    out.clear();
    // Steps over two digits and a separator at a time: "1F,00" is read at 0 and 3, and 6 ends the
    // loop. The <= makes an empty text or a trailing separator fail, since an empty piece is no
    // hex byte.
    for (size_t at = 0; at <= text.size(); at += 3) {
        uint8_t b;
        if (!parse_hex_byte(text.substr(at, 2), b) || (at + 2 < text.size() && text[at + 2] != separator)) return false;
        out.push_back(b);
    }
    return true;
}

bool take_flag(std::vector<std::string>& words, const std::string& name) {
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == name) {
            words.erase(words.begin() + long(i));
            return true;
        }
    }
    return false;
}

// A word "#" starts a comment to the end of the line ("key Enter 40 # 2.20 s").
// Before it no line could hold such a word, so older sources read the same.
void strip_comment(std::vector<std::string>& words, size_t from) {
    for (size_t i = from; i < words.size(); ++i) {
        if (words[i] == "#") {
            words.resize(i);
            return;
        }
    }
}

// "OFFSET HH HH ...": bytes that replace those at OFFSET of a block of `size` bytes.
bool parse_patch(const std::vector<std::string>& words, size_t size, size_t& offset, bytes& data) {
    // The offset and data count only when the result is true, as the fit is tested last. In a
    // 256-byte block, offset 254 takes at most two bytes, and offset 256 passes the number check
    // but fails at the end because at least one byte follows.
    uint32_t at;
    if (words.size() < 2 || !parse_number(words[0], uint32_t(size), at)) return false;
    data.clear();
    for (size_t i = 1; i < words.size(); ++i) {
        uint8_t b;
        if (!parse_hex_byte(words[i], b)) return false;
        data.push_back(b);
    }
    offset = at;
    return at + data.size() <= size;
}

// Splits at the first comma; a second one ends up in the second number and makes it fail. The
// first number may already be stored when the second is rejected.
bool parse_pair(const std::string& text, uint32_t limit, uint32_t& a, uint32_t& b) {
    size_t comma = text.find(',');
    return comma != std::string::npos && parse_number(text.substr(0, comma), limit, a) &&
           parse_number(text.substr(comma + 1), limit, b);
}

// Code page 437 text as sources write it: UTF-8 characters of the code
// page, \\ a backslash, \" a double quote, \xHH any byte. With
// `to_quote` it stops at an unescaped double quote and leaves `at` on it.
// Returns an empty string, or what is wrong.
std::string decode_text(const std::string& text, size_t& at, bool to_quote, std::string& out) {
    out.clear();
    while (at < text.size()) {
        if (to_quote && text[at] == '"') return "";
        uint8_t b;
        if (text[at] != '\\') {
            if (!utf8_to_cp437(text, at, b))
                return "not a code page 437 character in UTF-8 at column " + std::to_string(at + 1) +
                       "; write it as \\xHH";
            out += char(b);
        } else if (at + 1 < text.size() && (text[at + 1] == '\\' || text[at + 1] == '"')) {
            out += text[at + 1];
            at += 2;
        } else if (at + 4 <= text.size() && text[at + 1] == 'x' && parse_hex_byte(text.substr(at + 2, 2), b)) {
            out += char(b);
            at += 4;
        } else {
            return "bad escape at column " + std::to_string(at + 1) + "; use \\\\, \\\" or \\xHH";
        }
    }
    return to_quote ? "text has no closing double quote" : "";
}

// The working state of one screen block. Cells are stored row by row, with the character in the
// low byte and the attribute in the high byte.
struct screen_description {
    uint16_t columns = 80;
    uint32_t cursor_column = 0, cursor_row = 0;
    std::optional<uint32_t> page_length;  // derived from the columns when not given
    uint8_t attribute = default_attribute;
    std::vector<uint16_t> cells;
    script::blockout_mask mask;
    // Attribute for a character of an attr row. It belongs to one screen block, so the next block
    // has to define its legend again.
    std::map<char, uint8_t> legend;
};

class script_builder {
public:
    script_builder(const std::string& source_path) : source_path_(source_path) {}

    bool build(const std::vector<line_text>& lines, bytes& script_out, bytes& screen_out, build_error& error) {
        script::init_header(header_, "");
        for (index_ = 0; index_ < lines.size(); ++index_) {
            const line_text& line = lines[index_];
            if (!handle_line(lines, line)) {
                error = {error_line_.number, error_line_.offset, message_};
                return false;
            }
        }
        // Patches apply last, so that a description line cannot undo them.
        for (const auto& [offset, data] : header_patches_) std::copy(data.begin(), data.end(), header_.bytes + offset);
        script::script_writer writer;
        script::create_script(writer, make_vector_sink(script_out), header_);
        for (const auto& r : records_) script::write_record(writer, r);
        script::flush_script(writer);
        script_out.insert(script_out.end(), cut_record_.begin(), cut_record_.end());
        screen_out = screen_;
        return true;
    }

private:
    // Returns false so that a handler can report and leave in one statement.
    bool fail(const line_text& line, const std::string& message) {
        error_line_ = line;
        message_ = message;
        return false;
    }

    static constexpr const char* record_after_cut =
        "a record line with fewer than 8 bytes ends the script; no record follows it";

    // Every record goes through here: none may follow the cut one that ends the file.
    bool add_record(const line_text& line, const script::script_record& r) {
        if (!cut_record_.empty()) return fail(line, record_after_cut);
        records_.push_back(r);
        return true;
    }

    // "unused=HH,...": the bytes of a record of `kind` that no field names;
    // `unused` is left empty when not given (all zero).
    bool take_unused(const line_text& line, std::vector<std::string>& words, script::record_kind kind, bytes& unused) {
        // On success the list is either empty or exactly as long as the unused range of this
        // record kind, which the add_record overload below relies on when it copies without a
        // check.
        std::string value;
        unused.clear();
        if (!take_option(words, "unused", value)) return true;
        const byte_range range = unused_bytes(kind);
        if (!parse_hex_list(value, ',', unused) || unused.size() != range.count)
            return fail(line, "unused= takes this record's " + std::to_string(range.count) +
                                  (range.count == 1 ? " unused byte" : " unused bytes") + " in hex");
        return true;
    }

    // Lays the unused bytes over a finished record, at the place that the record's own kind gives.
    // An empty list changes nothing.
    bool add_record(const line_text& line, script::script_record r, const bytes& unused) {
        std::copy(unused.begin(), unused.end(), r.bytes + unused_bytes(script::kind_of(r)).first);
        return add_record(line, r);
    }

    bool handle_line(const std::vector<line_text>& lines, const line_text& line) {
        std::vector<std::string> words = split_words(line.text);
        if (words.empty() || words[0][0] == '#') return true;
        const std::string command = words[0];
        words.erase(words.begin());
        // A key line's first word may itself be "#", the key.
        if (command != "description" && command != "type") strip_comment(words, command == "key" ? 1 : 0);
        uint32_t n = 0;
        if (command == "description") {
            size_t at = line.text.find_first_not_of(" \t", line.text.find("description") + 11);
            std::string text;
            std::string wrong = at == std::string::npos ? "" : decode_text(line.text, at, false, text);
            if (!wrong.empty()) return fail(line, wrong);
            if (text.find('\0') != std::string::npos) return fail(line, "a description holds no zero byte");
            if (text.size() > script::description_length) return fail(line, "description longer than 70 characters");
            revision_keep_ = script::header_revision(header_);
            script::init_header(header_, text.c_str());
            script::set_header_revision(header_, revision_keep_);
            return true;
        }
        if (command == "revision") {
            if (words.size() != 1 || !parse_number(words[0], 0xFFFF, n))
                return fail(line, "revision needs a 16-bit number");
            script::set_header_revision(header_, uint16_t(n));
            return true;
        }
        if (command == "key") return handle_key(line, words);
        if (command == "type") return handle_type(line);
        if (command == "delay") {
            bytes unused;
            if (!take_unused(line, words, script::record_kind::delay, unused)) return false;
            if (words.size() != 1 || !parse_number(words[0], 0xFFFFFFFF, n))
                return fail(line, "delay needs a tick count");
            return add_record(line, script::make_delay_record(n), unused);
        }
        if (command == "reset" || command == "end") {
            bytes unused;
            const bool end = command == "end";
            if (!take_unused(line, words, end ? script::record_kind::end : script::record_kind::reset, unused))
                return false;
            if (words.size() > 1 || (words.size() == 1 && !parse_number(words[0], end ? 0xFFFFFFFF : 0xFFFF, n)))
                return fail(line, command + " takes one optional delay");
            return add_record(line, end ? script::make_end_record(n) : script::make_reset_record(uint16_t(n)), unused);
        }
        if (command == "record") {
            bytes data;
            for (const auto& w : words) {
                uint8_t b;
                if (!parse_hex_byte(w, b)) return fail(line, "record needs 1 to 8 hex bytes");
                data.push_back(b);
            }
            if (data.empty() || data.size() > script::record_size) return fail(line, "record needs 1 to 8 hex bytes");
            if (data.size() < script::record_size) {
                // The file ends inside this record.
                if (!cut_record_.empty()) return fail(line, record_after_cut);
                cut_record_ = data;
                return true;
            }
            script::script_record r;
            std::copy(data.begin(), data.end(), r.bytes);
            return add_record(line, r);
        }
        if (command == "header-bytes") {
            size_t offset;
            bytes data;
            if (!parse_patch(words, script::header_size, offset, data))
                return fail(line, "header-bytes needs an offset and hex bytes within the 256-byte header");
            header_patches_.emplace_back(offset, data);
            return true;
        }
        if (command == "palette-bytes") {
            size_t offset;
            bytes data;
            if (last_palette_ == no_palette)
                return fail(line, "palette-bytes follows a palette line that writes a capture");
            if (!parse_patch(words, script::palette_capture_size, offset, data) || offset < script::palette_registers)
                return fail(line, "palette-bytes needs an offset from 17 and hex bytes within the 512-byte block");
            std::copy(data.begin(), data.end(), screen_.begin() + long(last_palette_ + offset));
            return true;
        }
        if (command == "palette") return handle_palette(line, words);
        if (command == "screen") return handle_screen(lines, line, words);
        return fail(line, "unknown command " + cut_quoted(command));
    }

    // Without the option both flags keep the values that the caller set.
    bool take_shift(const line_text& line, std::vector<std::string>& words, uint8_t& flags, uint8_t& flags_2) {
        std::string shift;
        bytes data;
        if (!take_option(words, "shift", shift)) return true;
        if (!parse_hex_list(shift, ',', data) || data.size() != 2) return fail(line, "shift=HH,HH needs two hex bytes");
        flags = data[0];
        flags_2 = data[1];
        return true;
    }

    bool handle_key(const line_text& line, std::vector<std::string>& words) {
        uint8_t flags = 0, flags_2 = 0;
        if (!take_shift(line, words, flags, flags_2)) return false;
        bytes unused;
        if (!take_unused(line, words, script::record_kind::key, unused)) return false;
        uint16_t word;
        uint32_t delay = default_key_delay;
        if (words.empty() || words.size() > 2) return fail(line, "key needs a key and an optional delay");
        if (!parse_key(words[0], word)) return fail(line, "unknown key " + cut_quoted(words[0]));
        if (words.size() == 2 && !parse_number(words[1], 0xFFFF, delay))
            return fail(line, "key delay must be 0 to 65535 ticks");
        return add_record(line, script::make_key_record(flags, flags_2, word, uint16_t(delay)), unused);
    }

    bool handle_type(const line_text& line) {
        size_t at = line.text.find_first_not_of(" \t", line.text.find("type") + 4);
        if (at == std::string::npos || line.text[at] != '"') return fail(line, "type needs its text in double quotes");
        std::string text;
        std::string wrong = decode_text(line.text, ++at, true, text);
        if (!wrong.empty()) return fail(line, wrong);
        std::vector<std::string> rest = split_words(line.text.substr(at + 1));
        strip_comment(rest, 0);
        uint8_t flags = 0, flags_2 = 0;
        if (!take_shift(line, rest, flags, flags_2)) return false;
        uint32_t delay = default_key_delay;
        if (rest.size() > 1 || (rest.size() == 1 && !parse_number(rest[0], 0xFFFF, delay)))
            return fail(line, "type takes one optional delay after the text");
        for (char c : text)
            if (!add_record(line,
                            script::make_key_record(flags, flags_2, key_of_character(uint8_t(c)), uint16_t(delay))))
                return false;
        return true;
    }

    // "palette DELAY HH x 17", with "norecord" a capture alone; "palette DELAY nocapture" a record alone.
    bool handle_palette(const line_text& line, std::vector<std::string>& words) {
        bytes unused;
        if (!take_unused(line, words, script::record_kind::palette, unused)) return false;
        const bool no_capture = take_flag(words, "nocapture"), no_record = take_flag(words, "norecord");
        if (no_capture && no_record) return fail(line, "a palette line writes a record, a capture or both");
        if (words.size() != (no_capture ? 1 : 1 + script::palette_registers))
            return fail(line, no_capture ? "palette nocapture needs a delay alone"
                                         : "palette needs a delay and 17 hex register bytes");
        uint32_t delay;
        if (!parse_number(words[0], 0xFFFF, delay)) return fail(line, "palette delay must be 0 to 65535 ticks");
        script::palette_capture palette;
        for (uint16_t i = 0; !no_capture && i < script::palette_registers; ++i)
            if (!parse_hex_byte(words[1 + i], palette.registers[i]))
                return fail(line, "palette registers are hex bytes");
        if (!no_record && !add_record(line, script::make_palette_record(uint16_t(delay)), unused)) return false;
        if (!no_capture) {
            last_palette_ = screen_.size();
            script::write_palette_capture(make_vector_sink(screen_), palette);
        }
        return true;
    }

    bool load_dump(const line_text& line, const std::string& path, screen_description& s) {
        std::string full = path;
        size_t slash = source_path_.rfind('/');
        if (!path.empty() && path[0] != '/' && slash != std::string::npos)
            full = source_path_.substr(0, slash + 1) + path;
        bytes text;
        if (int e = read_file(full, text, max_dump_size))
            return fail(line, "screen dump " + file_error(full, "read", e));
        std::istringstream in(std::string(text.begin(), text.end()));
        std::string magic;
        uint32_t columns, rows, cursor_column, cursor_row;
        if (!(in >> magic >> columns >> rows >> cursor_column >> cursor_row) || magic != "SCREEN")
            return fail(line, full + ": first line must be SCREEN columns rows cursor_column cursor_row");
        if (!script::is_valid_column_count(uint16_t(columns)) || columns > 255)
            return fail(line, full + ": column count must be 1 to 255");
        if (rows != script::screen_rows) return fail(line, full + ": a capture has 25 rows");
        if (cursor_column > 255 || cursor_row > 255)
            return fail(line, full + ": cursor column and row must be 0 to 255");
        s.columns = uint16_t(columns);
        s.cursor_column = cursor_column;
        s.cursor_row = cursor_row;
        s.cells.assign(size_t(columns) * rows, 0);
        for (auto& cell : s.cells) {
            std::string word;
            uint32_t v;
            if (!(in >> word) || word.size() != 4 || !parse_number("0x" + word, 0xFFFF, v))
                return fail(line,
                            full + ": expected " + std::to_string(columns * rows) + " cell words of 4 hex digits");
            cell = uint16_t(v);
        }
        std::string extra;
        if (in >> extra) return fail(line, full + ": more cell words than columns x rows");
        return true;
    }

    // Takes the options, builds the record from them, then reads body lines up to endscreen and
    // packs the cells. The body changes cells and mask only, so the record can be built before it
    // is read.
    bool handle_screen(const std::vector<line_text>& lines, const line_text& line, std::vector<std::string>& words) {
        screen_description s;
        std::string value;
        uint32_t n;
        bool from_dump = false;
        // "nocapture": the record alone, no block (the editor's screen records
        // hold other bytes where the geometry goes); "norecord": the capture alone.
        const bool no_capture = take_flag(words, "nocapture"), no_record = take_flag(words, "norecord");
        if (no_capture && no_record) return fail(line, "a screen line writes a record, a capture or both");
        if (take_option(words, "dump", value)) {
            if (no_capture) return fail(line, "a screen without a capture takes no dump");
            // The dump loads before the other options are looked at, so that cursor= replaces its
            // cursor and columns= can be compared with its width.
            if (!load_dump(line, value, s)) return false;
            from_dump = true;
        }
        // Zero columns are accepted only without a capture, where the number is just a byte in the
        // record and no cells depend on it.
        if (take_option(words, "columns", value)) {
            if (!parse_number(value, script::max_columns, n) || (n == 0 && !no_capture))
                return fail(line, "columns must be 1 to 255");
            if (from_dump && n != s.columns) return fail(line, "columns differ from the screen dump");
            s.columns = uint16_t(n);
        }
        if (take_option(words, "cursor", value) && !parse_pair(value, 255, s.cursor_column, s.cursor_row))
            return fail(line, "cursor=COLUMN,ROW needs two numbers up to 255");
        // emplace() creates the value that parse_number writes into, so the length counts as given
        // from here on, even when it is 0.
        if (take_option(words, "page", value) && !parse_number(value, 0xFFFF, s.page_length.emplace()))
            return fail(line, "page must be 0 to 65535 bytes");
        uint32_t delay = 0;
        if (words.size() > 1 || (words.size() == 1 && !parse_number(words[0], 0xFFFF, delay)))
            return fail(line, "screen takes an optional delay and name=value options");
        // Without page=, the length is two bytes a cell for 25 rows, rounded up to a multiple of
        // 1024: 80 columns need 4000 bytes and get 4096, 132 need 6600 and get 7168.
        uint32_t page = s.page_length.value_or(((uint32_t(s.columns) * 2 * 25 + 1023) / 1024) * 1024);
        const script::script_record record = script::make_screen_record(
            uint8_t(s.columns), uint16_t(page), uint8_t(s.cursor_column), uint8_t(s.cursor_row), uint16_t(delay));
        // Returns before the body loop, so a nocapture screen has no block and no endscreen line.
        if (no_capture) return add_record(line, record);
        // A dump's cells stay as loaded, and the body lines then change them; otherwise the screen
        // starts as spaces.
        if (!from_dump) s.cells.assign(size_t(s.columns) * script::screen_rows, uint16_t(0x0700 | ' '));
        // Cells that no mask line mentions are compared.
        script::fill_mask(s.mask, true);
        bool closed = false;
        // Steps past the screen line first and stops on endscreen, which leaves the index where
        // the loop in build() expects it.
        while (++index_ < lines.size()) {
            const line_text& body = lines[index_];
            std::vector<std::string> w = split_words(body.text);
            // Inside a block only a whole line can be a comment, since '#' also marks compared
            // cells in a mask row.
            if (w.empty() || w[0][0] == '#') continue;
            if (w[0] == "endscreen") {
                closed = true;
                break;
            }
            if (!handle_screen_line(body, w, s)) return false;
        }
        // Reported at the screen line that opened the block, as the search has run to the end of
        // the source.
        if (!closed) return fail(line, "screen block has no endscreen line");
        if (!no_record && !add_record(line, record)) return false;
        static script::cell_packer packer;
        script::write_screen_capture(packer, make_vector_sink(screen_), s.mask, s.cells.data(), s.columns);
        return true;
    }

    // The row lines: "text ROW |chars", "attr ROW |codes", "mask ROW |#.",
    // plus "attribute HH", "legend C=HH ..." and "mask-all compared|blocked".
    bool handle_screen_line(const line_text& line, const std::vector<std::string>& w, screen_description& s) {
        const std::string& what = w[0];
        if (what == "attribute") {
            if (w.size() != 2 || !parse_hex_byte(w[1], s.attribute)) return fail(line, "attribute needs a hex byte");
            for (auto& cell : s.cells) cell = uint16_t((s.attribute << 8) | (cell & 0xFF));
            return true;
        }
        if (what == "legend") {
            for (size_t i = 1; i < w.size(); ++i) {
                uint8_t a;
                if (w[i].size() != 4 || w[i][1] != '=' || !parse_hex_byte(w[i].substr(2), a))
                    return fail(line, "legend entries are C=HH");
                s.legend[w[i][0]] = a;
            }
            return true;
        }
        if (what == "mask-bytes") {
            size_t offset;
            bytes data;
            if (!parse_patch(std::vector<std::string>(w.begin() + 1, w.end()), script::mask_size, offset, data))
                return fail(line, "mask-bytes needs an offset and hex bytes within the 1024-byte mask");
            std::copy(data.begin(), data.end(), s.mask.bytes + offset);
            return true;
        }
        if (what == "mask-all") {
            if (w.size() != 2 || (w[1] != "compared" && w[1] != "blocked"))
                return fail(line, "mask-all takes compared or blocked");
            script::fill_mask(s.mask, w[1] == "compared");
            return true;
        }
        if (what != "text" && what != "attr" && what != "attr-hex" && what != "mask")
            return fail(line, "unknown screen line " + cut_quoted(what));
        uint32_t row;
        size_t bar = line.text.find('|');
        if (w.size() < 2 || !parse_number(w[1], script::screen_rows - 1, row) || bar == std::string::npos)
            return fail(line, what + " needs a row from 0 to 24 and '|' before the row's content");
        std::string content;
        if (what == "text") {
            size_t at = bar + 1;
            std::string wrong = decode_text(line.text, at, false, content);
            if (!wrong.empty()) return fail(line, wrong);
        } else if (what == "attr-hex") {
            // Two hex digits a cell, for screens with more attributes than legend characters.
            bytes attributes;
            std::string digits = line.text.substr(bar + 1);
            for (size_t at = 0; at < digits.size(); at += 2) {
                uint8_t a;
                if (!parse_hex_byte(digits.substr(at, 2), a))
                    return fail(line, "attr-hex rows hold two hex digits a cell");
                attributes.push_back(a);
            }
            content.assign(attributes.begin(), attributes.end());
        } else {
            content = line.text.substr(bar + 1);
        }
        if (content.size() > s.columns)
            return fail(line, "row holds " + std::to_string(content.size()) + " cells, the screen " +
                                  std::to_string(s.columns) + " columns");
        for (size_t column = 0; column < content.size(); ++column) {
            uint16_t& cell = s.cells[row * s.columns + column];
            char c = content[column];
            if (what == "text") {
                cell = uint16_t((cell & 0xFF00) | uint8_t(c));
            } else if (what == "attr-hex") {
                cell = uint16_t((uint8_t(c) << 8) | (cell & 0xFF));
            } else if (what == "attr") {
                auto found = s.legend.find(c);
                if (found == s.legend.end()) return fail(line, std::string("no legend entry for '") + c + "'");
                cell = uint16_t((found->second << 8) | (cell & 0xFF));
            } else {
                if (c != '#' && c != '.') return fail(line, "mask rows use '#' (compared) and '.' (blocked out)");
                script::set_cell_compared(s.mask, s.columns, uint16_t(column), uint16_t(row), c == '#');
            }
        }
        return true;
    }

    // Used only to find screen dumps relative to the source.
    std::string source_path_;
    script::script_header header_;
    uint16_t revision_keep_ = script::supported_revision;
    std::vector<script::script_record> records_;
    bytes cut_record_;  // the bytes of a last record that the file ends inside
    std::vector<std::pair<size_t, bytes>> header_patches_;
    // Capture blocks in source order, appended as their lines are handled.
    bytes screen_;
    // Zero cannot stand for "none", because the first capture in the screen file starts at offset
    // 0.
    static constexpr size_t no_palette = SIZE_MAX;
    size_t last_palette_ = no_palette;  // screen file offset of the last palette capture
    size_t index_ = 0;
    line_text error_line_;
    std::string message_;
};

// Lines end in LF, CR LF or a CR alone (an old Mac's text); a byte-order
// mark before the first line is no part of it.
std::vector<line_text> split_lines(const bytes& data) {
    std::vector<line_text> lines;
    static const uint8_t byte_order_mark[] = {0xEF, 0xBB, 0xBF};
    size_t start = data.size() >= 3 && std::equal(byte_order_mark, byte_order_mark + 3, data.begin()) ? 3 : 0;
    for (size_t i = start; i <= data.size(); ++i) {
        if (i == data.size() || data[i] == '\n' || data[i] == '\r') {
            std::string text(data.begin() + long(start), data.begin() + long(i));
            if (i < data.size() || !text.empty()) lines.push_back({text, lines.size() + 1, start});
            if (i + 1 < data.size() && data[i] == '\r' && data[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    return lines;
}

}  // namespace

// Works on bytes in memory; the path is not opened here but only serves to find dumps.
bool build_from_source(const bytes& source, const std::string& source_path, bytes& script, bytes& screen,
                       build_error& error) {
    script_builder builder(source_path);
    return builder.build(split_lines(source), script, screen, error);
}

int run_build(const std::string& source_path, const std::string& script_path, std::ostream& err) {
    std::string screen_path = find_screen_file(script_path);
    if (equal_ignoring_case(screen_path, script_path)) {
        err << script_path << ": a script may not have the name of its own screen file\n";
        return exit_usage;
    }
    for (const std::string& output : {script_path, screen_path}) {
        std::error_code ignored;
        if (source_path != standard_input && std::filesystem::equivalent(source_path, output, ignored)) {
            err << output << ": is the source " << source_path << " itself; nothing written\n";
            return exit_usage;
        }
    }
    bytes source;
    if (!read_input(source_path, source, err)) return exit_usage;
    bytes script_out, screen_out;
    build_error error;
    if (!build_from_source(source, source_path, script_out, screen_out, error)) {
        err << source_path << ":" << error.line << ": offset " << error.offset << ": " << error.message << "\n";
        return exit_usage;
    }
    // Both files or neither: a script beside an older screen file would compare the wrong captures.
    return replace_files({{script_path, &script_out}, {screen_path, &screen_out}}, err) ? exit_ok : exit_usage;
}

}  // namespace qxdtool
