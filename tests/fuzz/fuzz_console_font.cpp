// Fuzzes the console font reader with any file (read as it is when it is
// not gzip-compressed): it is refused with a reason, or every one of the
// 256 characters has a glyph of `height` rows of `row_bytes`, and each
// pixel of it can be read.
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tools/qxdtool/report/console_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_console_font_" + std::to_string(getpid()) + ".psf";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), long(size));
    qxdtool::report::console_font font;
    std::string error;
    if (!qxdtool::report::load_console_font(path, font, error)) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    if (font.width == 0 || font.height == 0 || font.row_bytes != (font.width + 7) / 8) __builtin_trap();
    for (const auto& glyph : font.glyphs)
        if (glyph.size() != size_t(font.height) * font.row_bytes) __builtin_trap();
    unsigned lit = 0;
    for (unsigned y = 0; y < font.height; ++y)
        for (unsigned x = 0; x < font.width; ++x) lit += font.pixel(0xDB, x, y);
    return lit > font.width * font.height;
}
