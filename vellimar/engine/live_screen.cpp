// Cells, geometry, cursor and palette of display page 0 through INT 10h.
#include "vellimar/engine/live_screen.h"

#include "platform/image.h"
#include "platform/pc.h"
#include "vellimar/screen/screen.h"

namespace engine {

namespace {

void place_bios_cursor(uint16_t column, uint16_t row) {
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x02;  // INT 10h AH=02h: set cursor position, page 0
    r.bh = 0;
    r.dl = uint8_t(column);
    r.dh = uint8_t(row);
    screen::call_video(r);
}

}  // namespace

uint16_t read_live_columns() {
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x0F;  // INT 10h AH=0Fh: video mode, AH = columns
    screen::call_video(r);
    return r.ah;
}

void read_live_row(uint16_t row, uint16_t columns, uint16_t* cells) {
    platform::read_video_cells(0, uint8_t(row), columns, cells);
}

OPTIONAL_RESIDENT void write_live_cell(uint16_t column, uint16_t row, uint16_t cell) {
    place_bios_cursor(column, row);
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x09;  // INT 10h AH=09h: write character and attribute, CX times
    r.al = uint8_t(cell);
    r.bl = uint8_t(cell >> 8);
    r.bh = 0;
    r.cx = 1;
    screen::call_video(r);
}

uint16_t read_cursor_position() {
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x03;  // INT 10h AH=03h: cursor position and shape, page 0
    r.bh = 0;
    screen::call_video(r);
    return r.dx;
}

void read_live_palette(script::palette_capture& palette) {
    const platform::far_ptr buffer = platform::to_far(palette.registers);
    platform::biosregs r;
    platform::initregs(r);
    r.ax = 0x1009;  // INT 10h AX=1009h: all palette registers and the overscan into ES:DX
    r.es = buffer.seg;
    r.dx = buffer.off;
    screen::call_video(r);
}

}  // namespace engine
