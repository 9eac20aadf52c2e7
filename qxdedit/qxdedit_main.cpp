// QXDEDIT.EXE: the script editor; its only argument is the word that asks for the mono display.
#include "platform/dos/entry.h"
#include "platform/pc.h"
#include "qxdedit/editor.h"

extern "C" int program_main() {
    // The command tail at PSP:0080h: a length byte, then the text.
    const platform::far_ptr tail{0x80, platform::psp_segment()};
    const uint8_t length = platform::peek8(tail);
    char first[2] = {};
    for (uint8_t i = 1; i <= length; ++i) {
        const char c = char(platform::peek8(tail.advanced(i)));
        if (c != ' ' && c != '\t') {
            first[0] = c;
            break;
        }
    }
    qxdedit::editor_main(first);
    return 0;
}
