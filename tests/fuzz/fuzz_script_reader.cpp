// Fuzzes reading a script: header, revision and records, whatever the file holds.
#include <stddef.h>
#include <stdint.h>

#include "script/script_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    script::memory_source memory{data, size, 0};
    script::script_reader reader;
    script::script_header header;
    script::open_script(reader, script::make_byte_source(memory), header);
    char description[script::description_length + 1];
    script::copy_description(header, description);
    script::script_record r;
    // Every record handed out comes from the file; none past its end but the zero-filled remainder of a block.
    while (script::read_record(reader, r)) {
        if (script::last_record_offset(reader) >= size + script::block_size) __builtin_trap();
        script::delay_of(r);
    }
    return 0;
}
