// The BIOS keyboard buffer: enhanced keyboard check, repair and typing keys.
#include "vellimar/kernel/keyboard_services.h"

#include "platform/bios_data_area.h"
#include "platform/image.h"
#include "platform/pc.h"
#include "vellimar/screen/keyboard.h"

namespace kernel {

namespace {

using platform::biosregs;
namespace bios_data = platform::bios_data;

// Scan code 01h with character 01h: no key of a real keyboard gives it.
constexpr uint16_t test_key = 0x0101;
// More reads than the buffer holds keys, so that the test key is found
// behind whatever was typed ahead.
constexpr int test_key_reads = 16;

}  // namespace

STARTUP_ONLY uint16_t detect_enhanced_keyboard() {
    biosregs r = platform::service_registers(0x0500);  // INT 16h AH=05h: store key (enhanced BIOS only)
    r.cx = test_key;
    platform::intcall(0x16, r, r);
    uint16_t found = 0;
    // Read back through the screen layer's routines, which use 00h and 01h
    // until the enhanced functions are known to be there.
    for (int read = 0; read < test_key_reads && !found && screen::key_waiting() != screen::no_key; ++read)
        if (screen::get_key() == test_key) found = 1;
    screen::enhanced_keyboard = found != 0;
    return found;
}

STARTUP_ONLY void repair_keyboard_buffer() {
    // The keyboard interrupt moves the pointers.
    platform::interrupt_guard no_interrupts;
    uint16_t tail = platform::peek16(bios_data::keyboard_tail);
    if (tail >= platform::peek16(bios_data::keyboard_buffer_start) &&
        tail < platform::peek16(bios_data::keyboard_buffer_limit))
        return;
    platform::poke16(bios_data::keyboard_buffer_start, bios_data::standard_buffer_start);
    platform::poke16(bios_data::keyboard_buffer_limit, bios_data::standard_buffer_end);
    platform::poke16(bios_data::keyboard_head, bios_data::standard_buffer_start);
    platform::poke16(bios_data::keyboard_tail, bios_data::standard_buffer_start);
}

uint16_t stuff_key(uint16_t key_word) {
    platform::interrupt_guard no_interrupts;
    uint16_t tail = platform::peek16(bios_data::keyboard_tail);
    uint16_t next = uint16_t(tail + 2);
    // At or past the end, so a tail that is off the buffer cannot run on.
    if (next >= platform::peek16(bios_data::keyboard_buffer_limit))
        next = platform::peek16(bios_data::keyboard_buffer_start);
    uint16_t head = platform::peek16(bios_data::keyboard_head);
    // The BIOS keeps one word free to tell a full buffer from an empty one.
    if (next == head) return 0;
    platform::poke16(bios_data::at(tail), key_word);
    platform::poke16(bios_data::keyboard_tail, next);
    return uint16_t(next - head);
}

}  // namespace kernel
