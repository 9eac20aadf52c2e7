// Reading scripts into the work area's slots and writing them back, checked first and replaced only when whole.
#include "qxdedit/work_area.h"

#include "files/dos_files.h"
#include "files/file_stream.h"

namespace qxdedit {

script::script_record input_data[slot_count];
script::script_header header_data;
char string[name_size];
uint16_t f_open = 0;

namespace {

using files::file_stream;
using script::record_kind;

file_stream infile;

// What a look through a whole file found, before anything of it is taken.
struct file_survey {
    file_result verdict;
    uint32_t records;  // before the end record, empty ones included
};

file_result opened(files::open_status status) {
    switch (status) {
    case files::open_status::ok: return file_result::ok;
    case files::open_status::is_device: return file_result::is_device;
    default: return file_result::cannot_open;
    }
}

bool is_script_kind(uint8_t kind) { return kind == 0 || script::is_known_kind(kind); }

file_survey survey(file_stream& stream) {
    file_survey found{file_result::ok, 0};
    const uint32_t length = stream_length(stream);
    if (length == 0) return found;
    script::script_header header;
    if (read_stream(stream, header.bytes, script::header_size) < script::header_size) {
        found.verdict = file_result::cut_short;
        return found;
    }
    script::script_record record;
    bool ended = false;
    uint16_t got = 0;
    while (!ended && (got = read_stream(stream, record.bytes, script::record_size)) == script::record_size) {
        if (!is_script_kind(record.bytes[0])) {
            found.verdict = file_result::not_a_script;
            return found;
        }
        ended = script::kind_of(record) == record_kind::end;
        if (!ended) ++found.records;
    }
    // 0 is what a new script holds until it is closed for the first time.
    const uint16_t revision = script::header_revision(header);
    if (revision != 0 && revision != script::supported_revision)
        found.verdict = file_result::bad_revision;
    else if (!ended && got != 0)
        found.verdict = file_result::cut_short;
    return found;
}

// Reads records into the slots from `slot` on until the end record, the
// end of the file or the last slot; the end record's slot is cleared.
void read_slots(file_stream& stream, uint16_t slot) {
    for (; slot < slot_count; ++slot) {
        script::script_record& record = input_data[slot];
        if (read_stream(stream, record.bytes, script::record_size) < script::record_size) {
            record = {};
            return;
        }
        if (script::kind_of(record) == record_kind::end) {
            record = {};
            return;
        }
    }
}

bool is_refusal(file_result r) { return r != file_result::ok && r != file_result::cut_short; }

// Opens `name` as "ab+" would and looks through it; the stream is open
// afterwards only when the file may be taken.
file_result open_and_survey(const char* name, file_survey& found) {
    const file_result result = opened(files::open_for_reading(infile, name));
    if (result != file_result::ok) return result;
    found = survey(infile);
    if (is_refusal(found.verdict)) close_stream(infile);
    return found.verdict;
}

}  // namespace

void clear_work_area() {
    for (auto& slot : input_data) slot = {};
}

uint16_t first_free_slot() {
    // After the last record rather than in the first gap: merged records
    // must not overwrite records that follow a gap.
    uint16_t slot = slot_count;
    while (slot > 0 && input_data[slot - 1].bytes[0] == 0) --slot;
    return slot;
}

void which_file(const char* base, uint16_t length, char (&name)[name_size]) {
    static const char extension[] = ".qxd";
    uint16_t at = 0;
    for (; at < length && at < 8; ++at) name[at] = base[at];
    for (const char* e = extension; *e; ++e) name[at++] = *e;
    name[at] = 0;
}

file_result read_script(const char* name) {
    file_survey found;
    const file_result verdict = open_and_survey(name, found);
    if (is_refusal(verdict)) return verdict;
    if (found.records > slot_count) {
        close_stream(infile);
        return file_result::too_many_records;
    }
    clear_work_area();
    if (stream_length(infile) != 0) {
        script::script_header header;
        const uint16_t got = read_stream(infile, header.bytes, script::header_size);
        for (uint16_t i = 0; i < got; ++i) header_data.bytes[i] = header.bytes[i];
        read_slots(infile, 0);
    }
    close_stream(infile);
    return verdict;
}

file_result merge_script(const char* name) {
    file_survey found;
    const file_result verdict = open_and_survey(name, found);
    if (is_refusal(verdict)) return verdict;
    const uint16_t first = first_free_slot();
    if (stream_length(infile) != 0) {
        script::script_header discarded;
        read_stream(infile, discarded.bytes, script::header_size);
        read_slots(infile, first);
    }
    close_stream(infile);
    if (first + found.records > slot_count) return file_result::work_area_full;
    return verdict;
}

file_result write_work_area() {
    // A read-only file opens for reading only; a directory not at all.
    const uint16_t handle = files::open_file(string);
    if (files::dos_error == 0) {
        const bool device = files::is_device(handle);
        files::close_file(handle);
        if (device) return file_result::is_device;
    } else if (files::dos_error == files::error_access_denied) {
        const uint16_t reading = files::open_file_for_reading(string);
        if (files::dos_error != 0) return file_result::cannot_open;
        files::close_file(reading);
        return file_result::read_only;
    } else if (files::dos_error != files::error_file_not_found) {
        return file_result::cannot_open;
    }

    // The same base name with the extension "$$$", in the same directory.
    char temporary[name_size];
    uint16_t length = 0, dot = 0;
    for (; string[length] && length < 8 + 4; ++length) {
        temporary[length] = string[length];
        if (string[length] == '.') dot = length;
    }
    if (dot == 0) dot = length < 8 ? length : 8;
    temporary[dot] = '.';
    temporary[dot + 1] = temporary[dot + 2] = temporary[dot + 3] = '$';
    temporary[dot + 4] = 0;

    file_stream out;
    if (files::open_for_writing(out, temporary) != files::open_status::ok) return file_result::cannot_open;
    bool written = write_stream(out, header_data.bytes, script::header_size);
    for (const auto& slot : input_data)
        if (!is_empty(slot)) written = written && write_stream(out, slot.bytes, script::record_size);
    const script::script_record end = script::make_end_record(0);
    written = write_stream(out, end.bytes, script::record_size) && written;
    if (!close_stream(out) || !written) {
        files::delete_file(temporary);
        return file_result::disk_full;
    }
    files::delete_file(string);
    files::rename_file(temporary, string);
    return files::dos_error == 0 ? file_result::ok : file_result::not_replaced;
}

}  // namespace qxdedit
