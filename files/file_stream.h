// Buffered file streams by name over the DOS file services: few DOS calls for many small reads and writes.
#pragma once

#include <stdint.h>

namespace files {

constexpr uint16_t stream_buffer_size = 512;

// One open file and its buffer. A stream either reads or writes; files::dos_error
// holds the reason of the last failure.
struct file_stream {
    uint16_t handle;
    bool is_open;
    bool writing;
    bool failed;      // a read or write went wrong: later writes are refused, the close says so
    uint16_t next;    // reading: the next byte of `buffer`; writing: bytes waiting in it
    uint16_t filled;  // reading: bytes in `buffer`
    uint8_t buffer[stream_buffer_size];
};

enum class open_status : uint8_t {
    ok,
    failed,     // DOS refused (dos_error says why): a directory, a bad path, no handle left
    is_device,  // the name is a character device such as CON or NUL, which is never read or written here
};

// For reading: an existing file (a read-only one too), or a new empty file
// of that name when none exists, as C's "ab+" does.
open_status open_for_reading(file_stream& stream, const char* name);
// For writing: a new file of that name, or the old one cut to nothing.
open_status open_for_writing(file_stream& stream, const char* name);

// The file's length in bytes; the next read starts at its beginning again.
uint32_t stream_length(file_stream& stream);
// Returns the bytes read: fewer than `count` only at the end of the file or
// after a failure.
uint16_t read_stream(file_stream& stream, void* buffer, uint16_t count);
// False when the bytes cannot all be written (a full disk writes fewer).
bool write_stream(file_stream& stream, const void* buffer, uint16_t count);
// Writes what waits in the buffer and closes; false when anything written
// since the open did not reach the file.
bool close_stream(file_stream& stream);

}  // namespace files
