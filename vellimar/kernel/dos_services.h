// Files, directories, drives and child programs through DOS (INT 21h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/pc.h"

namespace kernel {

// 0 after a file, directory or drive operation that succeeded, else the DOS
// error code it returned. Callers test it after the call.
extern uint16_t dos_error;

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
uint16_t open_file(const char* name);  // read/write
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

// The result area is the transfer area for the call only; the caller's
// transfer area is back in place afterwards.
uint16_t find_first(const char* pattern, uint16_t attribute, find_result* result);
uint16_t find_next(find_result* result);

uint16_t rename_file(const char* old_name, const char* new_name);
uint16_t delete_file(const char* name);
uint16_t change_directory(const char* path);

// The major DOS version (INT 21h AH=30h).
uint8_t dos_major_version();
// Frees the memory block at `segment` (INT 21h AH=49h); dos_error is not
// touched, since the start-up and the unload have no use for a failure.
void free_memory_block(uint16_t segment);
// Resizes the block at `segment` to `paragraphs` (INT 21h AH=4Ah); on
// failure `paragraphs` becomes the largest size DOS could give.
bool resize_memory_block(uint16_t segment, uint16_t& paragraphs);

// The PSP whose handle table the file calls use (INT 21h AH=51h, 50h).
uint16_t current_psp();
void set_current_psp(uint16_t psp);
// INT 21h AX=3301h: Ctrl-Break checking on or off.
void set_break_checking(bool on);
// INT 21h AH=34h: the InDOS byte.
platform::far_ptr in_dos_address();
// INT 21h AH=4Ch and 31h: the two ways out.
[[noreturn]] void terminate_program(uint8_t code);
[[noreturn]] void terminate_and_stay_resident(uint8_t code, uint16_t paragraphs);

// The current drive as a letter "A", "B", ...; dos_error := 0.
char current_drive();
// Selects the drive with that letter; dos_error := 0.
void select_drive(char letter);

// Room for "\", the path, a closing "\" and the NUL: DOS keeps 64 bytes of
// path, DOSBox up to 80.
constexpr size_t current_directory_size = 83;
// Writes "\" + the path of `drive_letter`'s current directory (0 for the
// current drive) into `buffer`, with a closing "\" when the path is not
// empty, and returns a pointer to the terminating NUL. On failure the
// buffer holds "\" alone, the result points to its NUL (the second byte)
// and dos_error is set.
char* current_directory(char drive_letter, char* buffer);

// Runs the program at `path` and waits for it. `tail` is a NUL-terminated
// text whose first character is a placeholder; it is turned into DOS form
// in place (length byte, text, CR). Returns the child's termination word
// (AH how it ended, AL its exit code) or the DOS error code negated when
// the load fails.
int16_t run_program(const char* path, char* tail);

}  // namespace kernel
