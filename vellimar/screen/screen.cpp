// The shared screen record, the attribute tables and the cursor primitives.
#include "vellimar/screen/screen.h"

#include "platform/bios_data_area.h"
#include "platform/image.h"
#include "platform/pc.h"
#include "platform/ports.h"

namespace screen {

namespace {

namespace bios_data = platform::bios_data;

constexpr uint8_t crtc_cursor_high = 14;
constexpr uint8_t crtc_cursor_low = 15;

uint16_t crtc_index_port() { return uint16_t(display_state.status_port - platform::ports::crtc_status_from_index); }

void write_crtc(uint8_t reg, uint8_t value) {
    platform::outb(crtc_index_port(), reg);
    platform::outb(uint16_t(crtc_index_port() + 1), value);
}

uint8_t read_crtc(uint8_t reg) {
    platform::outb(crtc_index_port(), reg);
    return platform::inb(uint16_t(crtc_index_port() + 1));
}

}  // namespace

void call_video(platform::biosregs& r) { platform::intcall(0x10, r, r); }

// Until the kernel's video initialisation has run, an 80x25 colour screen
// with the monochrome cursor shapes it starts from.
display_info display_state = {
    .video_segment = 0xB800,
    .page_segment = 0xB800,
    .status_port = platform::ports::colour_status,
    .column = 0,
    .row = 0,
    .attribute = 0x07,
    .adapter_class = 0,
    .insert_cursor = 0x000C,
    .normal_cursor = 0x0B0C,
    .startup_cursor = 0x0B0C,
    .found_column = 0,
    .found_row = 0,
    .bios_cursor_shape = 0x0B0C,
    .cells_per_screen = 80 * 25,
    .bytes_per_screen = 80 * 25 * 2,
    .rows = 25,
    .columns = 80,
    .bytes_per_row = 80 * 2,
    .video_mode = 3,
    .retrace_sync = 0,
    .active_page = 0,
    .colour = 1,
    .cursor_save_depth = -1,
    .saved_cursor_shape = 0,
    .saved_cursor_position = 0,
    .saved_crtc_address = 0,
};

const uint8_t colour_attributes[attribute_count] = {0x17, 0x1E, 0x13, 0x1F, 0x1B, 0x17, 0x18, 0x70, 0x00, 0x00};
const uint8_t mono_attributes[attribute_count] = {0x07, 0x0F, 0x07, 0x07, 0x07, 0x70, 0x07, 0x70, 0x00, 0x00};
const uint8_t* attr_table = colour_attributes;

void read_video_state() {
    display_info& d = display_state;
    d.video_mode = platform::peek8(bios_data::video_mode);
    d.columns = platform::peek16(bios_data::columns);
    d.page_segment = uint16_t(d.video_segment + platform::peek16(bios_data::page_start) / 16);
    d.active_page = platform::peek8(bios_data::active_page);
    const uint16_t position = platform::peek16(bios_data::cursor_position(d.active_page));
    d.found_column = position & 0xFF;
    d.found_row = position >> 8;
    d.bios_cursor_shape = platform::peek16(bios_data::cursor_shape);
    // Only EGA and later BIOSes keep the row count; others leave the byte 0.
    const uint8_t last_row = platform::peek8(bios_data::last_row);
    d.rows = (last_row >= 8 && last_row <= 69) ? uint8_t(last_row + 1) : 25;
    d.cells_per_screen = uint16_t(d.rows * d.columns);
    d.bytes_per_screen = uint16_t(d.cells_per_screen * 2);
    d.bytes_per_row = uint16_t(d.columns * 2);
}

uint16_t offset_of_cell(int16_t column, int16_t row) { return uint16_t((row * display_state.columns + column) * 2); }

OPTIONAL_RESIDENT_SHARED void place_cursor(int16_t column, int16_t row) {
    platform::interrupt_guard no_interrupts;
    // The CRTC counts cells from the start of video memory, hence the page
    // start (a byte offset) halved.
    const uint16_t address =
        uint16_t(row * platform::peek8(bios_data::columns) + column + platform::peek16(bios_data::page_start) / 2);
    write_crtc(crtc_cursor_high, uint8_t(address >> 8));
    write_crtc(crtc_cursor_low, uint8_t(address));
    platform::poke16(bios_data::cursor_position(display_state.active_page), uint16_t(row * 256 + column));
}

STARTUP_ONLY void sync_cursor() { place_cursor(display_state.column, display_state.row); }

void set_cursor_shape(uint16_t shape) {
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x01;  // INT 10h AH=01h: set cursor type
    r.cx = shape;
    call_video(r);
}

// Start line 20h sets the "cursor off" bit of the CRTC's cursor start.
void hide_cursor() { set_cursor_shape(0x2020); }

void push_cursor() {
    display_info& d = display_state;
    if (++d.cursor_save_depth != 0) return;
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x03;  // INT 10h AH=03h: read cursor shape and position
    r.bh = d.active_page;
    call_video(r);
    d.saved_cursor_shape = r.cx;
    d.saved_cursor_position = r.dx;
    platform::interrupt_guard no_interrupts;
    const uint8_t high = read_crtc(crtc_cursor_high);
    d.saved_crtc_address = uint16_t(high << 8 | read_crtc(crtc_cursor_low));
}

void pop_cursor() {
    display_info& d = display_state;
    // An unbalanced pop would push the depth below -1 and stop every later
    // push from saving anything.
    if (d.cursor_save_depth < 0) return;
    if (--d.cursor_save_depth != -1) return;
    set_cursor_shape(d.saved_cursor_shape);
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x02;  // INT 10h AH=02h: set cursor position
    r.bh = d.active_page;
    r.dx = d.saved_cursor_position;
    call_video(r);
    platform::interrupt_guard no_interrupts;
    write_crtc(crtc_cursor_low, uint8_t(d.saved_crtc_address));
    write_crtc(crtc_cursor_high, uint8_t(d.saved_crtc_address >> 8));
}

}  // namespace screen
