// HOOKTSR.EXE: a resident program that hooks INT 09h after us, so that the
// resident kernel must refuse to unload. Its handler is one far jump to the
// previous handler, kept in the PSP's file control block area, and only the
// PSP stays resident.
#include "platform/dos/entry.h"
#include "platform/pc.h"

extern "C" int program_main() {
    platform::far_ptr handler{0x5C, platform::psp_segment()};
    platform::far_ptr previous = platform::get_vector(0x09);
    platform::poke8(handler, 0xEA);  // JMP FAR previous
    platform::poke16(handler.advanced(1), previous.off);
    platform::poke16(handler.advanced(3), previous.seg);
    platform::set_vector(0x09, handler);
    platform::biosregs r;
    platform::initregs(r);
    r.ax = 0x3100;  // INT 21h AH=31h: stay resident with DX paragraphs (the PSP)
    r.dx = 0x10;
    platform::intcall(0x21, r, r);
    return 1;
}
