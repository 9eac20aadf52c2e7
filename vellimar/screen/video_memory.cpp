// Video memory access: direct, or one access per horizontal retrace on the
// adapters that show snow when the processor and the CRTC collide.
#include "vellimar/screen/video_memory.h"

#include "platform/image.h"
#include "platform/pc.h"
#include "vellimar/screen/screen.h"

namespace screen {

namespace {

using platform::far_ptr;

constexpr uint8_t status_display_inactive = 0x01;
// A real adapter toggles the bit every scan line; the bound only keeps a
// missing or dead adapter from hanging the machine.
constexpr uint16_t retrace_poll_limit = 0x4000;

far_ptr page_address(uint16_t offset) { return {offset, display_state.page_segment}; }

bool synchronised() { return display_state.retrace_sync != 0; }

// Waits for the start of a horizontal retrace: first out of any retrace in
// progress, which may be too short for one more access, then into the next.
void wait_for_retrace() {
    const uint16_t port = display_state.status_port;
    for (uint16_t polls = 0; polls < retrace_poll_limit && (platform::inb(port) & status_display_inactive); ++polls) {}
    for (uint16_t polls = 0; polls < retrace_poll_limit && !(platform::inb(port) & status_display_inactive); ++polls) {}
}

// Runs one access to video memory, on a snowing adapter alone in a retrace.
template <typename Access>
auto access_video(Access access) {
    if (!synchronised()) return access();
    platform::interrupt_guard no_interrupts;
    wait_for_retrace();
    return access();
}

void put_word(far_ptr p, uint16_t value) {
    access_video([&] { platform::poke16(p, value); });
}

uint16_t get_word(far_ptr p) {
    return access_video([&] { return platform::peek16(p); });
}

void put_byte(far_ptr p, uint8_t value) {
    access_video([&] { platform::poke8(p, value); });
}

uint8_t get_byte(far_ptr p) {
    return access_video([&] { return platform::peek8(p); });
}

}  // namespace

OPTIONAL_RESIDENT_SHARED void fill_cells(uint16_t offset, uint16_t count, uint16_t cell) {
    far_ptr p = page_address(offset);
    for (uint16_t i = 0; i < count; ++i, p = p.advanced(2)) put_word(p, cell);
}

OPTIONAL_RESIDENT void read_cells(uint16_t offset, uint16_t count, uint16_t* cells) {
    if (!synchronised()) {
        platform::far_copy(platform::to_far(cells), page_address(offset), uint16_t(count * 2));
        return;
    }
    far_ptr p = page_address(offset);
    for (uint16_t i = 0; i < count; ++i, p = p.advanced(2)) cells[i] = get_word(p);
}

OPTIONAL_RESIDENT void write_cells(uint16_t offset, uint16_t count, const uint16_t* cells) {
    if (!synchronised()) {
        platform::far_copy(page_address(offset), platform::to_far(cells), uint16_t(count * 2));
        return;
    }
    far_ptr p = page_address(offset);
    for (uint16_t i = 0; i < count; ++i, p = p.advanced(2)) put_word(p, cells[i]);
}

void write_chars(uint16_t offset, uint16_t count, const char* text, uint8_t attribute) {
    far_ptr p = page_address(offset);
    for (uint16_t i = 0; i < count; ++i, p = p.advanced(2)) put_word(p, uint16_t(attribute << 8 | uint8_t(text[i])));
}

OPTIONAL_RESIDENT void xor_attributes(uint16_t offset, uint16_t count, uint8_t mask) {
    far_ptr p = page_address(uint16_t(offset + 1));
    for (uint16_t i = 0; i < count; ++i, p = p.advanced(2)) put_byte(p, uint8_t(get_byte(p) ^ mask));
}

}  // namespace screen
