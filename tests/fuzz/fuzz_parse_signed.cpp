// Fuzzes parse_signed and parse_unsigned against a plain reference computation.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "text/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);
    text.push_back(0);
    const char* begin = text.data();
    // A start value that shows whether a refused number left the variable untouched.
    int16_t value = 12345;
    const char* end = text::parse_signed(begin, value);

    // Reference: sign, then digits, in wide arithmetic.
    const char* p = begin;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t magnitude = 0;
    bool too_big = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > 65535) too_big = true;
        // Holding the magnitude down keeps a long run of digits from overflowing; too_big is
        // already set by then and stays set.
        if (magnitude > 1000000) magnitude = 1000000;
    }
    int64_t expected = negative ? -magnitude : magnitude;
    // "-32768" fits and "32768" does not. A lone "-" counts as 0, with the end just after the
    // sign.
    bool fits = !too_big && expected >= -32768 && expected <= 32767;
    if (fits != (end != nullptr)) __builtin_trap();
    if (fits && (end != p || value != expected)) __builtin_trap();
    if (!fits && value != 12345) __builtin_trap();

    uint16_t u;
    const char* u_end;
    bool ok = text::parse_unsigned(begin, u, u_end);
    // The end may be the terminating NUL at begin + size, but nothing beyond it.
    if (u_end < begin || u_end > begin + size) __builtin_trap();
    if (!ok && u != 0) __builtin_trap();
    return 0;
}
