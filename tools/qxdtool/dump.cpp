// qxdtool dump: the header and every record of a script in words.
#include <cstdio>
#include <ostream>

#include "script/script_file.h"
#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/key_names.h"

namespace qxdtool {

namespace {

// The BIOS tick rate: 1,573,040 ticks a day.
constexpr double ticks_per_second = 1573040.0 / 86400.0;

// Divides by about 18.2 ticks a second, so 91 ticks read as "delay 91 ticks (5.00 s)". The cast
// makes the argument fit %lu whatever type uint32_t is on the host.
std::string describe_delay(uint32_t ticks) {
    char text[64];
    std::snprintf(text, sizeof text, "delay %lu ticks (%.2f s)", static_cast<unsigned long>(ticks),
                  ticks / ticks_per_second);
    return text;
}

// The known kinds leave the switch with their text and get the delay appended at the end; an
// unknown kind returns from inside the switch.
std::string describe_record(const script::script_record& r) {
    char text[160];
    switch (script::kind_of(r)) {
    case script::record_kind::key: {
        uint16_t word = script::key_word_of(r);
        std::snprintf(text, sizeof text, "K key %s (0x%04X), shift %s", name_key(word).c_str(), word,
                      describe_shift_flags(script::shift_flags_of(r), script::shift_flags_2_of(r)).c_str());
        break;
    }
    case script::record_kind::screen:
        std::snprintf(text, sizeof text, "S screen %u columns, page %u bytes, cursor %u,%u", script::columns_of(r),
                      script::page_length_of(r), script::cursor_column_of(r), script::cursor_row_of(r));
        break;
    case script::record_kind::palette: std::snprintf(text, sizeof text, "P palette"); break;
    case script::record_kind::delay: std::snprintf(text, sizeof text, "D delay"); break;
    case script::record_kind::reset: std::snprintf(text, sizeof text, "R reset"); break;
    case script::record_kind::end: std::snprintf(text, sizeof text, "Z end"); break;
    default:
        // The first byte is printed twice, as the kind and as the first of the eight raw bytes.
        // Returning here adds no delay, since the layout of an unknown kind cannot be relied on.
        std::snprintf(text, sizeof text, "? unknown kind 0x%02X: %02X %02X %02X %02X %02X %02X %02X %02X", r.bytes[0],
                      r.bytes[0], r.bytes[1], r.bytes[2], r.bytes[3], r.bytes[4], r.bytes[5], r.bytes[6], r.bytes[7]);
        return text;
    }
    return std::string(text) + ", " + describe_delay(script::delay_of(r));
}

}  // namespace

// Only a file that cannot be read gives exit_usage. An unsupported revision is marked in the
// output and the records are still listed.
int run_dump(const std::string& script_path, std::ostream& out, std::ostream& err) {
    bytes data;
    if (!read_input(script_path, data, err)) return exit_usage;
    // The source points into the buffer of `data`, so `data` must stay alive and unchanged while
    // the reader is in use.
    file_source file(data);
    script::script_reader reader;
    script::script_header header;
    script::open_script(reader, file.source(), header);
    // One byte more than the description's length leaves room for the ending zero.
    char description[script::description_length + 1];
    script::copy_description(header, description);
    out << "description \"" << description << "\"\n";
    out << "revision " << script::header_revision(header)
        << (script::header_revision(header) == script::supported_revision ? "" : " (not playable)") << "\n";
    if (const uint16_t missing = script::missing_records_of(header); missing != 0)
        out << "missing " << missing << " records the recorder could not keep\n";
    script::script_record r;
    // The offset is asked of the reader after a successful read, because it belongs to the record
    // read last and the next read moves it on.
    while (script::read_record(reader, r)) {
        char offset[24];
        std::snprintf(offset, sizeof offset, "%6lu  ", static_cast<unsigned long>(script::last_record_offset(reader)));
        out << offset << describe_record(r) << "\n";
    }
    out << reader.records_read << " records\n";
    return exit_ok;
}

}  // namespace qxdtool
