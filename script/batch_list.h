// Batch lists: one script path per line, read byte by byte as the batch player reads them.
#pragma once

#include <stdint.h>

#include "script/byte_stream.h"

namespace script {

constexpr uint16_t batch_name_max = 79;

struct batch_reader {
    byte_source source;
    bool exhausted;
};

enum class batch_read : uint8_t {
    name,      // `name` holds the next script path without trailing blanks (empty after a zero byte)
    exhausted, // the end of the file; what was collected since the last line feed is dropped
};

void start_batch_list(batch_reader& reader, const byte_source& source);
batch_read read_batch_name(batch_reader& reader, char (&name)[batch_name_max + 1]);

}  // namespace script
