// platform/image.h in real mode: the marks the linker script sets.
#include "platform/image.h"

#include <stdint.h>

#include "platform/pc.h"

extern "C" char core_code_end[];
extern "C" char player_code_end[];
extern "C" char recorder_code_end[];
extern "C" char recorder_code_load[];
extern "C" char recording_optional_start[];
extern "C" char recording_code_end[];
extern "C" char debug_code_end[];
extern "C" char debug_code_load[];
extern "C" char optional_shared_end[];
extern "C" char options_code_end[];
extern "C" char options_code_load[];
extern "C" char recorder_data_start[];
extern "C" char recorder_data_end[];
extern "C" char recorder_data_load[];
extern "C" char resident_data_start[];
extern "C" char core_data_end[];
extern "C" char options_data_end[];
extern "C" char recording_data_end[];
extern "C" char __optional_data_start[];
extern "C" char debug_data_end[];
extern "C" char debug_data_load[];
extern "C" char resident_tail_start[];
extern "C" char __bss_end[];

namespace platform {

namespace {

uint16_t offset_of(const char* mark) { return uint16_t(reinterpret_cast<uintptr_t>(mark)); }

}  // namespace

STARTUP_ONLY image_layout read_image_layout() {
    return {offset_of(core_code_end),
            offset_of(player_code_end),
            offset_of(recorder_code_end),
            offset_of(recording_code_end),
            offset_of(debug_code_end),
            offset_of(options_code_end),
            offset_of(resident_data_start),
            offset_of(core_data_end),
            offset_of(options_data_end),
            offset_of(recording_data_end),
            offset_of(debug_data_end),
            offset_of(resident_tail_start),
            offset_of(__bss_end)};
}

namespace {

// What the file carries at `load` in the code segment goes where it is
// linked, from `start` to `end` in `segment`.
STARTUP_ONLY void copy_in(uint16_t segment, const char* start, const char* end, const char* load) {
    far_copy({offset_of(start), segment}, {offset_of(load), code_segment()},
             uint16_t(offset_of(end) - offset_of(start)));
}

}  // namespace

STARTUP_ONLY void load_recorder_code() {
    copy_in(code_segment(), core_code_end, recorder_code_end, recorder_code_load);
    copy_in(data_segment(), recorder_data_start, recorder_data_end, recorder_data_load);
}

STARTUP_ONLY void load_debug_windows_code() {
    copy_in(code_segment(), recording_optional_start, debug_code_end, debug_code_load);
    copy_in(data_segment(), __optional_data_start, debug_data_end, debug_data_load);
}

STARTUP_ONLY void load_options_code() {
    copy_in(code_segment(), optional_shared_end, options_code_end, options_code_load);
}

}  // namespace platform
