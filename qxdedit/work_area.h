// The editor's one work area of 2048 script records, its header and name, and moving them to and from disk.
#pragma once

#include <stdint.h>

#include "script/records.h"

namespace qxdedit {

constexpr uint16_t slot_count = 2048;
// "12345678.qxd" and the NUL.
constexpr uint16_t name_size = 13;

// Slot n is line n + 1; a slot whose kind byte is 0 is empty, and the
// script ends at the first empty slot. No end record is ever kept here.
extern script::script_record input_data[slot_count];
extern script::script_header header_data;
// The open script's name as DOS gets it, and whether one is open.
extern char string[name_size];
extern uint16_t f_open;

inline bool is_empty(const script::script_record& r) { return r.bytes[0] == 0; }
void clear_work_area();
// The slot after the last record, or slot_count when the last slot holds one.
uint16_t first_free_slot();

// `which_file`: the base name typed (`length` characters) followed by ".qxd".
void which_file(const char* base, uint16_t length, char (&name)[name_size]);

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

// Open: the header into header_data and the records from slot 0, after the
// whole file has been checked; a refused file changes nothing. A name that
// does not exist becomes an empty file.
file_result read_script(const char* name);
// Merge: the records into the slots from first_free_slot() on; the file's
// header is not used.
file_result merge_script(const char* name);
// Writes the header and every non-empty slot in slot order, then an end
// record, to `string`: into a temporary file first, which then takes the
// old file's place, so that a failure leaves the old file as it was.
file_result write_work_area();

}  // namespace qxdedit
