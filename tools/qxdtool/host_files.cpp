// Host file access for qxdtool.
#include "tools/qxdtool/host_files.h"

#include <fstream>
#include <iterator>

#include "script/companion_names.h"

namespace qxdtool {

bool read_file(const std::string& path, bytes& data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool write_file(const std::string& path, const bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    return bool(out);
}

std::string screen_file_path(const std::string& script_path) {
    if (script_path.size() < 3) return script_path + "." + script::screen_file_extension;
    return script_path.substr(0, script_path.size() - 3) + script::screen_file_extension;
}

namespace {

bool append_to_vector(void* context, const uint8_t* buffer, uint16_t count) {
    static_cast<bytes*>(context)->insert(static_cast<bytes*>(context)->end(), buffer, buffer + count);
    return true;
}

}  // namespace

script::byte_sink make_vector_sink(bytes& out) { return {&out, append_to_vector}; }

}  // namespace qxdtool
