// qxdtool check: a script and its screen file validated together, each problem with its offset.
#include <ostream>

#include "script/captures.h"
#include "script/script_file.h"
#include "tools/qxdtool/commands.h"

namespace qxdtool {

namespace {

// Collects every problem it can find in a script and its screen file instead of stopping at the
// first. check_files looks at the script's size and header, then walks the records, noting each
// one that owns a capture together with its offset. check_captures then replays that list against
// the screen file, whose captures carry no link back to their records beyond their order.
// run_check loads the files, prints one line for each problem and turns an empty list into
// exit_ok.
std::string hex_byte(uint8_t b) {
    const char* digits = "0123456789ABCDEF";
    // Starting from a std::string makes each + append a character; 0x5A gives digits[5] and
    // digits[10], so "0x5A".
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// Walks the captures in record order; stops at the first capture it cannot
// read, because the position of every later capture then is unknown.
void check_captures(const std::vector<script::script_record>& owners, const std::vector<uint32_t>& owner_offsets,
                    const std::string& screen_name, const bytes& screen, std::vector<problem>& problems) {
    file_source file(screen);
    static script::cell_unpacker unpacker;
    for (size_t k = 0; k < owners.size(); ++k) {
        const script::script_record& r = owners[k];
        size_t at = file.position();
        std::string owner =
            "capture " + std::to_string(k + 1) + " (record at script offset " + std::to_string(owner_offsets[k]) + ")";
        if (at >= screen.size()) {
            problems.push_back({screen_name, uint32_t(at),
                                "screen file ends before " + owner + "; " + std::to_string(owners.size() - k) + " of " +
                                    std::to_string(owners.size()) + " captures missing"});
            return;
        }
        if (script::kind_of(r) == script::record_kind::palette) {
            script::palette_capture palette;
            if (!script::read_palette_capture(file.source(), palette)) {
                problems.push_back(
                    {screen_name, uint32_t(at),
                     owner + ": palette capture cut short, " + std::to_string(screen.size() - at) + " of 512 bytes"});
                return;
            }
            continue;
        }
        uint16_t columns = script::columns_of(r);
        script::blockout_mask mask;
        std::vector<uint16_t> cells(size_t(columns) * script::screen_rows);
        auto result = script::read_screen_capture(unpacker, file.source(), columns, mask, cells.data());
        switch (result.status) {
        case script::capture_status::ok: file.memory.position = at + result.size; continue;
        case script::capture_status::bad_columns:
            problems.push_back({screen_name, uint32_t(at), owner + ": its record gives no column count"});
            return;
        case script::capture_status::mask_truncated:
            problems.push_back({screen_name, uint32_t(at + result.fault_offset),
                                owner + ": screen file ends inside the blockout mask"});
            return;
        case script::capture_status::cells_faulty:
            problems.push_back({screen_name, uint32_t(at + result.fault_offset),
                                owner + ": malformed cell data: " + script::describe(result.cells)});
            return;
        }
    }
    if (file.position() < screen.size())
        problems.push_back({screen_name, uint32_t(file.position()),
                            std::to_string(screen.size() - file.position()) + " bytes after the last capture"});
}

}  // namespace

std::vector<problem> check_files(const std::string& script_name, const bytes& script, const std::string& screen_name,
                                 const bytes* screen) {
    std::vector<problem> problems;
    if (script.size() < script::header_size)
        problems.push_back({script_name, uint32_t(script.size()),
                            "header cut short: " + std::to_string(script.size()) + " of 256 bytes"});
    else if ((script.size() - script::header_size) % script::record_size != 0)
        problems.push_back({script_name, uint32_t(script.size() - (script.size() - script::header_size) % 8),
                            "file ends inside a record"});
    file_source file(script);
    script::script_reader reader;
    script::script_header header;
    if (script::open_script(reader, file.source(), header) != script::open_status::ok)
        problems.push_back(
            {script_name, script::revision_offset,
             "revision is " + std::to_string(script::header_revision(header)) + ", only 1 can be played"});
    if (!script::is_description_terminated(header))
        problems.push_back({script_name, 0, "description has no zero byte by offset 70"});
    if (const uint16_t missing = script::missing_records_of(header); missing != 0)
        problems.push_back({script_name, script::missing_records_offset,
                            std::to_string(missing) + (missing == 1 ? " record" : " records") +
                                " missing: typed while the recorder could not keep them"});

    std::vector<script::script_record> owners;
    std::vector<uint32_t> owner_offsets;
    bool ended = false;
    uint32_t after_end = 0, after_end_offset = 0;
    script::script_record r;
    while (script::read_record(reader, r)) {
        uint32_t offset = script::last_record_offset(reader);
        // Records after the end are never played, but they still own their
        // captures: pairing is by order alone.
        if (script::owns_capture(r)) {
            owners.push_back(r);
            owner_offsets.push_back(offset);
        }
        if (ended) {
            if (after_end++ == 0) after_end_offset = offset;
            continue;
        }
        if (!script::is_known_kind(r.bytes[0])) {
            problems.push_back({script_name, offset, "unknown record kind " + hex_byte(r.bytes[0])});
            continue;
        }
        if (script::kind_of(r) == script::record_kind::end) ended = true;
        if (script::kind_of(r) == script::record_kind::screen && script::columns_of(r) == 0)
            problems.push_back({script_name, offset + 1, "screen record has no column count"});
    }
    if (!ended)
        problems.push_back(
            {script_name, uint32_t(script::header_size + reader.records_read * script::record_size), "no end record"});
    if (after_end > 0)
        problems.push_back({script_name, after_end_offset,
                            after_end == 1
                                ? std::string("1 record after the end record is never played")
                                : std::to_string(after_end) + " records after the end record are never played"});
    if (screen == nullptr) {
        if (!owners.empty())
            problems.push_back(
                {screen_name, 0,
                 "screen file missing; " + std::to_string(owners.size()) + " screen or palette records need it"});
    } else {
        check_captures(owners, owner_offsets, screen_name, *screen, problems);
    }
    return problems;
}

int run_check(const std::string& script_path, std::ostream& out, std::ostream& err) {
    script_files files;
    if (!load_script_files(script_path, files, err)) return exit_usage;
    // The null pointer keeps a missing screen file apart from an empty one, which check_files
    // reports in different words.
    auto problems =
        check_files(script_path, files.script, files.screen_path, files.have_screen ? &files.screen : nullptr);
    for (const auto& p : problems) out << p.file << ": offset " << p.offset << ": " << p.message << "\n";
    if (problems.empty()) {
        out << script_path << ": ok\n";
        return exit_ok;
    }
    out << problems.size() << (problems.size() == 1 ? " problem\n" : " problems\n");
    return exit_check_failed;
}

}  // namespace qxdtool
