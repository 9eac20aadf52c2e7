// platform/image.h in real mode: the marks the linker script sets.
#include "platform/image.h"

#include <stdint.h>

extern "C" char resident_code_end[];
extern "C" char resident_data_start[];
extern "C" char __bss_end[];

namespace platform {

namespace {

uint16_t offset_of(const char* mark) { return uint16_t(reinterpret_cast<uintptr_t>(mark)); }

// The program keeps no start-up tables in its data, so what precedes the
// resident data begins behind the 16-byte null guard.
constexpr uint16_t null_guard_end = 16;

}  // namespace

image_layout read_image_layout() {
    return {offset_of(resident_code_end), null_guard_end, offset_of(resident_data_start), offset_of(__bss_end)};
}

}  // namespace platform
