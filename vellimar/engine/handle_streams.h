// The script formats' byte streams over an open DOS file handle, and opening a file to append to.
#pragma once

#include <stdint.h>

#include "script/byte_stream.h"

namespace engine {

// `handle` must stay open, and the variable alive, while the stream is used.
script::byte_source make_file_source(uint16_t& handle);
script::byte_sink make_file_sink(uint16_t& handle);

// Opens `name` for reading and writing, creating it when missing, and puts
// the file pointer at its end; files::dos_error says whether it worked.
uint16_t open_for_appending(const char* name);

}  // namespace engine
