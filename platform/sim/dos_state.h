// What the simulated DOS keeps outside the memory image: the host folder,
// open files, directory searches and the console line being read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace platform::sim {

struct machine::dos_state {
    struct open_file {
        std::FILE* stream = nullptr;
        bool readable = false;
        bool writable = false;
    };
    struct search {
        std::vector<std::string> names;  // 8.3 names with attribute, snapshot at find first
        std::vector<uint8_t> attributes;
        std::vector<std::filesystem::path> paths;
    };

    std::filesystem::path root;
    std::vector<std::string> current_directory;  // upper-case components below the root
    far_ptr dta{0x0080, program_psp_segment};
    uint16_t current_psp = program_psp_segment;
    uint8_t break_flag = 0;
    uint16_t child_return_code = 0;
    std::vector<open_file> files;
    std::vector<search> searches;
    std::string console_line;  // the rest of a console line not yet read

    ~dos_state() {
        for (auto& f : files)
            if (f.stream) std::fclose(f.stream);
    }
};

}  // namespace platform::sim
