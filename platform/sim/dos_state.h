// What the simulated DOS keeps outside the memory image: the host folder,
// open files, directory searches and the console line being read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace platform::sim {

struct dos_state {
    struct open_file {
        std::FILE* stream = nullptr;
        std::filesystem::path path;
        bool readable = false;
        bool writable = false;
        bool device = false;  // NUL, CON and the like: reads end at once, writes vanish
    };
    // One directory entry as find first/next report it.
    struct found_entry {
        std::string name;  // 8.3, upper case
        uint8_t attribute = 0;
        uint16_t time = 0;
        uint16_t date = 0;
        uint32_t size = 0;
    };

    std::filesystem::path root;
    std::vector<std::string> current_directory;  // upper-case components below the root
    far_ptr dta{0x0080, program_psp_segment};
    uint16_t current_psp = program_psp_segment;
    uint8_t break_flag = 0;
    uint16_t child_return_code = 0;
    std::vector<open_file> files;
    // Matches of every find first, taken when the search began; the DTA
    // holds the search's index here and its position.
    std::vector<std::vector<found_entry>> searches;
    std::string console_line;  // the rest of a console line not yet read
    // Bytes that writes to files may still add, as on a disk that fills up;
    // unlimited unless a test sets it.
    std::optional<uint64_t> disk_space;
    bool lost_writes_reported_whole = false;
    // INT 21h AX=5800h-5803h: the allocation strategy, and whether upper
    // memory exists (offer_upper_memory) and is linked into the chain.
    uint16_t allocation_strategy = 0;
    bool upper_memory = false;
    bool upper_memory_linked = false;
    // The hidden and system attributes set through INT 21h AX=4301h, which
    // the host's files cannot hold; read-only is the host's permission.
    std::map<std::filesystem::path, uint8_t> kept_attributes;

    dos_state() = default;
    dos_state(const dos_state&) = delete;
    dos_state& operator=(const dos_state&) = delete;
    ~dos_state() {
        for (auto& f : files)
            if (f.stream) std::fclose(f.stream);
    }
};

}  // namespace platform::sim
