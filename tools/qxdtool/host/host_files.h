// Whole-file host I/O, the screen file beside a script, and byte sources over loaded files, for qxdtool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "script/byte_stream.h"

namespace qxdtool {

using bytes = std::vector<uint8_t>;

// The path that stands for standard input.
constexpr const char* standard_input = "-";

// No script, screen file, actual-screens file or source is near this; a
// file linked to /dev/zero would otherwise be read until memory runs out.
constexpr size_t input_file_limit = size_t(64) << 20;

// 0, or the errno value of the failure (EFBIG past `limit` bytes). "-"
// reads standard input.
int read_file(const std::string& path, bytes& data, size_t limit = input_file_limit);
// 0, or the errno value of the failure.
int write_file(const std::string& path, const bytes& data);
// Files a tester owns (a script with its screen file, an actual-screens
// file) replaced as a whole. Each is written beside itself, as NAME.new, to
// full length, with the mode of the file it replaces; only when every one
// was written are they renamed into place, so a full disk or a failed write
// leaves every old file as it was. A link is followed: the file it names is
// replaced and the link stays a link. A read-only file is refused before
// anything is written. A NAME.new left by an interrupted run is written over.
// False, with "PATH: REASON" on `err`, when nothing was replaced.
struct file_contents {
    std::string path;
    const bytes* data;
};
bool replace_files(const std::vector<file_contents>& files, std::ostream& err);

// "PATH: cannot read: REASON" (or "write").
std::string file_error(const std::string& path, const char* operation, int error);

// Whether two file names differ only in letter case, or not at all.
bool equal_ignoring_case(const std::string& a, const std::string& b);

// read_file, with "PATH: cannot read: REASON" on `err` when it fails.
bool read_input(const std::string& path, bytes& data, std::ostream& err);

// A companion file's name as the DOS programs derive it: the script's
// extension replaced by `extension` ("DEMO.QXD" goes with "DEMO.scn"); a
// name without an extension gets it added.
std::string companion_file_path(const std::string& script_path, const char* extension);
std::string screen_file_path(const std::string& script_path);

// The companion file that exists beside the script: the derived name if it
// exists, else the first (in byte order) of the names in the script's
// directory that equal it ignoring letter case, since files written by DOS
// have upper-case names ("DEMO.SCN"). The derived name when none exists.
std::string find_companion_file(const std::string& script_path, const char* extension);
std::string find_screen_file(const std::string& script_path);

// A script and the screen file beside it, loaded.
struct script_files {
    std::string screen_path;
    bytes script, screen;
    bool have_screen;  // false when there is no screen file
};
// False, with the reason on `err`, when the script or a screen file that
// exists cannot be read.
bool load_script_files(const std::string& script_path, script_files& files, std::ostream& err);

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
