// Fuzzes the VELLIMAR variable's reader: any value either gives options
// within their ranges or names a bad word that lies inside the value, and
// the line describing the fault ends within its buffer.
#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "vellimar/main/options_variable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The value as the reader hands it over: at most its capacity.
    std::vector<char> value(data, data + std::min(size, size_t(startup::options_value_capacity - 1)));
    value.push_back(0);
    startup::playback_options options = {false, engine::speed::same, 0, false, false, false, false, false};
    const startup::options_verdict verdict = startup::parse_playback_options(value.data(), options);
    if (verdict.fault == startup::options_fault::none) {
        if (int(options.speed) > int(engine::speed::slow)) __builtin_trap();
        return 0;
    }
    if (verdict.word < value.data() || verdict.word >= value.data() + value.size()) __builtin_trap();
    std::vector<char> line(value.size() + 56 + 1, '\x7F');
    const uint16_t capacity = uint16_t(line.size() - 1 > 0xFFFF ? 0xFFFF : line.size() - 1);
    startup::describe_options_fault(verdict, line.data(), capacity);
    size_t length = 0;
    while (length < capacity && line[length] != 0) ++length;
    if (length == capacity || line[capacity] != '\x7F') __builtin_trap();
    return 0;
}
