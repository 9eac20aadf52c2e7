// Fuzzes the screen dump reader of qxdtool build: any file named by
// "screen dump=" builds a script whose one capture has the dump's column
// count and cells, or is refused with a reason.
#include <stddef.h>
#include <stdint.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "script/captures.h"
#include "tools/qxdtool/commands.h"
#include "tools/qxdtool/host/host_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string dump = "/tmp/fuzz_screen_dump_" + std::to_string(getpid()) + ".txt";
    std::ofstream(dump, std::ios::binary).write(reinterpret_cast<const char*>(data), long(size));
    const std::string source = "screen dump=" + dump + "\nendscreen\nend\n";
    qxdtool::bytes script, screen;
    qxdtool::build_error error;
    if (!qxdtool::build_from_source(qxdtool::bytes(source.begin(), source.end()), "fuzz.txt", script, screen, error)) {
        if (error.message.empty()) __builtin_trap();
        return 0;
    }
    // The dump's header and cells as build took them, against the capture it wrote.
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string magic;
    unsigned columns = 0, rows = 0, cursor_column = 0, cursor_row = 0;
    in >> magic >> columns >> rows >> cursor_column >> cursor_row;
    if (columns == 0 || columns > 255 || rows != script::screen_rows) __builtin_trap();
    std::vector<uint16_t> expected;
    for (std::string word; in >> word;) expected.push_back(uint16_t(std::stoul(word, nullptr, 16)));
    if (expected.size() != size_t(columns) * rows) __builtin_trap();
    script::memory_source memory{screen.data(), screen.size(), 0};
    script::blockout_mask mask;
    std::vector<uint16_t> cells(expected.size());
    script::cell_unpacker unpacker;
    const auto read =
        script::read_screen_capture(unpacker, script::make_byte_source(memory), uint16_t(columns), mask, cells.data());
    if (read.status != script::capture_status::ok || cells != expected) __builtin_trap();
    return 0;
}
