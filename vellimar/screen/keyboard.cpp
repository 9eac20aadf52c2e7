// Keys through the BIOS keyboard service and the BIOS tick count.
#include "vellimar/screen/keyboard.h"

#include "platform/bios_data_area.h"
#include "platform/image.h"
#include "platform/pc.h"

namespace screen {

uint16_t shift_state = 0;
bool enhanced_keyboard = false;

namespace {

// The enhanced read gives the keypad's Enter with scan code E0h; the old
// read, and every key table of the program, know it as Enter.
constexpr uint16_t keypad_enter = 0xE00D;
constexpr uint16_t enter = 0x1C0D;

key_service routed_service = nullptr;

void call_key_service(platform::biosregs& r) {
    if (routed_service)
        routed_service(r);
    else
        platform::intcall(0x16, r, r);
}

}  // namespace

uint16_t key_waiting() {
    shift_state = platform::peek16(platform::bios_data::shift_flags);
    platform::biosregs r;
    platform::initregs(r);
    r.ah = enhanced_keyboard ? 0x11 : 0x01;  // INT 16h AH=01h/11h: key waiting?
    // A service that does nothing then reads as "no key".
    r.eflags |= platform::flag_zero;
    call_key_service(r);
    if (r.zero()) return no_key;
    return r.ax == 0 ? zero_key : r.ax;
}

OPTIONAL_RESIDENT uint16_t get_key(int16_t*) {
    while (key_waiting() == no_key) {}
    platform::biosregs r;
    platform::initregs(r);
    r.ah = enhanced_keyboard ? 0x10 : 0x00;  // INT 16h AH=00h/10h: read key
    call_key_service(r);
    return r.ax == keypad_enter ? enter : r.ax;
}

void route_key_service(key_service service) { routed_service = service; }

// Only the recorder times anything by the clock.
OPTIONAL_RECORDING uint32_t read_ticks() {
    // The timer interrupt changes the count between its two words.
    platform::interrupt_guard no_interrupts;
    return platform::peek32(platform::bios_data::tick_count);
}

}  // namespace screen
