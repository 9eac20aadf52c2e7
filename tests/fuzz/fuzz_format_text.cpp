// Fuzzes format_text with any format, any argument kinds and any buffer size.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "text/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Layout: capacity byte, up to 8 argument kinds, a separator 0xFF, then the format text.
    if (size < 2) return 0;
    uint16_t capacity = data[0];
    size_t at = 1;
    static const char text[] = "A.LOG";
    int16_t counter = 0;
    std::vector<text::format_arg> args;
    for (; at < size && data[at] != 0xFF && args.size() < 8; ++at) {
        uint8_t kind = data[at];
        if (kind % 3 == 0)
            args.push_back(text::format_arg(text));
        else if (kind % 3 == 1)
            args.push_back(text::format_arg(&counter));
        else
            args.push_back(text::format_arg(long(int32_t(uint32_t(kind) * 0x01010101u))));
    }
    if (at < size) ++at;
    std::vector<char> format(data + at, data + size);
    format.push_back(0);
    std::vector<char> out(capacity == 0 ? 1 : capacity);
    int n = text::format_text_args(out.data(), capacity, format.data(), args.data(), uint16_t(args.size()));
    if (n < text::format_failed) __builtin_trap();
    if (capacity > 0) {
        size_t length = 0;
        while (length < capacity && out[length] != 0) ++length;
        // Always terminated within the buffer, even after a fault.
        if (length == capacity) __builtin_trap();
    }
    return 0;
}
