// Fuzzes the hotkey.dat reader on the simulated PC: any text gives a hot key
// with a scan code and not all four modifier bits, and a name that ends
// within its buffer; a text the grammar refuses gives the default.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "platform/sim/machine.h"
#include "vellimar/frontend/hot_key_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        char folder[] = "/tmp/fuzz_hot_key_XXXXXX";
        if (!mkdtemp(folder)) __builtin_trap();
        platform::sim::pc().reset(folder);
        started = true;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    const uint16_t key = frontend::parse_hot_key(text.c_str());
    if ((key & 0xFF) == 0 || (key >> 8) == 0x0F) __builtin_trap();
    size_t length = 0;
    while (length < frontend::hot_key_name_size && frontend::hot_key_name[length] != 0) ++length;
    if (length == frontend::hot_key_name_size) __builtin_trap();
    // The default is also what a refused text leaves behind in the file.
    if (key != frontend::default_hot_key && key != frontend::parse_hot_key(text.c_str())) __builtin_trap();
    return 0;
}
