// Fuzzes qxdtool text over any bytes as a script and a screen file: either the text builds exactly the same
// bytes again, or the files are refused with a reason; never a text that builds something else.
#include <stddef.h>
#include <stdint.h>

#include <sstream>

#include "tools/qxdtool/commands.h"

// The input is a flags byte (bit 0: a screen file exists), the script's
// length in two bytes (little-endian), the script, and the screen file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const bool have_screen = (data[0] & 1) != 0;
    size_t script_size = size_t(data[1] | (data[2] << 8));
    if (script_size > size - 3) script_size = size - 3;
    const qxdtool::bytes script(data + 3, data + 3 + script_size), screen(data + 3 + script_size, data + size);

    std::ostringstream text;
    qxdtool::text_error error{};
    if (!qxdtool::write_text(script, have_screen ? &screen : nullptr, text, error)) {
        if (error.message.empty()) __builtin_trap();
        return 0;
    }
    const std::string written = text.str();
    qxdtool::bytes source(written.begin(), written.end()), built_script, built_screen;
    qxdtool::build_error build_error{};
    if (!qxdtool::build_from_source(source, "/nonexistent/text.txt", built_script, built_screen, build_error))
        __builtin_trap();
    if (built_script != script) __builtin_trap();
    // Without a screen file the records are written without captures, so none is built.
    if (built_screen != (have_screen ? screen : qxdtool::bytes())) __builtin_trap();
    return 0;
}
