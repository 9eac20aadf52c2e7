// Video initialisation: adapter detection, the start-up cursor and the
// graphics check, all kept in screen::display_state.
#include "vellimar/kernel/video_init.h"

#include "platform/bios_data_area.h"
#include "platform/image.h"
#include "platform/pc.h"
#include "platform/ports.h"
#include "vellimar/screen/screen.h"

namespace kernel {

namespace {

using platform::biosregs;
using platform::far_ptr;
using screen::display_state;
namespace ports = platform::ports;

// "CO" here marks a BIOS whose colour adapter shows no snow.
constexpr far_ptr rom_copyright = {0xFFEA, 0xF000};
constexpr far_ptr rom_machine_id = {0xFFFE, 0xF000};

constexpr uint16_t mono_segment = 0xB000;
constexpr uint16_t colour_segment = 0xB800;
constexpr uint8_t mono_mode = 7;
constexpr uint8_t last_colour_text_mode = 3;

constexpr uint16_t colour_normal_cursor = 0x0607;
constexpr uint16_t colour_insert_cursor = 0x0007;
constexpr uint16_t mono_normal_cursor = 0x0B0C;
constexpr uint16_t mono_insert_cursor = 0x000C;
constexpr uint8_t last_cursor_line = 0x0E;

// A Hercules card's status port bit 7 is the vertical sync.
constexpr uint8_t hercules_sync_bit = 0x80;
constexpr uint16_t hercules_probe_reads = 8192;
constexpr uint16_t hercules_probe_ticks = 3;
// A frame lasts about 20 000 status reads at most; a card whose sync bit
// never moves must not hang the check.
constexpr uint32_t sync_wait_limit = 0x10000;
constexpr uint8_t crtc_light_pen_high = 0x10;
constexpr uint8_t crtc_light_pen_low = 0x11;
// Light-pen addresses of a frame in the Hercules graphics timing.
constexpr uint16_t hercules_graphics_first = 0x0ED8;
constexpr uint16_t hercules_graphics_end = 0x1B58;

uint8_t read_video_mode() {
    biosregs r = platform::service_registers(0x0F00);  // INT 10h AH=0Fh: current mode
    screen::call_video(r);
    // Bit 7 only says that the last mode set kept video memory.
    return uint8_t(r.al & 0x7F);
}

// INT 10h AX=1A00h: a VGA BIOS answers AL = 1Ah and the active display
// code in BL.
STARTUP_ONLY bool read_display_code(uint8_t& code) {
    biosregs r = platform::service_registers(0x1A00);
    screen::call_video(r);
    code = r.bl;
    return r.al == 0x1A;
}

// INT 10h AH=12h BL=10h: an EGA BIOS answers with its configuration; any
// other leaves BX as it was.
STARTUP_ONLY bool ega_present() {
    constexpr uint16_t probe = 0xFF10;
    biosregs r = platform::service_registers(0x1200);
    r.bx = probe;
    screen::call_video(r);
    return r.bx != probe;
}

STARTUP_ONLY bool hercules_sync_seen() {
    uint8_t first = platform::inb(ports::mono_status) & hercules_sync_bit;
    uint16_t start = platform::peek16(platform::bios_data::tick_count);
    for (uint16_t read = 0; read < hercules_probe_reads; ++read) {
        if ((platform::inb(ports::mono_status) & hercules_sync_bit) != first) return true;
        if (uint16_t(platform::peek16(platform::bios_data::tick_count) - start) >= hercules_probe_ticks) return false;
    }
    return false;
}

STARTUP_ONLY void detect_mono_adapter() {
    display_state.video_segment = mono_segment;
    display_state.colour = 0;
    display_state.normal_cursor = mono_normal_cursor;
    display_state.insert_cursor = mono_insert_cursor;
    uint8_t code = 0;
    if (read_display_code(code) && code >= 5) {
        display_state.adapter_class = code >= 9 ? adapter_mcga : code >= 7 ? adapter_vga : adapter_ega;
        return;
    }
    display_state.adapter_class = hercules_sync_seen() ? adapter_hercules : adapter_mda;
}

// Behind an EGA or VGA BIOS the active display decides.
STARTUP_ONLY void classify_display_code(uint8_t code) {
    if (code == 1) {
        display_state.adapter_class = adapter_mda;
        display_state.colour = 0;
        display_state.video_segment = mono_segment;
        return;
    }
    if (code & 1) display_state.colour = 0;
    display_state.adapter_class = code <= 3    ? adapter_cga
                                  : code <= 5  ? adapter_ega
                                  : code <= 9  ? adapter_vga
                                  : code <= 12 ? adapter_mcga
                                               : adapter_vga;
}

STARTUP_ONLY void detect_colour_adapter() {
    display_state.video_segment = colour_segment;
    display_state.normal_cursor = colour_normal_cursor;
    display_state.insert_cursor = colour_insert_cursor;
    bool ega = ega_present();
    uint8_t machine_id = platform::peek8(rom_machine_id);
    if (!ega) {
        if (platform::peek8(rom_copyright) == 'C' && platform::peek8(rom_copyright.advanced(1)) == 'O') {
            display_state.adapter_class = adapter_cga_no_snow;
            display_state.colour = 0;
            return;
        }
        if (machine_id == 0xFF || machine_id == 0xFE || machine_id == 0xFB) {
            display_state.adapter_class = adapter_cga;
            display_state.retrace_sync = 0xFF;
            display_state.colour = 1;
            return;
        }
        if (machine_id != 0xFA) {
            display_state.adapter_class = adapter_cga_no_snow;
            display_state.colour = 1;
            return;
        }
    }
    // An EGA, or the machine with ID FAh, whose display only the VGA BIOS knows.
    display_state.adapter_class = adapter_ega;
    display_state.colour = 1;
    uint8_t code = 0;
    if (read_display_code(code))
        classify_display_code(code);
    else if (!ega)
        display_state.adapter_class = adapter_cga;
}

// Waits, boundedly, until the sync bit is `level`.
void wait_for_sync(uint8_t level) {
    for (uint32_t read = 0; read < sync_wait_limit; ++read)
        if ((platform::inb(ports::mono_status) & hercules_sync_bit) == level) return;
}

// The Hercules BIOS knows no graphics modes, so the frame length tells:
// the light-pen address latched at the end of the sync is larger in the
// graphics timing.
uint16_t hercules_graphics_active() {
    platform::outb(ports::mono_light_pen_reset, 0);
    wait_for_sync(hercules_sync_bit);
    wait_for_sync(0);
    uint16_t address;
    {
        platform::interrupt_guard no_interrupts;
        platform::outb(ports::mono_light_pen_set, 0);
        platform::outb(ports::mono_crtc_index, crtc_light_pen_high);
        address = uint16_t(platform::inb(ports::mono_crtc_data) << 8);
        platform::outb(ports::mono_crtc_index, crtc_light_pen_low);
        address = uint16_t(address | platform::inb(ports::mono_crtc_data));
    }
    return address >= hercules_graphics_first && address < hercules_graphics_end ? 1 : 0;
}

}  // namespace

STARTUP_ONLY void detect_adapter() {
    uint8_t mode = read_video_mode();
    display_state.video_mode = mode;
    display_state.retrace_sync = 0;
    display_state.status_port =
        uint16_t(platform::peek16(platform::bios_data::crtc_port) + ports::crtc_status_from_index);
    if (mode == mono_mode)
        detect_mono_adapter();
    else
        detect_colour_adapter();
    screen::attr_table = display_state.colour ? screen::colour_attributes : screen::mono_attributes;
}

STARTUP_ONLY void check_cursor() {
    biosregs r = platform::service_registers(0x0300);  // INT 10h AH=03h: cursor of page 0
    r.bh = 0;
    screen::call_video(r);
    uint16_t shape = r.cx;
    if (shape == 0 || r.ch > last_cursor_line || r.cl > last_cursor_line || shape == colour_normal_cursor) {
        if (display_state.video_mode == mono_mode) {
            shape = mono_normal_cursor;
            biosregs set = platform::service_registers(0x0100);  // INT 10h AH=01h: cursor shape
            set.cx = shape;
            screen::call_video(set);
        } else {
            shape = colour_normal_cursor;
        }
    }
    display_state.startup_cursor = shape;
}

STARTUP_ONLY void initialize_video() {
    detect_adapter();
    screen::read_video_state();
    check_cursor();
    display_state.column = int16_t(display_state.found_column);
    display_state.row = int16_t(display_state.found_row);
}

RECORDER_CODE uint16_t graphics_mode_active() {
    switch (display_state.adapter_class) {
    case adapter_mda: return 0;
    case adapter_hercules: return hercules_graphics_active();
    default: {
        uint8_t mode = read_video_mode();
        return mode == mono_mode || mode <= last_colour_text_mode ? 0 : 1;
    }
    }
}

}  // namespace kernel
