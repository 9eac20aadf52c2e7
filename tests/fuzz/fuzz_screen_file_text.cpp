// Fuzzes the text of a screen file read without its script: any bytes end
// in its text or in a named offset where the captures stop, never in a crash
// or a search that does not end.
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tools/qxdtool/commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_screen_file_text_" + std::to_string(getpid()) + ".scn";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    std::ostringstream out, err;
    const int status = qxdtool::run_screen_file_text(path, out, err);
    if (status == qxdtool::exit_ok ? !err.str().empty() : status != qxdtool::exit_check_failed) __builtin_trap();
    if (status == qxdtool::exit_check_failed && err.str().find(": offset ") == std::string::npos) __builtin_trap();
    return 0;
}
