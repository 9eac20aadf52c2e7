// Reading whole blocks from a source, and the in-memory source and sink.
#include "script/byte_stream.h"

namespace script {

uint16_t read_fully(const byte_source& source, uint8_t* buffer, uint16_t count) {
    uint16_t total = 0;
    while (total < count) {
        uint16_t got = source.read(source.context, buffer + total, uint16_t(count - total));
        // A count above what was asked ends the loop like a zero does and is not added, so the
        // total never exceeds `count`.
        if (got == 0 || got > count - total) break;
        total = uint16_t(total + got);
    }
    return total;
}

namespace {

uint16_t read_memory(void* context, uint8_t* buffer, uint16_t count) {
    memory_source& m = *static_cast<memory_source*>(context);
    // The position must not be past the size, or this unsigned difference wraps to a huge value.
    size_t left = m.size - m.position;
    // Compared as size_t before narrowing: with 70000 bytes left and 100 asked for, the result is
    // 100, where narrowing first would turn 70000 into 4464.
    uint16_t n = left < count ? uint16_t(left) : count;
    for (uint16_t i = 0; i < n; ++i) buffer[i] = m.data[m.position + i];
    m.position += n;
    return n;
}

bool write_memory(void* context, const uint8_t* buffer, uint16_t count) {
    memory_sink& m = *static_cast<memory_sink*>(context);
    size_t room = m.capacity - m.size;
    uint16_t n = room < count ? uint16_t(room) : count;
    for (uint16_t i = 0; i < n; ++i) m.data[m.size + i] = buffer[i];
    m.size += n;
    return n == count;
}

}  // namespace

// The source keeps a pointer to `memory`, which must outlive it; reading advances the caller's own
// position.
byte_source make_byte_source(memory_source& memory) { return {&memory, read_memory}; }

byte_sink make_byte_sink(memory_sink& memory) { return {&memory, write_memory}; }

}  // namespace script
