// Fuzzes the batch list reader: every name ends within its buffer and the list always ends.
#include <stddef.h>
#include <stdint.h>

#include "script/batch_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    script::memory_source memory{data, size, 0};
    script::batch_reader reader;
    script::start_batch_list(reader, script::make_byte_source(memory));
    char name[script::batch_name_max + 1];
    size_t names = 0;
    while (script::read_batch_name(reader, name) == script::batch_read::name) {
        size_t length = 0;
        while (length <= script::batch_name_max && name[length] != 0) ++length;
        if (length > script::batch_name_max) __builtin_trap();
        // Each name consumes at least one byte of the file.
        if (++names > size) __builtin_trap();
    }
    return 0;
}
