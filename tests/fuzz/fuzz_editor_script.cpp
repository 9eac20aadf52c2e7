// Fuzzes the editor's script reader on the simulated PC: any file is either
// read into the work area (every slot an empty one or a record of a kind
// scripts have, no more records than the file holds) or refused, and a
// refused file leaves the work area as it was.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "platform/sim/machine.h"
#include "qxdedit/work_area.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/fuzz_editor_script_XXXXXX";
        if (!mkdtemp(pattern)) __builtin_trap();
        folder = pattern;
        platform::sim::pc().reset(folder);
    }
    std::ofstream(folder + "/FUZZ.QXD", std::ios::binary).write(reinterpret_cast<const char*>(data), long(size));
    qxdedit::clear_work_area();
    qxdedit::work_area.slots[0].bytes[0] = 'K';  // a record the reader must keep when it refuses the file
    const qxdedit::file_result result = qxdedit::read_script("FUZZ.QXD");
    if (result == qxdedit::file_result::ok || result == qxdedit::file_result::cut_short) {
        const uint16_t records = qxdedit::first_free_slot();
        for (uint16_t i = 0; i < records; ++i) {
            const uint8_t kind = qxdedit::work_area.slots[i].bytes[0];
            if (kind != 0 && !script::is_known_kind(kind)) __builtin_trap();
        }
        if (size >= 256 && records > (size - 256) / 8) __builtin_trap();
    } else if (qxdedit::work_area.slots[0].bytes[0] != 'K' || qxdedit::first_free_slot() != 1) {
        __builtin_trap();
    }
    return 0;
}
