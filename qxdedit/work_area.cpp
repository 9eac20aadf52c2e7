// Reading scripts into the work area's slots and writing them back, checked first and replaced only when whole.
#include "qxdedit/work_area.h"

#include "files/dos_files.h"
#include "files/file_stream.h"

namespace qxdedit {

work_area_contents work_area;
open_script_file open_script;

namespace {

using files::file_stream;
using script::record_kind;

file_stream infile;

// What a look through a whole file found, before anything of it is taken.
struct file_survey {
    file_result verdict;
    uint32_t records;  // before the end record, empty ones included
};

bool is_script_kind(uint8_t kind) { return kind == 0 || script::is_known_kind(kind); }

file_survey survey(file_stream& stream) {
    file_survey found{file_result::ok, 0};
    const uint32_t length = stream_length(stream);
    if (length == 0) return found;
    script::script_header header;
    // Every script has its whole header, even a new one after its first save.
    if (read_stream(stream, header.bytes, script::header_size) < script::header_size) {
        found.verdict = file_result::not_a_script;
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
        script::script_record& record = work_area.slots[slot];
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
    const file_result result = result_of_open(files::open_for_reading(infile, name));
    if (result != file_result::ok) return result;
    found = survey(infile);
    if (is_refusal(found.verdict)) close_stream(infile);
    return found.verdict;
}

}  // namespace

file_result result_of_open(files::open_status status) {
    switch (status) {
    case files::open_status::ok: return file_result::ok;
    case files::open_status::is_device: return file_result::is_device;
    default: return file_result::cannot_open;
    }
}

void clear_work_area() {
    for (auto& slot : work_area.slots) slot = {};
}

uint16_t first_free_slot() {
    // After the last record rather than in the first gap: merged records
    // must not overwrite records that follow a gap.
    uint16_t slot = slot_count;
    while (slot > 0 && work_area.slots[slot - 1].bytes[0] == 0) --slot;
    return slot;
}

name_check which_file(const char* typed, uint16_t length, bool pattern, char (&name)[name_size]) {
    static const char extension[] = ".qxd";
    uint16_t base = 0;
    while (base < length && base < 8 && typed[base] != '.') ++base;
    if (base < length) {
        // Only the script's own extension may be typed.
        if (length - base != 4) return name_check::other_extension;
        for (uint16_t i = 1; i < 4; ++i)
            if (files::upper(typed[base + i]) != files::upper(extension[i])) return name_check::other_extension;
    }
    uint16_t at = 0;
    for (; at < base; ++at) {
        if (typed[at] == '*' && !pattern) return name_check::wild_card;
        name[at] = typed[at];
    }
    for (const char* e = extension; *e; ++e) name[at++] = *e;
    name[at] = 0;
    return name_check::ok;
}

void bind_script(const char* name) {
    char directory[files::current_path_size];
    files::current_path(directory);
    uint16_t at = 0;
    for (const char* c = directory; *c; ++c) open_script.path[at++] = *c;
    for (uint16_t i = 0; name[i] && i + 1 < name_size; ++i) {
        open_script.name[i] = name[i];
        open_script.name[i + 1] = 0;
        open_script.path[at++] = name[i];
    }
    open_script.path[at] = 0;
    open_script.is_open = 1;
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
        for (uint16_t i = 0; i < got; ++i) work_area.header.bytes[i] = header.bytes[i];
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
    const uint16_t handle = files::open_file(open_script.path);
    if (files::dos_error == 0) {
        const bool device = files::is_device(handle);
        files::close_file(handle);
        if (device) return file_result::is_device;
    } else if (files::dos_error == files::error_access_denied) {
        const uint16_t reading = files::open_file_for_reading(open_script.path);
        if (files::dos_error != 0) return file_result::cannot_open;
        files::close_file(reading);
        return file_result::read_only;
    } else if (files::dos_error != files::error_file_not_found) {
        return file_result::cannot_open;
    }
    const uint16_t attributes = files::get_file_attributes(open_script.path);
    const bool existed = files::dos_error == 0;

    // The same name with the extension "$$$", in the same directory.
    char temporary[path_size];
    uint16_t length = 0;
    for (; open_script.path[length]; ++length) temporary[length] = open_script.path[length];
    for (uint16_t i = length - 3; i < length; ++i) temporary[i] = '$';
    temporary[length] = 0;

    file_stream out;
    if (files::open_for_writing(out, temporary) != files::open_status::ok) return file_result::cannot_open;
    bool written = write_stream(out, work_area.header.bytes, script::header_size);
    uint32_t expected = script::header_size + script::record_size;
    for (const auto& slot : work_area.slots)
        if (!is_empty(slot)) {
            written = written && write_stream(out, slot.bytes, script::record_size);
            expected += script::record_size;
        }
    const script::script_record end = script::make_end_record(0);
    written = write_stream(out, end.bytes, script::record_size) && written;
    // A drive may count every byte of a write as written and lose them
    // when the file is closed: only the length on disk tells.
    written = close_stream(out) && written;
    if (!written || files::file_length(temporary) != expected || files::dos_error != 0) {
        files::delete_file(temporary);
        return file_result::disk_full;
    }
    files::delete_file(open_script.path);
    files::rename_file(temporary, open_script.path);
    if (files::dos_error != 0) return file_result::not_replaced;
    // Read-only never gets here; hidden, system and archive are as they were.
    constexpr uint16_t file_attributes = 0x27;
    if (existed) files::set_file_attributes(open_script.path, attributes & file_attributes);
    return file_result::ok;
}

}  // namespace qxdedit
