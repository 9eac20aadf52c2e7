// The start-up of the program: memory, header, init routines, main routine,
// then ending or going resident.
#pragma once

#include <stdint.h>

namespace startup {

// Result of the memory step; failing it ends with exit code 1, silently.
bool size_memory();
// Copies the command tail above the stack top (NUL-terminated) and returns it.
const char* copy_command_tail();
// The tail copied by copy_command_tail.
const char* command_tail();
// Writes the first 32 characters of the banner into PSP:005Ch.
void write_banner();
// The init routines, in their order, each run once.
void run_init_table();

// The whole start-up around `main_routine`, whose result is the exit code.
[[noreturn]] void run_startup(uint8_t (*main_routine)());

}  // namespace startup
