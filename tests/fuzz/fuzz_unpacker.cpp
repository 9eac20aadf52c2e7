// Fuzzes the unpacker: any stream, any column count, cells into a buffer of exactly the screen's size.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "script/captures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    uint16_t columns = data[0];
    script::memory_source memory{data + 1, size - 1, 0};
    // Exactly sized on the heap, so that one cell too many is an ASan report.
    std::vector<uint16_t> cells(size_t(columns == 0 ? 1 : columns) * script::screen_rows);
    static script::blockout_mask mask;
    static script::cell_unpacker unpacker;
    script::screen_capture_result r =
        script::read_screen_capture(unpacker, script::make_byte_source(memory), columns, mask, cells.data());
    if (r.status == script::capture_status::ok && r.size > size - 1) __builtin_trap();

    // The bare cell stream, without a mask in front.
    memory = {data + 1, size - 1, 0};
    script::start_unpacking(unpacker, script::make_byte_source(memory));
    for (size_t i = 0; i < cells.size(); ++i)
        if (script::unpack_cell(unpacker, cells[i]) != script::unpack_status::ok) break;
    if (unpacker.blocks_read * script::block_size > size - 1 + script::block_size) __builtin_trap();
    return 0;
}
