// Whole-file host I/O and byte sources over loaded files, for qxdtool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/byte_stream.h"

namespace qxdtool {

using bytes = std::vector<uint8_t>;

bool read_file(const std::string& path, bytes& data);
bool write_file(const std::string& path, const bytes& data);

// The screen file beside a script on the host: the path without its last
// three characters, then "scn", as the DOS programs derive it.
std::string screen_file_path(const std::string& script_path);

// A source over a loaded file that remembers how far it has been read.
struct file_source {
    script::memory_source memory;
    explicit file_source(const bytes& data, size_t from = 0) : memory{data.data(), data.size(), from} {}
    script::byte_source source() { return script::make_byte_source(memory); }
    size_t position() const { return memory.position; }
};

// A sink that appends to a growing byte vector.
script::byte_sink make_vector_sink(bytes& out);

}  // namespace qxdtool
