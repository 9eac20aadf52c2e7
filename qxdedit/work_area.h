// The editor's one work area of 2048 script records, its header and name, and moving them to and from disk.
#pragma once

#include <stdint.h>

#include "files/dos_files.h"
#include "files/file_stream.h"
#include "script/records.h"

namespace qxdedit {

constexpr uint16_t slot_count = 2048;
// "12345678.qxd" and the NUL.
constexpr uint16_t name_size = 13;

constexpr uint16_t path_size = files::current_path_size + name_size;

struct work_area_contents {
    // Slot n is line n + 1; a slot whose kind byte is 0 is empty, and the
    // script ends at the first empty slot. No end record is ever kept here.
    script::script_record slots[slot_count];
    script::script_header header;
};
extern work_area_contents work_area;

// The script the work area is bound to.
struct open_script_file {
    uint16_t is_open = 0;
    char name[name_size] = {};  // as DOS gets it
    // Where it is saved: the drive and directory that were current when it
    // was opened, and its name, so that File > Directory does not move it.
    char path[path_size] = {};
};
extern open_script_file open_script;
// The work area is bound to `name` in the current directory.
void bind_script(const char* name);

inline bool is_empty(const script::script_record& r) { return r.bytes[0] == 0; }
void clear_work_area();
// The slot after the last record, or slot_count when the last slot holds one.
uint16_t first_free_slot();

enum class name_check : uint8_t {
    ok,
    wild_card,        // "*" names no one file
    other_extension,  // a dot followed by anything but "qxd"
};
// `which_file`: the name typed (`length` characters) as DOS gets it: the
// base name followed by ".qxd", whether the ".qxd" was typed or not. Wild
// cards are refused unless `pattern` allows them.
name_check which_file(const char* typed, uint16_t length, bool pattern, char (&name)[name_size]);

enum class file_result : uint8_t {
    ok,
    cut_short,         // read: the file ends inside its header or a record; the complete ones were read
    work_area_full,    // merge: the records that did not fit were left out
    cannot_open,       // DOS refused the name: a directory, a bad path, no handle left
    is_device,         // the name is a device such as CON or NUL
    not_a_script,      // a record kind no script has
    bad_revision,      // a revision other than 1 (0 is what an auto-saved new script holds)
    too_many_records,  // open: more than the work area holds
    read_only,         // save: the file may not be written
    disk_full,         // save: not every byte reached the disk; the old file is untouched
    not_replaced,      // save: written under the temporary name, which could not replace the old file
};

file_result result_of_open(files::open_status status);

// Open: the header into work_area.header and the records from slot 0, after the
// whole file has been checked; a refused file changes nothing. A name that
// does not exist becomes an empty file.
file_result read_script(const char* name);
// Merge: the records into the slots from first_free_slot() on; the file's
// header is not used.
file_result merge_script(const char* name);
// Writes the header and every non-empty slot in slot order, then an end
// record, to open_script.path: into a temporary file beside it first, which
// takes the old file's place (and attributes) only once its length on disk
// is right, so that a failure leaves the old file as it was.
file_result write_work_area();

}  // namespace qxdedit
