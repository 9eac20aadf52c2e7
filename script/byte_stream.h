// Byte streams over caller-supplied file services, so the file formats never call DOS or stdio themselves.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace script {

// The DOS programs plug the kernel's file services in here, qxdtool plugs
// host stdio in, and tests and fuzzers read from memory.
struct byte_source {
    void* context;
    // Returns the number of bytes read: fewer than `count` only at the end
    // of the data or on an error, 0 when nothing is left.
    uint16_t (*read)(void* context, uint8_t* buffer, uint16_t count);
};

struct byte_sink {
    void* context;
    // Returns false when not every byte could be written.
    bool (*write)(void* context, const uint8_t* buffer, uint16_t count);
};

// Reads until `count` bytes have arrived or the source has ended, because a
// read may return less than asked before the end. Returns the bytes read.
uint16_t read_fully(const byte_source& source, uint8_t* buffer, uint16_t count);

// A source over bytes in memory.
struct memory_source {
    const uint8_t* data;
    size_t size;
    size_t position;
};
byte_source make_byte_source(memory_source& memory);

// A sink into a fixed buffer; writing past its capacity fails and keeps
// what fitted.
struct memory_sink {
    uint8_t* data;
    size_t capacity;
    size_t size;
};
byte_sink make_byte_sink(memory_sink& memory);

}  // namespace script
