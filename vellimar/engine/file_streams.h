// The script formats' byte streams over an open DOS file handle.
#pragma once

#include <stdint.h>

#include "script/byte_stream.h"

namespace engine {

// `handle` must stay open, and the variable alive, while the stream is used.
script::byte_source make_file_source(uint16_t& handle);
script::byte_sink make_file_sink(uint16_t& handle);

}  // namespace engine
