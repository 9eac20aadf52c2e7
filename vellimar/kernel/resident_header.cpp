// The resident header, reached through the code segment because the hooks
// read it before any data segment is known.
#include "vellimar/kernel/resident_header.h"

#include "platform/image.h"
#include "vellimar/kernel/hooks.h"

namespace kernel {

namespace {

// What a search compares and returns, kept in the data as well so that a
// memory listing shows where it came from.
struct identifier_block {
    char id[4];
    uint16_t tag;
};
const identifier_block identifier = {{program_id[0], program_id[1], program_id[2], program_id[3]}, resident_tag};

}  // namespace

platform::far_ptr header_field(uint16_t field) { return {field, platform::code_segment()}; }

uint8_t read_active_mask() { return platform::peek8(header_field(header_active_mask)); }
void write_active_mask(uint8_t mask) { platform::poke8(header_field(header_active_mask), mask); }
uint8_t read_kernel_requests() { return platform::peek8(header_field(header_kernel_requests)); }
void write_kernel_requests(uint8_t requests) {
    platform::poke8(header_field(header_kernel_requests), requests);
    filter_idle_calls();
}
uint16_t read_tick_countdown() { return platform::peek16(header_field(header_tick_countdown)); }
void write_tick_countdown(uint16_t ticks) { platform::poke16(header_field(header_tick_countdown), ticks); }

STARTUP_ONLY void write_resident_header() {
    for (uint16_t field = header_id_block; field < header_bytes; field += 2) platform::poke16(header_field(field), 0);
    platform::poke16(header_field(header_id_block), platform::to_far(&identifier).off);
    platform::poke16(header_field(header_data_segment), platform::data_segment());
    platform::poke16(header_field(header_hook_list), platform::to_far(hook_list_head_address()).off);
    platform::poke16(header_field(header_scan_segment), uint16_t(platform::psp_segment() + 8));
    write_active_mask(all_tasks_refused);
    platform::poke16(header_field(header_magic), resident_magic);
    for (uint16_t i = 0; i < 4; ++i)
        platform::poke8(header_field(uint16_t(header_program_id + i)), uint8_t(identifier.id[i]));
    platform::poke16(header_field(header_tag), identifier.tag);
}

}  // namespace kernel
