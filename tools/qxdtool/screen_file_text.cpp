// qxdtool text NAME.scn: a screen file without its script, as rows of text,
// so that git can show a changed capture as the rows that changed.
#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>

#include "script/captures.h"
#include "tools/qxdtool/commands.h"

namespace qxdtool {

namespace {

struct found_capture {
    bool palette;
    uint32_t offset, size;
    uint16_t columns;  // a screen's
};

// Only the script's records say which capture is a palette and how many
// columns a screen has, so the file is split into the captures that read
// back whole and leave nothing over, trying the shorter reading first.
class capture_splitter {
public:
    explicit capture_splitter(const bytes& file) : file_(file) {}

    bool split(size_t at) {
        if (at > furthest_) {
            furthest_ = at;
            longest_ = found_;
        }
        if (at == file_.size()) return true;
        if (dead_ends_.contains(at)) return false;
        for (const found_capture& screen : screen_readings(at))
            if (take(screen)) return true;
        if (is_palette_block(at) && take({true, uint32_t(at), script::palette_capture_size, 0})) return true;
        dead_ends_[at] = true;
        return false;
    }

    std::vector<found_capture> found_;
    std::vector<found_capture> longest_;  // what the furthest reading found, when none reads the whole file
    size_t furthest_ = 0;

private:
    bool take(const found_capture& capture) {
        found_.push_back(capture);
        if (split(capture.offset + capture.size)) return true;
        found_.pop_back();
        return false;
    }

    // The recorder writes the 17 registers and zeros.
    bool is_palette_block(size_t at) const {
        if (file_.size() - at < script::palette_capture_size) return false;
        return std::all_of(file_.begin() + long(at + script::palette_registers),
                           file_.begin() + long(at + script::palette_capture_size), [](uint8_t b) { return b == 0; });
    }

    // Cells the packets of one block hold, and where they end; false when a packet runs past the block.
    static bool read_block(const uint8_t* block, uint32_t& cells, uint16_t& end) {
        for (end = 0; end < script::block_size && block[end] != script::end_of_block;) {
            const uint8_t header = block[end];
            const uint16_t count = uint16_t((header & 0x7F) + 1);
            const uint16_t length = uint16_t(1 + ((header & 0x80) ? 2 : 2 * count));
            if (end + length > script::block_size) return false;
            cells += count;
            end = uint16_t(end + length);
        }
        return true;
    }

    // Each column count whose 25 rows of cells end at a block's end and are
    // packed byte for byte as the packer packs them, which other bytes hardly
    // ever are. The longest comes first: the walk stops at the first block
    // that ends early, which only a capture's last block does.
    std::vector<found_capture> screen_readings(size_t at) {
        std::vector<found_capture> readings;
        uint32_t cells = 0;
        for (size_t block = at + script::mask_size; block + script::block_size <= file_.size();
             block += script::block_size) {
            uint16_t end;
            if (!read_block(&file_[block], cells, end) || cells > uint32_t(script::max_columns) * script::screen_rows)
                break;
            const bool last = end + script::flush_margin <= script::block_size;
            const uint16_t columns = uint16_t(cells / script::screen_rows);
            if (cells % script::screen_rows == 0 && script::is_valid_column_count(columns)) {
                file_source source(file_, at);
                script::blockout_mask mask;
                std::vector<uint16_t> read(cells);
                const auto result = script::read_screen_capture(unpacker_, source.source(), columns, mask, read.data());
                if (result.status == script::capture_status::ok && at + result.size == block + script::block_size &&
                    is_packed_so(at, mask, read, columns))
                    readings.insert(readings.begin(), {false, uint32_t(at), result.size, columns});
            }
            if (last) break;
        }
        return readings;
    }

    bool is_packed_so(size_t at, const script::blockout_mask& mask, const std::vector<uint16_t>& cells,
                      uint16_t columns) {
        bytes packed;
        script::write_screen_capture(packer_, make_vector_sink(packed), mask, cells.data(), columns);
        return packed.size() <= file_.size() - at && std::equal(packed.begin(), packed.end(), file_.begin() + long(at));
    }

    const bytes& file_;
    std::map<size_t, bool> dead_ends_;
    script::cell_unpacker unpacker_;
    script::cell_packer packer_;
};

void write_capture(std::ostream& out, const bytes& file, const found_capture& capture, unsigned number) {
    if (capture.palette) {
        out << "palette #" << number << ":";
        for (uint16_t i = 0; i < script::palette_registers; ++i) {
            const char digits[] = "0123456789ABCDEF";
            const uint8_t b = file[capture.offset + i];
            out << ' ' << digits[b >> 4] << digits[b & 15];
        }
        out << "\n";
        return;
    }
    file_source source(file, capture.offset);
    static script::cell_unpacker unpacker;
    script::blockout_mask mask;
    std::vector<uint16_t> cells(size_t(capture.columns) * script::screen_rows);
    script::read_screen_capture(unpacker, source.source(), capture.columns, mask, cells.data());
    out << "screen #" << number << ": " << capture.columns << " columns\n";
    write_screen_body(out, capture.columns, mask, cells);
}

}  // namespace

bool is_screen_file_name(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == "scn";
}

int run_screen_file_text(const std::string& path, std::ostream& out, std::ostream& err) {
    bytes file;
    if (const int failure = read_file(path, file); failure != 0) {
        err << file_error(path, "read", failure) << "\n";
        return exit_usage;
    }
    capture_splitter splitter(file);
    const bool whole = splitter.split(0);
    out << "# A screen file without its script: each capture's rows as a script's text writes them.\n";
    unsigned screens = 0, palettes = 0;
    for (const auto& capture : whole ? splitter.found_ : splitter.longest_)
        write_capture(out, file, capture, capture.palette ? ++palettes : ++screens);
    if (whole) return exit_ok;
    const std::string problem = "offset " + std::to_string(splitter.furthest_) + ": the " +
                                std::to_string(file.size() - splitter.furthest_) +
                                " bytes from here are no capture; run qxdtool check on the script";
    out << "# " << problem << "\n";
    err << path << ": " << problem << "\n";
    return exit_check_failed;
}

}  // namespace qxdtool
