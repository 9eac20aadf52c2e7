// Memory blocks, the PSP, termination, drives, directories and child programs through DOS (INT 21h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/pc.h"

namespace kernel {

// The major DOS version (INT 21h AH=30h).
uint8_t dos_major_version();
// Frees the memory block at `segment` (INT 21h AH=49h); dos_error is not
// touched, since the start-up and the unload have no use for a failure.
void free_memory_block(uint16_t segment);
// Resizes the block at `segment` to `paragraphs` (INT 21h AH=4Ah); on
// failure `paragraphs` becomes the largest size DOS could give.
bool resize_memory_block(uint16_t segment, uint16_t& paragraphs);
// A block of `paragraphs` in upper memory, owned by the current PSP, or 0
// when DOS offers none that big (or no upper memory at all). The upper
// blocks' link and the allocation strategy are as they were afterwards.
uint16_t allocate_upper_block(uint16_t paragraphs);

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
