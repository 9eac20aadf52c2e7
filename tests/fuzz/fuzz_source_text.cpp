// Fuzzes qxdtool's source text reader: any text builds a script whose captures check clean, or names its
// faulty line; and the text written back from what it built builds the same bytes again.
#include <stddef.h>
#include <stdint.h>

#include <sstream>

#include "tools/qxdtool/commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qxdtool::bytes source(data, data + size), script, screen;
    qxdtool::build_error error{};
    // Relative screen dumps resolve into a folder that does not exist.
    if (!qxdtool::build_from_source(source, "/nonexistent/source.txt", script, screen, error)) {
        if (error.message.empty() || error.line == 0 || (size > 0 && error.offset >= size)) __builtin_trap();
        return 0;
    }
    if (script.size() < 256 || (script.size() - 256) % 8 != 0) __builtin_trap();
    // The script may be odd (no end record, any revision), but every
    // capture it owns is in the screen file and reads back.
    for (const auto& p : qxdtool::check_files("S.QXD", script, "S.scn", &screen))
        if (p.file == "S.scn") __builtin_trap();

    // Whatever build writes, text writes back.
    std::ostringstream text;
    qxdtool::text_error text_error;
    if (!qxdtool::write_text(script, &screen, text, text_error)) __builtin_trap();
    std::string written = text.str();
    qxdtool::bytes again_source(written.begin(), written.end()), again_script, again_screen;
    if (!qxdtool::build_from_source(again_source, "/nonexistent/source.txt", again_script, again_screen, error))
        __builtin_trap();
    if (again_script != script || again_screen != screen) __builtin_trap();
    return 0;
}
