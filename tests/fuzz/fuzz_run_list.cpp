// Fuzzes qxdtool run's planning of a list: any list, read as the batch
// player reads it, gives one planned script per name, each either a file
// inside the program's folder with a name DOS can open, or refused with a
// reason and the batch's own "Can't open" line.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/qxdtool/run/host_names.h"
#include "tools/qxdtool/run/suite.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fs::path folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/fuzz_run_list_XXXXXX";
        if (!mkdtemp(pattern)) __builtin_trap();
        folder = pattern;
        fs::create_directories(folder / "Sub" / "deep");
        fs::create_directories(folder / "LongFolderName");
        for (const char* name : {"A.QXD", "b.qxd", "Sub/C.QXD", "Sub/deep/D.QXD", "LONGFILENAME.QXD",
                                 "LongFolderName/E.QXD", "A B.QXD", "NOEXT", "CON.QXD"})
            std::ofstream(folder / name) << "x";
    }
    std::ofstream(folder / "LIST.QXB", std::ios::binary).write(reinterpret_cast<const char*>(data), long(size));
    const unsigned count = size ? data[0] % 4 + 1 : 1;
    qxdtool::run::shard part{size > 1 ? data[1] % count + 1 : 1, count};
    qxdtool::run::suite plan;
    std::string error;
    if (!qxdtool::run::plan_suite(folder / "LIST.QXB", folder, part, plan, error)) __builtin_trap();
    if (!plan.is_list || plan.scripts.size() > size) __builtin_trap();
    for (const auto& s : plan.scripts) {
        if (s.host.empty()) {
            if (s.problem.empty() || s.refused_log != "Can't open " + s.name) __builtin_trap();
            continue;
        }
        const fs::path relative = s.host.lexically_relative(folder);
        if (relative.empty() || *relative.begin() == ".." || !fs::is_regular_file(s.host)) __builtin_trap();
        if (!qxdtool::run::dos_name_problem(s.name).empty()) __builtin_trap();
    }
    return 0;
}
