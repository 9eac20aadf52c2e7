// Files, directory search, directories and drives through DOS (INT 21h), for both DOS programs.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/pc.h"

namespace files {

// 0 after a file, directory or drive operation that succeeded, else the DOS
// error code it returned. Callers test it after the call.
extern uint16_t dos_error;

constexpr uint16_t error_file_not_found = 0x02;
constexpr uint16_t error_access_denied = 0x05;

// The 43-byte area that find first and find next fill; the first 21 bytes
// are DOS's own, where find next picks up.
struct [[gnu::packed]] find_result {
    uint8_t reserved[21];
    uint8_t attribute;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13];
};
static_assert(sizeof(find_result) == 43, "find_result is the DOS search area");

// Every operation below stores dos_error and returns AX as DOS left it:
// the handle, the byte count, or the error code on failure.
uint16_t open_file(const char* name);              // read/write
uint16_t open_file_for_reading(const char* name);  // read only: a read-only file opens too
uint16_t create_file(const char* name, uint16_t attribute);
uint16_t close_file(uint16_t handle);
uint16_t read_file(uint16_t handle, void* buffer, uint16_t count);
uint16_t write_file(uint16_t handle, const void* buffer, uint16_t count);
// The new position (DX:AX), or the error code.
uint32_t seek_file(uint16_t handle, uint16_t offset_low, uint16_t offset_high, uint8_t method);
constexpr uint8_t seek_from_start = 0;
constexpr uint8_t seek_from_current = 1;
constexpr uint8_t seek_from_end = 2;
// True when the handle is a character device (CON, NUL, PRN ...) rather
// than a file: DOS opens those under any extension and in any directory.
bool is_device(uint16_t handle);

// The result area is the transfer area for the call only; the caller's
// transfer area is back in place afterwards.
uint16_t find_first(const char* pattern, uint16_t attribute, find_result* result);
uint16_t find_next(find_result* result);

// The length of the named file, opened for reading only, or 0 with
// dos_error set. After a close it says what really reached the disk: a
// drive may take every byte of a write and lose them at the close.
uint32_t file_length(const char* name);
// INT 21h AX=4300h and 4301h: the attributes in the low byte, or the error.
uint16_t get_file_attributes(const char* name);
uint16_t set_file_attributes(const char* name, uint16_t attributes);

uint16_t rename_file(const char* old_name, const char* new_name);
uint16_t delete_file(const char* name);
uint16_t change_directory(const char* path);
// The current drive as a letter "A", "B", ...; dos_error := 0.
char current_drive();
// Selects the drive with that letter; dos_error := 0.
void select_drive(char letter);
// The current drive and directory as the start of a path: "C:\" or
// "C:\SCRIPTS\" (DOS's 64 bytes of directory at most).
constexpr uint16_t current_path_size = 3 + 64 + 1;
void current_path(char (&out)[current_path_size]);

// The pieces every INT 21h wrapper is made of, for the services that stay
// with one program.
// INT 21h; AX as DOS left it, with dos_error from the carry flag.
uint16_t call_dos(platform::biosregs& r);
// Both halves of the address, so the call reaches the object wherever it is.
void point_ds_dx(platform::biosregs& r, const void* object);
platform::far_ptr get_transfer_area();
void set_transfer_area(platform::far_ptr area);
char upper(char c);
bool is_drive_letter(char c);

}  // namespace files
