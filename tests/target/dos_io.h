// Minimal DOS console, file and text helpers for the project's own DOS test
// programs, kept apart from the product's services on purpose: the tests must
// not depend on the code they test.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/interrupts.h"

namespace target {

// INT 21h AH=40h to standard output.
void print(const char* text);

// Files through INT 21h; handles are >= 0, failures are -1.
int create_file(const char* name);
int open_file(const char* name, uint8_t mode);
int open_for_append(const char* name);  // created when missing
int read_file(int handle, void* buffer, uint16_t bytes);
int write_file(int handle, const void* buffer, uint16_t bytes);
void write_text(int handle, const char* text);
void close_file(int handle);
// The DOS error code of the call that failed last (4 too many open files, 5 access denied, ...).
uint16_t last_dos_error();
// Writes every sector DOS holds in its buffers to its disk: a DOS may keep a
// closed file's directory entry there, out of reach of whoever reads the disk
// from outside.
void flush_dos_buffers();
// Appends one line (with CR LF) to a file, opening and closing it, so the
// data reaches the host even if the program is stopped afterwards.
void append_line(const char* name, const char* line);

// The command tail from PSP:0081h as a NUL-terminated string.
void read_command_tail(char* buffer, size_t size);
// Splits the next blank-separated word off `*cursor`; returns its length.
size_t next_word(const char** cursor, char* word, size_t size);
// The decimal number at the start of `word`, 0 when it has no digit.
uint32_t parse_count(const char* word);

// Text building into a fixed buffer.
class line_buffer {
public:
    line_buffer& text(const char* s);
    line_buffer& hex(uint32_t value, int digits);
    line_buffer& dec(uint32_t value);
    line_buffer& ch(char c);
    const char* c_str() const { return buffer_; }
    size_t length() const { return length_; }

private:
    char buffer_[160] = {};
    size_t length_ = 0;
};

// Points `vector` at the entry stub of `hook`, which runs `handler` and
// chains to the handler that was there; remove_hook puts that one back.
void install_hook(uint8_t vector, platform::hook_id hook, platform::interrupt_handler handler);
void remove_hook(uint8_t vector, platform::hook_id hook);

// INT 21h AH=34h: the InDOS byte; the critical-error flag is the byte before.
platform::far_ptr indos_address();

// BIOS tick count at 0040:006C.
uint32_t bios_ticks();

bool equal_ignoring_case(const char* a, const char* b);

}  // namespace target
