// EDSTUB.EXE: stands in for the script editor in tests of its launch. It
// appends its command tail, byte for byte with its length, to EDITOR.LOG in
// the current directory, leaves a mark on the screen and a cursor shape of
// its own (the menus must repaint over both) and ends with exit code 7.
#include "platform/dos/entry.h"
#include "platform/pc.h"
#include "tests/target/dos_io.h"

extern "C" int program_main() {
    const platform::far_ptr psp{0, platform::psp_segment()};
    const uint8_t length = platform::peek8(psp.advanced(0x80));
    target::line_buffer line;
    line.text("TAIL ").hex(length, 2).text(" [");
    for (uint8_t i = 0; i < length && i < 126; ++i) line.ch(char(platform::peek8(psp.advanced(uint16_t(0x81 + i)))));
    line.text("] END ").hex(platform::peek8(psp.advanced(uint16_t(0x81 + length))), 2);
    target::append_line("EDITOR.LOG", line.c_str());
    for (uint16_t i = 0; i < 12; ++i) platform::poke16({uint16_t((12 * 80 + i) * 2), 0xB800}, 0x4F00 | 'E');
    platform::biosregs r;
    platform::initregs(r);
    r.ah = 0x01;  // INT 10h AH=01h: a block cursor
    r.cx = 0x000F;
    platform::intcall(0x10, r, r);
    return 7;
}
